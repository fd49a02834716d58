// The browser's window: the page's canvas with a WebGL 2 context (OpenGL ES 3.0 to our renderer),
// written straight on emscripten/html5.h. The canvas fills the page; its drawing buffer follows the
// canvas's CSS size times the device pixel ratio, so a phone gets sharp pixels and the layout sees
// them. Touches, the mouse and keys arrive as browser events between frames; they are queued here
// and handed to the input model by PumpEvents, the same way the desktop window hands over SDL's.

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/finger_numbers.h"
#include "platform/host/window.h"
#include "platform/render/gl.h"
#include "platform/ui/input.h"
#include "platform/web/web.h"

namespace hk {

namespace {

constexpr const char* kCanvas = "#canvas";
// What a CSS pixel measures on a phone's glass, near enough: a dp (an Android dp is 1/160 inch).
constexpr float kPhoneCssPixelsPerInch = kReferenceDpi;

// ---- Keys ----

// Letters, digits, plus and minus by the character the key gives (as SDL's key codes do on the
// desktop, so a French keyboard's A is A); the keypad and named keys by their physical code.
bool KeyFromBrowser(const EmscriptenKeyboardEvent& e, Key* out) {
    const std::string_view code(e.code);
    struct Named {
        std::string_view code;
        Key key;
    };
    static constexpr Named kNamed[] = {
        {"NumpadAdd", Key::KeypadPlus},
        {"NumpadSubtract", Key::KeypadMinus},
        {"NumpadEnter", Key::KeypadEnter},
        {"Escape", Key::Escape},
        {"Space", Key::Space},
        {"Enter", Key::Return},
        {"Backspace", Key::Backspace},
        {"Tab", Key::Tab},
        {"ArrowLeft", Key::LeftArrow},
        {"ArrowRight", Key::RightArrow},
        {"ArrowUp", Key::UpArrow},
        {"ArrowDown", Key::DownArrow},
    };
    for (const Named& n : kNamed) {
        if (code == n.code) {
            *out = n.key;
            return true;
        }
    }
    if (code.starts_with("Numpad")) return false;  // keypad digits are not the number row's
    const std::string_view key(e.key);
    if (key.size() != 1) return false;
    const char c = key[0];
    if (c == '+') {
        *out = Key::Plus;
    } else if (c == '-') {
        *out = Key::Minus;
    } else if (c >= '0' && c <= '9') {
        *out = static_cast<Key>(static_cast<int>(Key::Alpha0) + (c - '0'));
    } else if (c >= 'a' && c <= 'z') {
        *out = static_cast<Key>(static_cast<int>(Key::A) + (c - 'a'));
    } else if (c >= 'A' && c <= 'Z') {
        *out = static_cast<Key>(static_cast<int>(Key::A) + (c - 'A'));
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- State ----

struct Window::Impl {
    // A browser event waiting for the next frame, in CSS pixels from the canvas's top-left.
    struct Event {
        enum class Kind { Finger, Pointer, Button, Wheel, KeyEvent, Focus } kind = Kind::Pointer;
        long touch = 0;  // the browser's identifier of the finger
        TouchPhase phase = TouchPhase::Began;
        double x = 0.0, y = 0.0;
        bool down = false;
        Key key = Key::A;
    };

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    std::vector<Event> events;
    FingerNumbers fingers;
    bool mouseHeld = false;
    bool backgrounded = false;
    bool hidden = false;
    bool exposed = false;
    bool contextLost = false;
    bool contextRestored = false;
    double cssWidth = 0.0, cssHeight = 0.0;
    int width = 0, height = 0;  // the drawing buffer's pixels
    float ratio = 1.0f;         // device pixels per CSS pixel
    SafeInsets insets;          // in drawing-buffer pixels
    bool fingerScreen = false;  // a phone's or tablet's: the main pointer is a finger

    // Sizes the drawing buffer to the canvas's CSS box at the device's pixel ratio; true when
    // anything changed.
    bool FollowCanvas() {
        double w = 0.0, h = 0.0;
        if (emscripten_get_element_css_size(kCanvas, &w, &h) != EMSCRIPTEN_RESULT_SUCCESS)
            return false;
        const double dpr = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 4.0);
        const int pw = std::max(1, static_cast<int>(std::lround(w * dpr)));
        const int ph = std::max(1, static_cast<int>(std::lround(h * dpr)));
        if (pw == width && ph == height && w == cssWidth && h == cssHeight) return false;
        emscripten_set_canvas_element_size(kCanvas, pw, ph);  // which clears it
        exposed = true;
        cssWidth = w;
        cssHeight = h;
        width = pw;
        height = ph;
        ratio = static_cast<float>(dpr);
        // A notch moves with the rotation that changed the size.
        float css[4] = {};
        fingerScreen = hk_page_screen(css) != 0;
        insets = SafeInsets{css[0] * ratio, css[1] * ratio, css[2] * ratio, css[3] * ratio};
        return true;
    }

    // ---- Browser callbacks ----

    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            Event ev;
            ev.kind = Event::Kind::Finger;
            ev.x = static_cast<double>(t.targetX);
            ev.y = static_cast<double>(t.targetY);
            // The finger's number is claimed from the input system when the frame pushes it.
            ev.touch = t.identifier;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                ev.phase = TouchPhase::Began;
            } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                ev.phase = TouchPhase::Moved;
            } else {
                ev.phase =
                    type == EMSCRIPTEN_EVENT_TOUCHEND ? TouchPhase::Ended : TouchPhase::Cancelled;
            }
            w.events.push_back(ev);
        }
        // Not cancelled here, where the event's cancelable flag cannot be seen: the page keeps
        // the browser's scrolling, zooming and made-up mouse events off the canvas itself,
        // cancelling only what can be cancelled (page.js).
        return EM_FALSE;
    }

    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        Event move;
        move.kind = Event::Kind::Pointer;
        move.x = static_cast<double>(e->targetX);
        move.y = static_cast<double>(e->targetY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            w.events.push_back(move);
            return EM_FALSE;
        }
        if (e->button != 0) return EM_FALSE;
        const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
        if (down == w.mouseHeld) return EM_TRUE;
        w.mouseHeld = down;
        w.events.push_back(move);
        Event button;
        button.kind = Event::Kind::Button;
        button.down = down;
        w.events.push_back(button);
        return EM_TRUE;
    }

    static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void* self) {
        // In notches, as SDL counts them: browsers give pixels (about 100 a notch), lines (3 a
        // notch) or pages; a wheel turned away from the player scrolls up, which is +y here.
        const double perNotch = e->deltaMode == DOM_DELTA_PIXEL  ? 100.0
                                : e->deltaMode == DOM_DELTA_LINE ? 3.0
                                                                 : 1.0;
        Event ev;
        ev.kind = Event::Kind::Wheel;
        ev.x = e->deltaX / perNotch;
        ev.y = -e->deltaY / perNotch;
        static_cast<Impl*>(self)->events.push_back(ev);
        return EM_TRUE;  // the page does not scroll
    }

    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        // The browser's own shortcuts (reload, tabs, zoom) stay the browser's.
        if (e->ctrlKey || e->metaKey || e->altKey) return EM_FALSE;
        Key key;
        if (!KeyFromBrowser(*e, &key)) return EM_FALSE;
        if (!e->repeat) {
            Event ev;
            ev.kind = Event::Kind::KeyEvent;
            ev.key = key;
            ev.down = type == EMSCRIPTEN_EVENT_KEYDOWN;
            w.events.push_back(ev);
        }
        return EM_TRUE;
    }

    static EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        Event ev;
        ev.kind = Event::Kind::Focus;
        w.events.push_back(ev);
        return EM_FALSE;
    }

    static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        w.hidden = e->hidden;
        if (e->hidden) {
            w.backgrounded = true;
        } else {
            w.exposed = true;
        }
        return EM_FALSE;
    }

    static EM_BOOL OnResize(int, const EmscriptenUiEvent*, void* self) {
        static_cast<Impl*>(self)->exposed = true;  // the canvas follows at the next frame
        return EM_FALSE;
    }

    static EM_BOOL OnContextLost(int, const void*, void* self) {
        static_cast<Impl*>(self)->contextLost = true;
        return EM_TRUE;  // asks the browser to give the context back when it can
    }

    static EM_BOOL OnContextRestored(int, const void*, void* self) {
        Impl& w = *static_cast<Impl*>(self);
        w.contextLost = false;
        w.contextRestored = true;
        emscripten_webgl_make_context_current(w.context);
        return EM_TRUE;
    }
};

