/*
 * Runs the SDL2 side of the desktop window: it opens a window with an OpenGL ES 3 context, turns
 * SDL's event queue into calls on the game's input, and tells the main loop when to wait, draw or
 * pause. Open does the set-up in a fixed order, and the destructor takes down whatever part of it
 * was reached. PumpEvents is the only reader that empties the queue for the game; it also sets
 * flags and counters in Impl, which the Take methods hand out once and reset. WaitForEvents peeks
 * at the same queue and leaves the events PumpEvents handles in place. Positions go out in
 * drawable pixels with y pointing up, whereas SDL counts y downwards.
 */
#include "platform/host/window.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/finger_numbers.h"
#include "platform/host/input_recorder.h"
#include "platform/render/gl.h"
#include "platform/ui/input.h"

namespace hk {

namespace {

// On false `*out` is left unwritten, so the caller must test the result before using the key.
bool KeyFromSdl(SDL_Keycode k, Key* out) {
    switch (k) {
        case SDLK_KP_PLUS:
            *out = Key::KeypadPlus;
            return true;
        case SDLK_KP_MINUS:
            *out = Key::KeypadMinus;
            return true;
        case SDLK_KP_ENTER:
            *out = Key::KeypadEnter;
            return true;
        case SDLK_ESCAPE:
            *out = Key::Escape;
            return true;
        case SDLK_SPACE:
            *out = Key::Space;
            return true;
        case SDLK_RETURN:
            *out = Key::Return;
            return true;
        case SDLK_BACKSPACE:
            *out = Key::Backspace;
            return true;
        case SDLK_TAB:
            *out = Key::Tab;
            return true;
        case SDLK_LEFT:
            *out = Key::LeftArrow;
            return true;
        case SDLK_RIGHT:
            *out = Key::RightArrow;
            return true;
        case SDLK_UP:
            *out = Key::UpArrow;
            return true;
        case SDLK_DOWN:
            *out = Key::DownArrow;
            return true;
        case SDLK_PLUS:
            *out = Key::Plus;
            return true;
        case SDLK_MINUS:
            *out = Key::Minus;
            return true;
        default:
            break;
    }
    // Digits and letters map by offset, so Key must keep Alpha0 to Alpha9 and A to Z consecutive
    // and in order: SDLK_3 is SDLK_0 + 3 and gives Alpha0 + 3.
    if (k >= SDLK_0 && k <= SDLK_9) {
        *out = static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
        return true;
    }
    if (k >= SDLK_a && k <= SDLK_z) {
        *out = static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
        return true;
    }
    return false;
}

// Sanitizer builds only. LeakSanitizer looks for leaks at exit, after SDL has unloaded the GL
// driver: what the driver held through its own globals would then be reported as leaked, from
// modules it can no longer name. Keeping every module loaded at this point (the driver and what
// it pulled in) leaves that memory reachable, and any leak inside the driver still names its
// module, which tools/lsan.supp then suppresses by name.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an inner #if because a preprocessor without __has_feature could not
// parse the call as part of the outer condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

void KeepLoadedModulesForLeakChecks() {
    if (!kSanitized) return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            // The main program is listed with an empty name; it is never unloaded, so there is
            // nothing to hold.
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                // RTLD_NOLOAD only takes another reference, now marked never to be unloaded.
                ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero carries on to the next module; any other value would end the walk early.
            return 0;
        },
        nullptr);
}

