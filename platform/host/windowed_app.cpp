#include "platform/host/windowed_app.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/audio/sound_bank.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/host/scene_run.h"
#include "platform/host/screen_sleep.h"
#include "platform/host/snapshot.h"
#include "platform/host/speaker.h"
#include "platform/host/window.h"
#include "platform/render/renderer.h"
#include "platform/ui/input.h"

namespace hk {

namespace {

// Frames of a screenshot run when neither --frames nor --seconds is given: enough for the
// scene to settle after its set-up.
constexpr uint64_t kScreenshotFrames = 60;

}  // namespace

bool WantsWindow(const HostOptions& options) {
    if (options.headless) return false;
    return !options.screenshotPath.empty() || Window::DisplayAvailable();
}

std::unique_ptr<WindowedApp> WindowedApp::Open(const HostOptions& options,
                                               const SceneCatalog& scenes, std::string* error,
                                               std::unique_ptr<ScreenSleepSwitch> screenSleep,
                                               bool* badValue) {
    std::unique_ptr<WindowedApp> app(new WindowedApp());
    app->options_ = options;
    HostOptions& o = app->options_;
    const bool screenshot = !o.screenshotPath.empty();
    if (screenshot) {
        if (!o.lengthGiven) {
            o.seconds.reset();
            o.frames = kScreenshotFrames;
        }
    } else if (!o.lengthGiven) {
        // A player's run lasts until the window closes or the game quits.
        o.seconds.reset();
        o.frames.reset();
    }

    WindowOptions wo;
    wo.offscreen = screenshot && !Window::DisplayAvailable();
    wo.vsync = !screenshot;
    if (screenshot || o.screenGiven) {
        wo.width = o.screenWidth;
        wo.height = o.screenHeight;
    }
    std::string why;
    app->window_ = Window::Open(wo, &why);
    if (!app->window_) {
        *error = "no window: " + why;
        return nullptr;
    }
    if (!screenSleep) screenSleep = DeviceScreenSleep();
    app->screenSleep_ = std::make_unique<ScreenSleepFollower>(std::move(screenSleep));
    // A picture is drawn at exactly the size asked for, whatever the window manager allows.
    if (!screenshot) {
        const Screen s = app->window_->screen();
        o.screenWidth = s.width;
        o.screenHeight = s.height;
    }

    app->renderer_ = std::make_unique<Renderer>();
    if (screenshot) app->renderer_->samples = 4;  // the gallery's pictures get smooth edges
    app->renderer_->checkErrors = !Window::ErrorChecksStall();
    if (!app->renderer_->Initialize(&why)) {
        *error = why;
        return nullptr;
    }
    // A picture too big for this GL is refused before any frame runs, rather than drawn blank.
    if (screenshot && !app->renderer_->PrepareTarget({o.screenWidth, o.screenHeight}, &why)) {
        *error = "--screenshot: " + why;
        if (badValue) *badValue = true;
        return nullptr;
    }
    app->host_ = Host::Open(o, scenes, &why);
    if (!app->host_) {
        *error = why;
        if (badValue) *badValue = true;  // a bad script: headless would refuse it the same way
        return nullptr;
    }
    // Sound for the player unless the run is a picture or records its own sound. With a
    // speaker, the sounds' samples are made on a worker from here on, so the first frame does not
    // wait for the music (a layer played before it is made starts once it is, in step).
    const bool hears = !screenshot && o.recordSoundPath.empty();
    if (hears) app->speaker_ = InstallSceneSound(app->host_->scene());
    if (hears &&
        !dynamic_cast<SilentAudioBackend*>(&app->host_->scene().Get<AudioSystem>().backend()))
        SoundBank::Shared().MakeInBackground();
    Window* window = app->window_.get();
    WindowedApp* self = app.get();
    app->host_->onSceneLeaving = [window](Scene& scene) {
        // Fingers down at the switch were the old scene's; their moves and lifts are dropped.
        window->ForgetFingers(scene.Get<Input>());
    };
    app->host_->onSceneSwitched = [self, hears](Scene& scene, bool returned) {
        // The speaker plays the scene shown; a kept one's sound holds meanwhile.
        if (hears) self->speaker_ = returned ? ResumeSceneSound(scene) : InstallSceneSound(scene);
    };
    return app;
}

WindowedApp::~WindowedApp() {
    // The worker stops while what its recipes use is still there.
    SoundBank::Shared().StopBackground();
}

bool WindowedApp::Frame() {
    if (closed_ || host_->done()) return false;
    Scene& scene = host_->scene();
    Input& input = scene.Get<Input>();
    const bool screenshot = !options_.screenshotPath.empty();
    // The device's events reach the game in the host's next frame, which is how they are recorded.
    if (!window_->PumpEvents(input, host_->recorder(), host_->framesRun() + 1)) {
        closed_ = true;
        return false;
    }
    if (window_->TakeBackgrounded()) {
        if (const auto& pause = scene.Get<SceneRun>().onBackground) pause();
    }
    for (int presses = window_->TakeBackPresses(); presses > 0; --presses) {
        if (const auto& back = scene.Get<SceneRun>().onBack) back();
    }
    if (window_->TakeContextRestored()) {
        // Everything the renderer had on the GPU went with the old context: build it again.
        renderer_.reset();
        renderer_ = std::make_unique<Renderer>();
        renderer_->checkErrors = !Window::ErrorChecksStall();
        std::string why;
        if (!renderer_->Initialize(&why)) {
            LogError(why);
            closed_ = true;
            return false;
        }
    }
    Screen screen;
    if (screenshot) {
        screen = Screen(options_.screenWidth, options_.screenHeight);
        screen.dpi = options_.screenDpi;
    } else {
        screen = window_->screen();
        if (options_.screenDpi > 0.0f) screen.dpi = options_.screenDpi;
    }
    const Screen& current = input.screen();
    if (current.width != screen.width || current.height != screen.height ||
        current.dpiScale != screen.dpiScale || current.dpi != screen.dpi) {
        input.SetScreen(screen);
    }

    // Pictures step the fixed frame time, so they come out the same every run; so does a run
    // given --dt (in a browser, a test playing a long match quickly).
    double dt = options_.dt;
    const auto now = std::chrono::steady_clock::now();
    // A recorded run steps it too, so that its replay comes out the same.
    if (!screenshot && !options_.dtGiven && options_.recordPath.empty() && !first_)
        dt = std::chrono::duration<double>(now - last_).count();
    first_ = false;
    last_ = now;
    const int switchesBefore = host_->sceneSwitches();
    const bool more = host_->Frame(dt);
    // A switch between frames leaves another scene to draw, which remembers nothing of the last.
    Scene& shown = host_->scene();
    if (host_->sceneSwitches() != switchesBefore) renderer_->ForgetScene();
    // Also after the last frame: quitting hands the screen back to the system.
    screenSleep_->Follow(shown.clock().screenSleep);
    const auto& backSteps = shown.Get<SceneRun>().backSteps;
    window_->OfferBack(more && backSteps ? backSteps() : 0);
    if (window_->contextLost()) return more;  // the game goes on; drawing waits for the context
    renderer_->presentToWindow = !screenshot || Window::DisplayAvailable();
    renderer_->RenderFrame(shown, {screen.width, screen.height});
    window_->Present();
    SoundBank::Shared().StepBackground();  // without threads: one recipe after each frame
    return more;
}

const FrameStats& WindowedApp::frameStats() const {
    return renderer_->stats();
}

int WindowedApp::Finish() {
    int code = 0;
    if (!options_.screenshotPath.empty()) {
        std::string error;
        if (!renderer_->SavePng(options_.screenshotPath, &error)) {
            LogError(error);
            code = 1;
        }
    }
    const int printed = PrintReport(host_->Finish());
    if (printed == 0 && options_.frameStats) {
        std::printf("%s\n", FrameStatsLine(renderer_->stats()).c_str());
        std::fflush(stdout);
    }
    return printed != 0 ? printed : code;
}

int RunWindowed(const HostOptions& options, const SceneCatalog& scenes) {
    std::string error;
    bool badValue = false;
    std::unique_ptr<WindowedApp> app =
        WindowedApp::Open(options, scenes, &error, nullptr, &badValue);
    if (!app) {
        if (!options.screenshotPath.empty() || badValue || !Window::HeadlessFallback()) {
            LogError(error);
            return badValue ? 2 : 1;
        }
        // No window after all: the game still runs, headless.
        LogError(error + "; running headless");
        return RunHeadless(options, scenes);
    }
    while (app->Frame()) {
    }
    return app->Finish();
}

}  // namespace hk