// ---- Opening ----

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    (void)options;  // the page decides the canvas's size; the title is the page's
    std::unique_ptr<Window> w(new Window());
    w->impl_ = std::make_unique<Impl>();
    Impl& impl = *w->impl_;

    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;  // WebGL 2 is OpenGL ES 3.0
    attributes.minorVersion = 0;
    // The renderer draws into its own target and copies it here, so the page's buffer needs no
    // depth, alpha or multisampling (a multisampled one could not take the copy).
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    impl.context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (impl.context <= 0) {
        if (error) *error = "this browser offers no WebGL 2 context";
        return nullptr;
    }
    emscripten_webgl_make_context_current(impl.context);
    impl.FollowCanvas();

    void* self = &impl;
    emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
    emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
    emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, Impl::OnTouch);
    emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, Impl::OnMouse);
    emscripten_set_mouseup_callback(kCanvas, self, EM_TRUE, Impl::OnMouse);
    emscripten_set_mousemove_callback(kCanvas, self, EM_TRUE, Impl::OnMouse);
    emscripten_set_wheel_callback(kCanvas, self, EM_TRUE, Impl::OnWheel);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Impl::OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Impl::OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, Impl::OnBlur);
    emscripten_set_visibilitychange_callback(self, EM_TRUE, Impl::OnVisibility);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, Impl::OnResize);
    emscripten_set_webglcontextlost_callback(kCanvas, self, EM_TRUE, Impl::OnContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, self, EM_TRUE, Impl::OnContextRestored);
    return w;
}

