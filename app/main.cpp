// hexkeep: the game binary. Reads the command line and hands over to the application.

#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/host/app.h"
#include "platform/host/command_line.h"
#include "scenes/scene_registry.h"

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const hk::SceneCatalog& scenes = hk::Scenes();
    const hk::CommandLine cl = hk::ParseCommandLine(args, scenes);
    if (cl.help) {
        std::fputs(hk::HelpText(scenes).c_str(), stdout);
        return 0;
    }
    if (!cl.ok()) {
        hk::LogError(cl.error);
        return 2;
    }
    return hk::RunApp(cl.options, scenes);
}
