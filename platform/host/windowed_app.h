#pragma once
// The game in a window: the host's frames driven by a window's events and clock, drawn by the
// renderer, heard through OpenAL. One call is one frame (or, while the picture holds still, a
// look whether the next is due), so a browser's main loop can drive it the same way the desktop
// loop does:
//
//     auto app = WindowedApp::Open(options, scenes, &error);
//     while (app->Frame()) {}
//     return app->Finish();
//
// With a screenshot path the run is a picture: no sound, the fixed frame time, the frames asked
// for, then the PNG; with no display it renders through SDL's offscreen driver.
//
// Otherwise a frame is drawn only when it would not look like the last one drawn: behind a
// stopped clock with no input (a menu, a pause panel) the renderer compares what it would draw,
// and while nothing changes the loop runs a frame only every quarter of a second and waits for
// events in between (a browser's stops its animation frames). A hidden window draws nothing.
// When the GL context is lost (a browser's), the game goes on undrawn and the renderer builds its
// GPU side again once the context is back.
//
// The clock's screen-sleep setting reaches the device through a ScreenSleepSwitch, told after
// each frame whenever the setting has changed: SDL's screen-saver switch unless Open is given
// another (a browser's wake lock, a test's recorder).

#include <chrono>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/host/host.h"
#include "platform/host/scene_catalog.h"
#include "platform/host/screen_sleep.h"

namespace hk {

class Scene;
class Speaker;
class Window;
class Renderer;
struct FrameStats;

class WindowedApp {
public:
    /// Opens the window (or the offscreen context), the renderer, the sound and the scene;
    /// nullptr with `*error` set to one line when any of them cannot be had, and `*badValue`
    /// set when that is the options' fault (a picture bigger than GL can draw, a bad script).
    /// `screenSleep` is the device's screen-sleep switch; none means SDL's.
    static std::unique_ptr<WindowedApp> Open(
        const HostOptions& options, const SceneCatalog& scenes, std::string* error,
        std::unique_ptr<ScreenSleepSwitch> screenSleep = nullptr, bool* badValue = nullptr);
    ~WindowedApp();
    WindowedApp(const WindowedApp&) = delete;
    WindowedApp& operator=(const WindowedApp&) = delete;

    /// Reads the window's events, runs one frame of the scene, applies its screen-sleep setting
    /// and shows it; false once the run is over (window closed, the scene quit, or its frames
    /// spent).
    bool Frame();
    /// Writes the screenshot if one was asked for, delivers the quit calls, prints the summary;
    /// returns the process exit code.
    int Finish();

    Host& host() { return *host_; }
    Window& window() { return *window_; }
    /// What the last frame drawn drew.
    const FrameStats& frameStats() const;
    /// Frames drawn so far (a frame that would look like the last one is not drawn).
    uint64_t framesDrawn() const;
    /// Seconds until the next frame is due (0: now): a browser's loop can stop that long.
    double secondsToNextFrame() const;

private:
    WindowedApp() = default;
    /// Whether the next frame is due: at once after a drawn frame; a rest later while the
    /// picture holds still, unless an event comes first (waited for where the loop can wait).
    bool FrameDue();
    /// Draws the frame unless it would look like the last one drawn (or cannot be seen), and
    /// says when the next is due.
    void DrawOrRest(Scene& scene, glm::ivec2 size, bool redraw,
                    std::chrono::steady_clock::time_point frameStart);

    HostOptions options_;
    OutputFile screenshotFile_;  // opened before the window, written at the end
    std::unique_ptr<Window> window_;
    // After the window: it hands the screen back to the system before SDL's video stops.
    std::unique_ptr<ScreenSleepFollower> screenSleep_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Host> host_;
    std::unique_ptr<Speaker> speaker_;  // after host_: it goes first, before the scene's sound
    std::chrono::steady_clock::time_point last_;
    bool first_ = true;
    bool closed_ = false;
    bool drawable_ = true;  // the renderer has what it needs on the GPU
    std::chrono::steady_clock::time_point nextFrame_{};
    float drawnGameTime_ = 0.0f;  // the game clock at the last frame drawn
    bool soundsMaking_ = false;   // the sound bank made a recipe here (a browser's, threadless)
};

/// Runs the scene in a window until it ends; returns the process exit code.
int RunWindowed(const HostOptions& options, const SceneCatalog& scenes);

/// True when a run should open a window: not --headless, and a display is there or a
/// screenshot is asked for (which renders offscreen without one).
bool WantsWindow(const HostOptions& options);

}  // namespace hk
