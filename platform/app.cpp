#include "platform/app.h"

#include "platform/log.h"

namespace hk {

int RunApp(const HostOptions& options, const SceneCatalog& scenes) {
    if (!options.headless) {
        // The window backend slots in here: with a display it will drive Host::Frame itself.
        LogError("no window backend in this build yet; running headless");
    }
    return RunHeadless(options, scenes);
}

}  // namespace hk
