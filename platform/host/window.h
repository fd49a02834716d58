#pragma once
// The desktop window: SDL2 with an OpenGL ES 3.0 context, resizable and high-DPI aware. Its
// events feed the input model: the mouse's primary button and pointer, the keys the game knows,
// and every finger with its own phase (the input model lets a single finger act as the button).
// With SDL's offscreen driver (or `offscreen`) there is no window on screen, but the same context
// renders, which is how screenshots and tests run without a display.

#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace hk {

class Input;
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

    /// Hands every pending SDL event to `input`; false once the window has been closed.
    bool PumpEvents(Input& input);
    /// Forgets the fingers that are down (their scene's input has gone); their later moves and
    /// lifts are dropped.
    void ForgetFingers();
    /// Shows the frame drawn into the default framebuffer.
    void Present();

    /// True when a display can be opened (an X11 or Wayland display, or a non-dummy driver).
    static bool DisplayAvailable();

private:
    Window() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hk
