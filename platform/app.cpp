#include "platform/app.h"

namespace hk {

int RunApp(const HostOptions& options, const SceneCatalog& scenes) {
    // The window backend slots in here: with a display and without --headless it will drive
    // Host::Frame itself. Until then every run is headless, as --help and the README say.
    return RunHeadless(options, scenes);
}

}  // namespace hk
