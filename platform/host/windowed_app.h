#pragma once
// The game in a window: the host's frames driven by a window's events and clock, drawn by the
// renderer, heard through OpenAL. One call is one frame, so a browser's main loop can drive it
// the same way the desktop loop does:
//
//     auto app = WindowedApp::Open(options, scenes, &error);
//     while (app->Frame()) {}
//     return app->Finish();
//
// With a screenshot path the run is a picture: no sound, the fixed frame time, the frames asked
// for, then the PNG; with no display it renders through SDL's offscreen driver.
//
// The clock's screen-sleep setting reaches the device through a ScreenSleepSwitch, told after
// each frame whenever the setting has changed: SDL's screen-saver switch unless Open is given
// another (a browser's wake lock, a test's recorder).

#include <chrono>
#include <memory>
#include <string>

#include "platform/host/host.h"
#include "platform/host/scene_catalog.h"
#include "platform/host/screen_sleep.h"

namespace hk {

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
    /// What the last frame drew.
    const FrameStats& frameStats() const;

private:
    WindowedApp() = default;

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
};

/// Runs the scene in a window until it ends; returns the process exit code.
int RunWindowed(const HostOptions& options, const SceneCatalog& scenes);

/// True when a run should open a window: not --headless, and a display is there or a
/// screenshot is asked for (which renders offscreen without one).
bool WantsWindow(const HostOptions& options);

}  // namespace hk
