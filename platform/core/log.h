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
/// Whether development lines are written now.
bool DevLogEnabled();

/// Keeps the error stream quiet while it lives (when `mute`): sound and video libraries print
/// lines of their own when a device is missing, where the game promises one.
class MuteStderr {
public:
    explicit MuteStderr(bool mute);
    ~MuteStderr();
    MuteStderr(const MuteStderr&) = delete;
    MuteStderr& operator=(const MuteStderr&) = delete;
    /// Gives the stream back now.
    void Restore();

private:
    int saved_ = -1;
};

}  // namespace hk
