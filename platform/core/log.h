#pragma once
// The game's only log output: development lines (such as the zoom value) and one-line errors.

#include <string_view>

namespace hk {

/// Writes a development line to the error stream: on in development (debug) builds, off in
/// release builds unless SetDevLogEnabled(true) turns it on.
void DevLog(std::string_view line);
/// Writes one error line to the error stream, prefixed "hexkeep: ".
void LogError(std::string_view line);
/// Turns development lines on or off.
void SetDevLogEnabled(bool enabled);

}  // namespace hk
