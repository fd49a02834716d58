// The application in a browser: the page calls main with the flags it read from its address, and
// the game runs in the page's canvas, one frame per animation frame. There is no headless run in a
// page. The page reaches the running game through the few functions exported at the end: the
// snapshot, and where a touch would reach a button or a point of the world, for tests; frame
// counts and draw calls for the figures; whether the clock runs, for the page. Screen points are
// drawing-buffer pixels from the bottom-left, as the game's own.

#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/host/app.h"
#include "platform/host/snapshot.h"
#include "platform/host/windowed_app.h"
#include "platform/render/renderer.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "platform/web/web.h"

namespace hk {

namespace {

// The running game; it lives as long as the page (the main loop never returns).
WindowedApp* gApp = nullptr;
bool gFirstFrameShown = false;
double gFrameMs = 0.0;  // the main thread's time in a frame, smoothed

// A rest shorter than this is left to the animation frames.
constexpr double kShortestRestSeconds = 0.05;

void Tick() {
    const double start = emscripten_get_now();
    const uint64_t framesBefore = gApp->host().framesRun();
    const bool more = gApp->Frame();
    if (gApp->host().framesRun() != framesBefore)
        gFrameMs += (emscripten_get_now() - start - gFrameMs) * 0.1;
    if (more) {
        if (!gFirstFrameShown) {
            gFirstFrameShown = true;
            hk_page_first_frame();
        }
        const double rest = gApp->secondsToNextFrame();
        if (rest >= kShortestRestSeconds) hk_page_rest(rest * 1000.0);
        return;
    }
    emscripten_cancel_main_loop();
    const int code = gApp->Finish();
    hk_page_ended(code);
}

}  // namespace

int RunApp(const HostOptions& options, const SceneCatalog& scenes) {
    std::string error;
    HostOptions inPage = options;
    inPage.canQuit = false;  // a page cannot close its tab: the game offers no Quit
    std::unique_ptr<WindowedApp> app = WindowedApp::Open(inPage, scenes, &error);
    if (!app) {
        LogError(error);
        hk_page_failed(error.c_str());
        return 1;
    }
    gApp = app.release();
    hk_page_started();
    // Driven by the browser's animation frames; this call does not return.
    emscripten_set_main_loop(Tick, 0, EM_TRUE);
    return 0;
}

}  // namespace hk

// ---- What the page may ask ----

namespace {

const char* Keep(std::string text) {
    static std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

}  // namespace

/// The scene's JSON snapshot, the same as `--dump` writes; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hk_web_snapshot() {
    if (!hk::gApp) return "null";
    return Keep(hk::Snapshot(hk::gApp->host().scene()).dump());
}

/// The last frame's drawing figures and the frames run, as JSON; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hk_web_frame_stats() {
    if (!hk::gApp) return "null";
    const hk::FrameStats& s = hk::gApp->frameStats();
    const nlohmann::json stats = {
        {"frames", hk::gApp->host().framesRun()},
        {"drawn", hk::gApp->framesDrawn()},
        {"sceneDrawCalls", s.sceneDrawCalls},
        {"overlayDrawCalls", s.overlayDrawCalls},
        {"instances", s.instances},
        {"triangles", s.triangles},
        {"mainThreadMs", hk::gFrameMs},
    };
    return Keep(stats.dump());
}

/// Where a press would reach the active button of that name, "[x, y]", or "null".
extern "C" EMSCRIPTEN_KEEPALIVE const char* hk_web_press_point(const char* name) {
    if (!hk::gApp) return "null";
    const auto at = hk::gApp->host().scene().Get<hk::Overlay>().PressPoint(name);
    if (!at) return "null";
    return Keep(nlohmann::json::array({at->x, at->y}).dump());
}

/// The name of the overlay element a press at a screen point (pixels from the bottom-left) would
/// land on, as a JSON string, or "null" where the press reaches the game itself.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hk_web_overlay_at(float x, float y) {
    if (!hk::gApp) return "null";
    const hk::NodeHandle target = hk::gApp->host().scene().Get<hk::Overlay>().TargetAt({x, y});
    const hk::Node* n = target.get();
    return n ? Keep(nlohmann::json(n->name).dump()) : "null";
}

/// The screen rectangle of the active overlay element of that name, "[x, y, width, height]" in
/// pixels from the bottom-left, or "null" (a slider's track, for a test to drag along).
extern "C" EMSCRIPTEN_KEEPALIVE const char* hk_web_element_rect(const char* name) {
    if (!hk::gApp) return "null";
    const hk::Node* node = hk::gApp->host().scene().Find(name).get();
    const hk::UiRect* rect = node ? node->GetComponent<hk::UiRect>() : nullptr;
    if (!rect) return "null";
    const hk::Rect r = rect->rect();
    return Keep(nlohmann::json::array({r.min.x, r.min.y, r.size.x, r.size.y}).dump());
}

/// Where the main camera shows a world point, "[x, y, depth]" (depth negative behind it), or
/// "null" without a main camera.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hk_web_world_to_screen(float x, float y, float z) {
    if (!hk::gApp) return "null";
    const hk::Camera* camera = hk::Camera::main(hk::gApp->host().scene());
    if (!camera) return "null";
    const glm::vec3 p = camera->WorldToScreenPoint({x, y, z});
    return Keep(nlohmann::json::array({p.x, p.y, p.z}).dump());
}

/// 1 while the scene's clock runs (game time passes at a tenth of real time or more), 0 while it
/// is stopped (the game slows it to a crawl, never to 0) or before the game runs. The page waits
/// for a stopped clock to say anything over the game.
extern "C" EMSCRIPTEN_KEEPALIVE int hk_web_clock_running() {
    if (!hk::gApp) return 0;
    return hk::gApp->host().scene().clock().timeScale >= 0.1f ? 1 : 0;
}