// The events PumpEvents hands on.
bool Reads(Uint32 type) {
    // This list must match the cases of the switch in PumpEvents. A type handled there but missing
    // here would not wake WaitForEvents, which could also flush it from the queue before
    // PumpEvents saw it.
    switch (type) {
        case SDL_QUIT:
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_WINDOWEVENT:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

}  // namespace

// The state behind Window. `hidden` lasts until a window event changes it, while `backgrounded`,
// `exposed`, `contextRestored` and `backPresses` pile up between calls and are cleared by the Take
// method that reads them.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // Set once SDL's video subsystem has started, so that the destructor gives back exactly the
    // one start that Open made.
    bool ownsVideo = false;
    bool backgrounded = false;
    int backSteps = 0;    // Back presses the game has a use for
    int backPresses = 0;  // taken since the last TakeBackPresses
    bool vsync = true;
    bool contextLost = false, contextRestored = false;  // only ever simulated here
    bool hidden = false, exposed = false;
    // Ties SDL's finger ids to the small numbers the input knows fingers by; a negative number
    // means the finger is not tracked.
    FingerNumbers fingers;

    // A context on the window, made current; false with `*error` set when there is none to have.
    bool MakeContext(std::string* error) {
        // The GL attributes set in Open still hold here, so a context made after a simulated loss
        // asks for the same version and buffers as the first.
        context = SDL_GL_CreateContext(window);
        if (!context) {
            if (error)
                *error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window, context);
        // The swap interval applies to the current context, so it comes after SDL_GL_MakeCurrent
        // and is set again for each new context.
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        return true;
    }
};

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    // The message copies SDL's error text before the return destroys the half-built Window, whose
    // clean-up calls into SDL again.
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + SDL_GetError();
        return nullptr;
    };
    // Hints come before SDL_InitSubSystem, because that is where SDL picks its video driver.
    if (options.offscreen) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // The input model turns the first finger into the primary button itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    // The constructor is private, which rules out make_unique. From here on an early return
    // destroys `w`, and its destructor undoes the steps done so far.
    std::unique_ptr<Window> w(new Window());
    w->impl_ = std::make_unique<Impl>();
    w->impl_->ownsVideo = true;

    // Attributes must be set before SDL_CreateWindow, since the window's pixel format is chosen
    // from them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w->impl_->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         options.width, options.height, flags);
    if (!w->impl_->window) return fail("cannot open a window");
    w->impl_->vsync = options.vsync;
    // MakeContext has already written its own message, so `fail` is not used here.
    if (!w->impl_->MakeContext(error)) return nullptr;
    // Called once the context exists, because only then is the GL driver among the loaded modules.
    KeepLoadedModulesForLeakChecks();
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Asking for ES 3.0 does not prove it was given, so the version string decides: "OpenGL ES
    // 3.2" passes, "OpenGL ES 2.0" or a null string is refused.
    if (!version || std::string(version).find("OpenGL ES 3") == std::string::npos) {
        if (error)
            *error = std::string("the GL context is not OpenGL ES 3 (") +
                     (version ? version : "none") + ")";
        return nullptr;
    }
    return w;
}

Window::~Window() {
    // Takes down in the reverse of Open's order: the context needs its window, and both need the
    // video subsystem. Each step is checked because Open may have stopped partway.
    if (!impl_) return;
    if (impl_->context) SDL_GL_DeleteContext(impl_->context);
    if (impl_->window) SDL_DestroyWindow(impl_->window);
    if (impl_->ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::drawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(impl_->window, &w, &h);
    return {w, h};
}

float Window::pixelRatio() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    const glm::ivec2 d = drawableSize();
    // A drawable 2560 pixels wide in a window 1280 points wide gives 2. A width of zero gives 1
    // instead of a division by zero.
    return ww > 0 ? static_cast<float>(d.x) / static_cast<float>(ww) : 1.0f;
}

Screen Window::screen() const {
    const glm::ivec2 d = drawableSize();
    Screen s;
    s.width = d.x;
    s.height = d.y;
    // Density: drawable pixels per point, or what the display reports against 96 dpi.
    float density = pixelRatio();
    float ddpi = 0.0f;
    const int display = SDL_GetWindowDisplayIndex(impl_->window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) {
        // The larger of the two wins: ratio 1 on a 144 dpi display gives 1.5, while ratio 2 on a
        // 110 dpi display stays at 2 and sets dpi to 220. If the display reports nothing, density
        // is the ratio alone and dpi keeps Screen's default.
        density = std::max(density, ddpi / 96.0f);
        s.dpi = ddpi * pixelRatio();  // SDL reports per point; the layout is in drawable pixels
    }
    s.dpiScale = std::clamp(density, 1.0f, 4.0f);
    return s;
}

