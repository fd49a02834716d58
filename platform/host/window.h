#pragma once
// The window: an OpenGL ES 3.0 context on screen, resizable and high-DPI aware, whose events feed
// the input model: the mouse's primary button and pointer, the keys the game knows, and every
// finger with its own phase (the input model lets a single finger act as the button). One file
// per platform: window.cpp on SDL2 for the desktop, platform/web/window_web.cpp on the page's
// canvas (WebGL 2) for browsers. On the desktop, SDL's offscreen driver (or `offscreen`) gives no
// window on screen but the same context, which is how screenshots and tests run without a display.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace hk {

class Input;
class InputRecorder;
struct Screen;

struct WindowOptions {
    std::string title = "Hexkeep";
    int width = 1280;  // in screen points; the drawable may have more pixels on high-DPI screens
    int height = 720;
    bool offscreen = false;  // use SDL's offscreen video driver: nothing shown, GL still works
    bool vsync = true;
};

class Window {
public:
    /// Opens the window and its GL context (current on return); nullptr with `*error` set to one
    /// line when SDL, the display or an ES 3.0 context cannot be had.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Pixels of the GL drawable.
    glm::ivec2 drawableSize() const;
    /// Drawable pixels per window point (2 on a typical high-DPI laptop).
    float pixelRatio() const;
    /// The screen the scene lays out on: the drawable's pixels and its density.
    Screen screen() const;

    /// Hands every pending event to `input`, and to `recorder` as events of `frame` when given;
    /// false once the window has been closed.
    bool PumpEvents(Input& input, InputRecorder* recorder = nullptr, uint64_t frame = 0);
    /// Forgets the fingers that are down, giving their numbers back to `theirs`, the input of the
    /// scene that is going or being kept; their later moves and lifts are dropped.
    void ForgetFingers(Input& theirs);
    /// Shows the frame drawn into the default framebuffer.
    void Present();

    /// Waits up to `seconds` for the next event, or returns at once where a loop cannot wait (a
    /// browser's, which the page's animation frames drive); true when an event is waiting.
    bool WaitForEvents(double seconds);
    /// True where the loop keeps the display's pace whether or not a frame is presented (a
    /// browser's animation frames); a desktop loop keeps it only by presenting (vsync).
    static bool PacedByDisplay();

    /// True once after the game went to the background (the page hidden, the phone locked, the
    /// app switched away from, the window minimised) since the last call.
    bool TakeBackgrounded();
    /// How many presses of the platform's Back the game has a use for now (see SceneRun): a
    /// browser keeps that many history entries of its own over the page's, so that its Back
    /// comes to the game instead of leaving.
    void OfferBack(int steps);
    /// Presses of the platform's Back that reached the game since the last call.
    int TakeBackPresses();
    /// The window or page can be seen: not minimised or hidden, the page not in the background.
    bool visible() const;
    /// True once after what the window shows was lost or uncovered and must be drawn again (a
    /// window exposed or restored, a page shown again, a canvas resized).
    bool TakeExposed();
    /// The GL context is gone for now (a browser takes it back under memory pressure): draw
    /// nothing until TakeContextRestored says it is back.
    bool contextLost() const;
    /// True once after a lost context came back, empty: everything on the GPU must be rebuilt.
    bool TakeContextRestored();
    /// What a browser does to a page under memory pressure, for tests: the context goes (lost
    /// from now on) and, with SimulateContextRestore, a new empty one comes back (current on
    /// return, TakeContextRestored true once). False where the window cannot (a browser's, whose
    /// page loses it through WEBGL_lose_context) or when there is no context to lose or get.
    bool SimulateContextLoss();
    bool SimulateContextRestore(std::string* error);

    /// True when a display can be opened (an X11 or Wayland display, or a non-dummy driver).
    static bool DisplayAvailable();
    /// Whether a run whose window cannot be opened may go on headless (not in a browser, whose
    /// page has nothing else to show).
    static bool HeadlessFallback();
    /// Whether asking GL for its errors makes the CPU wait for the GPU (in a browser it does, so
    /// the renderer should not ask every frame).
    static bool ErrorChecksStall();

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hk
