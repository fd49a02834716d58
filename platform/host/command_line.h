#pragma once
// The game binary's command line: flags into HostOptions, with one-line errors for bad values.

#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/scene_catalog.h"

namespace hk {

/// Seconds a headless run lasts when neither --seconds nor --frames is given.
inline constexpr double kDefaultRunSeconds = 10.0;

struct CommandLine {
    HostOptions options;
    bool help = false;  // --help: print HelpText() and stop
    std::string error;  // one line naming the problem; exit code 2
    bool ok() const { return error.empty(); }
};

/// Parses the arguments after the program name. The scene defaults to the catalog's default
/// (DefaultScene); names and autoplay modes are checked against the catalog.
CommandLine ParseCommandLine(const std::vector<std::string_view>& args, const SceneCatalog& scenes);

/// The --help text, listing the catalog's scenes.
std::string HelpText(const SceneCatalog& scenes);

}  // namespace hk