bool Window::PumpEvents(Input& realInput, InputRecorder* recorder, uint64_t frame) {
    bool open = true;
    // Everything the device hands the game, recorded on the way when asked.
    struct Recorded {
        Input& input;
        InputRecorder* recorder;
        uint64_t frame;
        void PushTouch(int finger, TouchPhase phase, glm::vec2 px) {
            // The live input gets each event first, then the recorder gets the same values under
            // the same frame number.
            input.PushTouch(finger, phase, px);
            if (recorder) recorder->Touch(frame, finger, phase, px);
        }
        void PushPointerMoved(glm::vec2 px) {
            input.PushPointerMoved(px);
            if (recorder) recorder->Mouse(frame, px);
        }
        void PushMouseButton(bool down) {
            input.PushMouseButton(down);
            if (recorder) recorder->Button(frame, down);
        }
        void PushWheel(glm::vec2 notches) {
            input.PushWheel(notches);
            if (recorder) recorder->Wheel(frame, notches);
        }
        void PushKey(Key key, bool down) {
            input.PushKey(key, down);
            if (recorder) recorder->KeyEvent(frame, key, down);
        }
    } input{realInput, recorder, frame};
    // Sizes are read once per call, so all events of one batch are converted with the same
    // measures.
    const glm::ivec2 d = drawableSize();
    const float ratio = pixelRatio();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(impl_->window, &ww, &wh);
    auto fromWindow = [&](int x, int y) {
        // Scales points to pixels and turns y over: in a window 720 points high at ratio 2, the
        // point (50, 100) becomes (100, 1240).
        return glm::vec2(static_cast<float>(x) * ratio, static_cast<float>(wh - y) * ratio);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // Only the result changes; the loop still drains the rest of the queue.
                open = false;
                break;
            case SDL_APP_WILLENTERBACKGROUND:  // phones and tablets
                impl_->backgrounded = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_MINIMIZED:
                    case SDL_WINDOWEVENT_HIDDEN:
                        // Out of sight, as a phone's app in the background: the game pauses.
                        impl_->hidden = true;
                        impl_->backgrounded = true;
                        break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        if (impl_->hidden) impl_->exposed = true;  // not the first showing
                        impl_->hidden = false;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                        impl_->exposed = true;
                        break;
                    default:
                        break;
                }
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Fingers and a held button lifted elsewhere would never end: end them now.
                    for (const auto& [sdl, n] : impl_->fingers.down())
                        input.PushTouch(n, TouchPhase::Cancelled, {0, 0});
                    // Comes after the loop, which walks the very list that this clears. It takes
                    // the real input because giving numbers back is bookkeeping and not a device
                    // event to record.
                    impl_->fingers.Clear(realInput);
                }
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    input.PushPointerMoved(fromWindow(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                    break;
                // The pointer is moved first, so that the press or release lands at its own
                // position even if no motion event came before it.
                input.PushPointerMoved(fromWindow(e.button.x, e.button.y));
                input.PushMouseButton(e.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEWHEEL: {
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                input.PushWheel(glm::vec2(e.wheel.preciseX, e.wheel.preciseY) * flip);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives finger positions as fractions of the window with y down: (0.25, 0.25)
                // on a 2560 by 1440 drawable becomes (640, 1080).
                const glm::vec2 px(e.tfinger.x * static_cast<float>(d.x),
                                   (1.0f - e.tfinger.y) * static_cast<float>(d.y));
                if (e.type == SDL_FINGERDOWN) {
                    // A repeated touch-down of a finger already down gets no second number.
                    const int n = impl_->fingers.Add(e.tfinger.fingerId, realInput);
                    if (n >= 0) input.PushTouch(n, TouchPhase::Began, px);
                } else {
                    const int n = impl_->fingers.Find(e.tfinger.fingerId);
                    // A finger forgotten while still down, by a scene switch or a loss of focus,
                    // ends up here, and its later moves and lift are dropped.
                    if (n < 0) break;
                    if (e.type == SDL_FINGERMOTION) {
                        input.PushTouch(n, TouchPhase::Moved, px);
                    } else {
                        input.PushTouch(n, TouchPhase::Ended, px);
                        // Forgotten only after Ended is pushed, since that push still needs the
                        // finger's number.
                        impl_->fingers.Forget(e.tfinger.fingerId, realInput);
                    }
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (e.key.repeat) break;
                // A device's Back (Android's, through SDL) is the game's while it has a use for it.
                if (e.key.keysym.sym == SDLK_AC_BACK) {
                    // Presses count only up to what OfferBack last allowed: with one step on
                    // offer, two quick presses count as one. Back never goes on to the key mapping
                    // below, counted or not.
                    if (e.type == SDL_KEYDOWN && impl_->backPresses < impl_->backSteps)
                        ++impl_->backPresses;
                    break;
                }
                Key key;
                if (KeyFromSdl(e.key.keysym.sym, &key)) input.PushKey(key, e.type == SDL_KEYDOWN);
                break;
            }
            default:
                break;
        }
    }
    return open;
}

void Window::ForgetFingers(Input& theirs) {
    // The caller names the input because, at a scene switch, the numbers belong to the scene being
    // left and not to the next one.
    impl_->fingers.Clear(theirs);
}

void Window::Present() {
    SDL_GL_SwapWindow(impl_->window);
}

bool Window::WaitForEvents(double seconds) {
    using Steady = std::chrono::steady_clock;
    // Out-of-range waits are clamped: a negative one checks the queue once and returns, and 60
    // seconds becomes 10.
    const auto end =
        Steady::now() + std::chrono::duration_cast<Steady::duration>(
                            std::chrono::duration<double>(std::clamp(seconds, 0.0, 10.0)));
    for (;;) {
        // Only what PumpEvents reads wakes the game; the rest (a sound device plugged in, a
        // keyboard's map changed) would only be dropped there.
        SDL_PumpEvents();
        SDL_Event queued[32];
        // SDL_PEEKEVENT copies the events and leaves them queued for PumpEvents.
        const int n = SDL_PeepEvents(queued, 32, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (n >= 32) return true;  // more than it looked at: let PumpEvents sort them
        for (int i = 0; i < n; ++i) {
            if (Reads(queued[i].type)) return true;
        }
        // Reached only when none of the peeked events is of use. They must go, or
        // SDL_WaitEventTimeout would return at once for them and the loop would spin.
        if (n > 0) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // Measured against the fixed end each time round, so a stream of unwanted events cannot
        // stretch the wait.
        const double left = std::chrono::duration<double>(end - Steady::now()).count();
        if (left <= 0.0) return false;
        // The null pointer leaves the arriving event in the queue, to be sorted on the next turn.
        // Rounding up matters for the last fraction: 0.4 ms left waits 1 ms, where rounding down
        // would give 0 and end the wait early.
        if (SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(left * 1000.0))) != 1)
            return false;
    }
}

