#include "platform/host/windowed_app.h"

#include <algorithm>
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

// While the picture holds still the loop runs a frame every quarter of a second instead of every
// sixtieth, and draws none until something changes. A frame's time is the real time since the
// last one (up to the clock's cap, a third of a second), so a stopped clock still moves on by
// exactly a ten-thousandth of real time, in fewer and longer steps: what waits on game time
// behind the pause wakes when it would have, to within a rest, and what moves on game time is
// drawn again once it has moved a normal frame's worth (kStillGameTime: every 2.8 minutes at a
// ten-thousandth). Only a run of fixed steps (--dt, --record) steps less game time per real
// second while it rests. Input wakes the loop at once.
constexpr double kRestSeconds = 0.25;
static_assert(kRestSeconds < Clock::kMaxFrameTime, "a rest must not be cut short by the cap");
constexpr float kStillGameTime = 1.0f / 60.0f;
// The pace of frames that are not presented (no vsync to wait on): the desktop's, nominally.
constexpr double kFrameSeconds = 1.0 / 60.0;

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

    // The picture's file first, so that a name it cannot be written to stops the run before a
    // window opens.
    if (screenshot && !app->screenshotFile_.Open(o.screenshotPath, "--screenshot", false, error)) {
        if (badValue) *badValue = true;
        return nullptr;
    }

    WindowOptions wo;
    // Without a display: offscreen (a picture, or a test; the binary runs headless instead).
    wo.offscreen = !Window::DisplayAvailable();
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
    if (!FrameDue()) {
        soundsMaking_ = SoundBank::Shared().StepBackground();  // still made meanwhile
        return true;
    }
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
    bool redraw = window_->TakeExposed();
    if (window_->TakeContextRestored()) {
        // Everything the renderer had on the GPU went with the old context: it builds it all
        // again from what it keeps. The game itself never noticed. Should the new context fail
        // too, the game goes on undrawn until the next one.
        renderer_->ForgetGpu();
        std::string why;
        drawable_ = renderer_->Initialize(&why);
        if (!drawable_) LogError(why + "; nothing is drawn until the context is back again");
        redraw = true;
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
    if (host_->sceneSwitches() != switchesBefore) {
        renderer_->ForgetScene();
        redraw = true;
    }
    // Also after the last frame: quitting hands the screen back to the system.
    screenSleep_->Follow(shown.clock().screenSleep);
    const auto& backSteps = shown.Get<SceneRun>().backSteps;
    window_->OfferBack(more && backSteps ? backSteps() : 0);
    DrawOrRest(shown, {screen.width, screen.height}, redraw, now);
    // Without threads: one recipe after each frame.
    soundsMaking_ = SoundBank::Shared().StepBackground();
    return more;
}

bool WindowedApp::FrameDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now >= nextFrame_) return true;
    // Input, a resize or the page shown again wakes the loop at once.
    if (window_->WaitForEvents(std::chrono::duration<double>(nextFrame_ - now).count()))
        return true;
    return std::chrono::steady_clock::now() >= nextFrame_;
}

void WindowedApp::DrawOrRest(Scene& scene, glm::ivec2 size, bool redraw,
                             std::chrono::steady_clock::time_point frameStart) {
    const bool screenshot = !options_.screenshotPath.empty();
    const Clock& clock = scene.clock();
    // Behind a stopped clock with no hand on the screen, a frame can only differ from the last
    // one drawn through what moves on real time (the overlay's animations, a camera the game
    // turns, an idle motion on unscaled time), which the renderer compares. What moves on game
    // time moves at a ten-thousandth of its speed: it is drawn again once it has moved a normal
    // frame's worth.
    const bool stopped = clock.stopped() && clock.frameStopped() && scene.Get<Input>().quiet();
    bool drawn = false, still = stopped;
    // The game goes on without a context, or unseen; drawing waits.
    if (drawable_ && !window_->contextLost() && (screenshot || window_->visible())) {
        renderer_->Prepare(scene, size);
        still = stopped && !screenshot && !redraw && clock.time - drawnGameTime_ < kStillGameTime &&
                renderer_->LooksLikeLastDrawn();
        if (!still) {
            renderer_->presentToWindow = !screenshot || Window::DisplayAvailable();
            renderer_->DrawPrepared();
            window_->Present();
            drawnGameTime_ = clock.time;
            drawn = true;
        }
    }
    // A run of counted frames keeps its pace (its length is real time), and so does a script
    // while it plays (its events come at frames); a picture keeps its speed.
    const bool mayRest = !screenshot && !options_.lengthGiven && !host_->scriptPlaying();
    auto after = [&](double seconds) {
        return frameStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(seconds));
    };
    if (drawn || screenshot) {
        nextFrame_ = {};  // presenting keeps the display's pace
    } else if (still && mayRest) {
        nextFrame_ = after(kRestSeconds);
    } else {
        nextFrame_ = Window::PacedByDisplay() ? std::chrono::steady_clock::time_point{}
                                              : after(kFrameSeconds);
    }
}

const FrameStats& WindowedApp::frameStats() const {
    return renderer_->stats();
}

uint64_t WindowedApp::framesDrawn() const {
    return renderer_->framesDrawn();
}

double WindowedApp::secondsToNextFrame() const {
    if (soundsMaking_) return 0.0;  // the loop makes them between frames
    const auto left = nextFrame_ - std::chrono::steady_clock::now();
    return std::max(0.0, std::chrono::duration<double>(left).count());
}

int WindowedApp::Finish() {
    int code = 0;
    if (!options_.screenshotPath.empty()) {
        std::string error;
        if (!renderer_->SavePng(screenshotFile_, &error)) {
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