Window::~Window() {
    if (!impl_) return;
    emscripten_html5_remove_all_event_listeners();
    if (impl_->context > 0) emscripten_webgl_destroy_context(impl_->context);
}

// ---- Size ----

glm::ivec2 Window::drawableSize() const {
    return {impl_->width, impl_->height};
}

float Window::pixelRatio() const {
    return impl_->ratio;
}

Screen Window::screen() const {
    Screen s;
    s.width = impl_->width;
    s.height = impl_->height;
    s.dpiScale = std::clamp(impl_->ratio, 1.0f, 4.0f);
    s.safeInsets = impl_->insets;
    // Browsers keep a CSS pixel near 1/96 inch on a desk but near 1/160 inch (Android's dp,
    // iOS's point) on a phone held closer; no browser tells the glass's true density.
    if (impl_->fingerScreen) s.dpi = kPhoneCssPixelsPerInch * impl_->ratio;
    return s;
}

// ---- Events ----

bool Window::PumpEvents(Input& input, InputRecorder*, uint64_t) {  // no --record in a page
    Impl& w = *impl_;
    w.FollowCanvas();
    const double sx = w.cssWidth > 0.0 ? static_cast<double>(w.width) / w.cssWidth : 1.0;
    const double sy = w.cssHeight > 0.0 ? static_cast<double>(w.height) / w.cssHeight : 1.0;
    auto toPixels = [&](double x, double y) {
        return glm::vec2(static_cast<float>(x * sx), static_cast<float>((w.cssHeight - y) * sy));
    };
    using Kind = Impl::Event::Kind;
    for (const Impl::Event& e : w.events) {
        switch (e.kind) {
            case Kind::Finger: {
                const int n = e.phase == TouchPhase::Began ? w.fingers.Add(e.touch, input)
                                                           : w.fingers.Find(e.touch);
                if (n < 0) break;  // a second touch-down, or a finger this game never saw
                input.PushTouch(n, e.phase, toPixels(e.x, e.y));
                if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled)
                    w.fingers.Forget(e.touch, input);
                break;
            }
            case Kind::Pointer:
                input.PushPointerMoved(toPixels(e.x, e.y));
                break;
            case Kind::Button:
                input.PushMouseButton(e.down);
                break;
            case Kind::Wheel:
                input.PushWheel(glm::vec2(static_cast<float>(e.x), static_cast<float>(e.y)));
                break;
            case Kind::KeyEvent:
                input.PushKey(e.key, e.down);
                break;
            case Kind::Focus:
                // Fingers and a button lifted elsewhere would never end: end them now.
                for (const auto& [browser, n] : w.fingers.down())
                    input.PushTouch(n, TouchPhase::Cancelled, {0, 0});
                w.fingers.Clear(input);
                if (w.mouseHeld) {
                    input.PushMouseButton(false);
                    w.mouseHeld = false;
                }
                break;
        }
    }
    w.events.clear();
    return true;  // a page is closed by leaving it; the game is simply not called again
}

bool Window::WaitForEvents(double) {
    // The page's animation frames drive the loop: it cannot wait, only look.
    const Impl& w = *impl_;
    return !w.events.empty() || w.backgrounded || w.exposed || w.contextRestored;
}

bool Window::PacedByDisplay() {
    return true;
}

bool Window::TakeBackgrounded() {
    return std::exchange(impl_->backgrounded, false);
}

void Window::OfferBack(int steps) {
    hk_page_offer_back(steps);
}

int Window::TakeBackPresses() {
    return hk_page_take_back_presses();
}

bool Window::visible() const {
    return !impl_->hidden;
}

bool Window::TakeExposed() {
    return std::exchange(impl_->exposed, false);
}

bool Window::contextLost() const {
    return impl_->contextLost;
}

bool Window::TakeContextRestored() {
    return std::exchange(impl_->contextRestored, false);
}

bool Window::SimulateContextLoss() {
    return false;  // a page loses it through WEBGL_lose_context
}

bool Window::SimulateContextRestore(std::string* error) {
    if (error) *error = "a page's context comes back through WEBGL_lose_context";
    return false;
}

void Window::ForgetFingers(Input& theirs) {
    impl_->fingers.Clear(theirs);
}

void Window::Present() {
    // The browser shows the canvas when the animation frame returns.
}

bool Window::DisplayAvailable() {
    return true;  // the page is the display
}

bool Window::HeadlessFallback() {
    return false;  // without its canvas the page has nothing to show
}

bool Window::ErrorChecksStall() {
    return true;  // WebGL's getError waits for the GPU process to finish the frame
}

}  // namespace hk