bool Window::PacedByDisplay() {
    // With false, WindowedApp times frames it does not present itself, a sixtieth of a second
    // apart or longer at rest.
    return false;
}

bool Window::TakeBackgrounded() {
    // Reading and clearing are one step, so two minimisings between calls are reported as one.
    return std::exchange(impl_->backgrounded, false);
}

void Window::OfferBack(int steps) {
    // Limits only the presses still to come; those already counted stay until TakeBackPresses.
    impl_->backSteps = steps;
}

int Window::TakeBackPresses() {
    return std::exchange(impl_->backPresses, 0);
}

bool Window::visible() const {
    // Losing focus does not count as hidden, so a window that is merely behind another goes on
    // being drawn.
    return !impl_->hidden;
}

bool Window::TakeExposed() {
    return std::exchange(impl_->exposed, false);
}

bool Window::contextLost() const {
    return impl_->contextLost;  // SDL's desktop contexts are not taken away but by a test
}

bool Window::TakeContextRestored() {
    return std::exchange(impl_->contextRestored, false);
}

bool Window::SimulateContextLoss() {
    if (!impl_->context) return false;
    // The context is released from the thread before it is deleted. The null left in `context`
    // makes a second call return false and lets SimulateContextRestore go ahead.
    SDL_GL_MakeCurrent(impl_->window, nullptr);
    SDL_GL_DeleteContext(impl_->context);
    impl_->context = nullptr;
    impl_->contextLost = true;
    return true;
}

bool Window::SimulateContextRestore(std::string* error) {
    if (impl_->context) {
        if (error) *error = "the window's context is not lost";
        return false;
    }
    // On failure `contextLost` stays true, so drawing stays off and the restore can be tried
    // again.
    if (!impl_->MakeContext(error)) return false;
    impl_->contextLost = false;
    impl_->contextRestored = true;
    return true;
}

bool Window::HeadlessFallback() {
    return true;
}

bool Window::ErrorChecksStall() {
    return false;
}

bool Window::DisplayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) {
        // A driver named in the environment decides alone: "x11" gives true even with DISPLAY
        // unset, and "offscreen" gives false even on a working desktop. An empty value counts as
        // unset.
        const std::string d(driver);
        return d != "dummy" && d != "offscreen";
    }
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace hk
