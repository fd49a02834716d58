#include "platform/host/app.h"

#include "platform/host/windowed_app.h"

namespace hk {

int RunApp(const HostOptions& options, const SceneCatalog& scenes) {
    // A window when there is a display (or a picture to draw), else the headless runner.
    if (WantsWindow(options)) return RunWindowed(options, scenes);
    return RunHeadless(options, scenes);
}

}  // namespace hk
