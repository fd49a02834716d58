#pragma once
// Input: a host (the window, or the headless script runner) pushes raw events; each frame's
// BeginFrame turns the queued events into the state the game reads for that frame.
//
// Every frame sees each transition: a frame consumes queued events in order and leaves the rest
// for the next frame as soon as consuming more would hide one of them:
//   - primary button: pointer moves before the first press or release apply; a press may be
//     followed by its release in the same frame (a quick tap: went down and went up both true,
//     held false); any other event after a press or release waits for the next frame, so the
//     press frame reports the pointer where the press happened and the release frame where the
//     release happened;
//   - a finger: moves merge into one Moved; any other phase waits for the next frame, so a
//     finger is Began for one frame, then Moved/Stationary, then Ended or Cancelled for one frame;
//   - a key: a press may be followed by its release in the same frame; after a release the key's
//     later events wait.
// Events of different sources never hold each other up, except that the primary finger also
// counts as the primary button (see below).
//
// A single finger drives the primary button and the pointer: the finger that touches down while
// no other finger is down is the primary finger; its Began presses the button, its moves move the
// pointer, its Ended or Cancelled releases the button. A finger that touches down while others
// are down never drives the button.
//
// A scene kept while another runs (Scene::Suspend) lets go of its input: the events still
// waiting are dropped, and whatever is held then (fingers, the button, keys) is let go in its first
// frame back, a finger Cancelled where it last was, so nothing stays held that was lifted
// meanwhile in the other scene. Finger numbers stay claimed by their sources until they give
// them back.

#include <cstdint>
#include <deque>
#include <glm/glm.hpp>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"

namespace hk {

/// Pixels along each edge of the screen that the device covers or claims (a notch, rounded
/// corners, a status bar, a gesture strip): controls belong inside them.
struct SafeInsets {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

/// The screen the scene is shown on: pixels, device pixels per layout pixel, its safe area, and
/// its physical density when the device reports one.
struct Screen {
    Screen() = default;
    Screen(int w, int h, float scale = 1.0f, SafeInsets insets = {})
        : width(w), height(h), dpiScale(scale), safeInsets(insets) {}
    int width = 1920;
    int height = 1080;
    float dpiScale = 1.0f;
    SafeInsets safeInsets;
    float dpi = 0.0f;  // pixels per inch of the glass; 0 when the device does not say
};

/// Layout points per inch when a screen's own density is unknown (a desktop monitor's).
inline constexpr float kPointsPerInch = 96.0f;

/// Screen pixels per millimetre: from the screen's dpi, else from its dpiScale at 96 points an
/// inch.
float PixelsPerMillimetre(const Screen& screen);

/// The density that gestures are measured at: one density-independent pixel (dp, as Android has
/// it; a phone browser's CSS pixel) is 1/160 inch, so a drag of so many dp is as long on every
/// screen, and a figure for pixels written at this density holds everywhere.
inline constexpr float kReferenceDpi = 160.0f;

/// Density-independent pixels per screen pixel: 160 / dpi, or 1 / dpiScale on a screen whose
/// density is not known (one layout point a dp). Exactly 1 at 160 dpi and on a plain screen.
float DpPerPixel(const Screen& screen);

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

/// One finger on the screen as seen in this frame.
struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    glm::vec2 position{0.0f};       // pixels from the bottom-left
    glm::vec2 deltaPosition{0.0f};  // movement since the previous frame
    bool primary = false;           // this finger drives the primary button and the pointer
};

// X-macro of the keys the game and the script format know, by name. Its parameter is not
// called X: the key X would then name the macro instead.
// clang-format off
#define HK_KEYS(KEY)                                                                              \
    KEY(KeypadPlus) KEY(KeypadMinus) KEY(KeypadEnter) KEY(Escape) KEY(Space) KEY(Return)          \
    KEY(Backspace) KEY(Tab) KEY(LeftArrow) KEY(RightArrow) KEY(UpArrow) KEY(DownArrow) KEY(Plus)  \
    KEY(Minus) KEY(Alpha0) KEY(Alpha1) KEY(Alpha2) KEY(Alpha3) KEY(Alpha4) KEY(Alpha5)            \
    KEY(Alpha6) KEY(Alpha7) KEY(Alpha8) KEY(Alpha9) KEY(A) KEY(B) KEY(C) KEY(D) KEY(E) KEY(F)     \
    KEY(G) KEY(H) KEY(I) KEY(J) KEY(K) KEY(L) KEY(M) KEY(N) KEY(O) KEY(P) KEY(Q) KEY(R) KEY(S)    \
    KEY(T) KEY(U) KEY(V) KEY(W) KEY(X) KEY(Y) KEY(Z)
// clang-format on

enum class Key : uint8_t {
#define HK_KEY_ENUM(name) name,
    HK_KEYS(HK_KEY_ENUM)
#undef HK_KEY_ENUM
        Count
};

/// The key's name as written in scripts ("KeypadPlus").
std::string_view KeyName(Key key);
/// The key of a name; false when no key has that name.
bool KeyFromName(std::string_view name, Key* out);

class Input : public SceneSystem {
public:
    // ---- Host side ----
    /// The primary (left) mouse button went down or up.
    void PushMouseButton(bool down);
    /// The mouse pointer moved to `px` (pixels from the bottom-left).
    void PushPointerMoved(glm::vec2 px);
    /// A finger event; phase is Began, Moved, Ended or Cancelled (Stationary is derived).
    void PushTouch(int fingerId, TouchPhase phase, glm::vec2 px);
    /// A key went down or up.
    void PushKey(Key key, bool down);
    /// A finger number that no other source (the device, a script, a bot) holds: the lowest
    /// free one. Hold it from the finger's touch-down until its lift has been pushed.
    int ClaimFinger();
    /// Gives a claimed number back; it can be claimed again from the next frame on, so a lift and
    /// the next touch-down of that number never share a frame.
    void ReleaseFinger(int fingerId);
    /// The mouse wheel turned by `notches`: y above 0 away from the player (scrolling up), x above
    /// 0 to the right. A frame adds up every turn that reached it.
    void PushWheel(glm::vec2 notches);
    /// Events pushed after this wait at least until the next frame (a scripted press and release
    /// in two frames, as a finger does it).
    void PushFrameBreak();
    /// Sets the screen size; the overlay root and the camera's aspect follow it.
    void SetScreen(Screen screen);
    const Screen& screen() const { return screen_; }
    /// Number of events still waiting for a frame.
    int pendingEventCount() const { return static_cast<int>(queue_.size()); }
    /// Nothing came in this frame and nothing is held: no event read or waiting, no finger on
    /// the screen, no button or key down. (A host may then let the picture stand.)
    bool quiet() const { return quiet_; }

    // ---- Game side: this frame's state ----
    /// Button 0 (primary) went down in this frame. Other buttons are never down.
    bool GetMouseButtonDown(int button) const { return button == 0 && buttonDown_; }
    /// Button 0 is held at the end of this frame's events.
    bool GetMouseButton(int button) const { return button == 0 && buttonHeld_; }
    /// Button 0 went up in this frame.
    bool GetMouseButtonUp(int button) const { return button == 0 && buttonUp_; }
    /// The pointer in pixels from the bottom-left.
    glm::vec2 mousePosition() const { return pointer_; }
    /// Wheel notches turned in this frame (see PushWheel); zero when it did not turn.
    glm::vec2 mouseScrollDelta() const { return scroll_; }
    /// Fingers on the screen this frame (those that ended this frame included).
    int touchCount() const { return static_cast<int>(touches_.size()); }
    /// Touch i in the order the fingers touched down; i must be below touchCount().
    Touch GetTouch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    /// The key is held.
    bool GetKey(Key key) const { return keys_[Index(key)].held; }
    /// The key went down in this frame.
    bool GetKeyDown(Key key) const { return keys_[Index(key)].down; }
    /// The key went up in this frame.
    bool GetKeyUp(Key key) const { return keys_[Index(key)].up; }

    /// Reads this frame's events (once per frame; the overlay calls it too so that it never sees
    /// the previous frame's state).
    void Refresh();
    void BeginFrame() override { Refresh(); }
    void OnSuspend() override;

private:
    enum class EventKind : uint8_t { Button, Pointer, Finger, KeyEvent, Wheel, Break };
    struct Event {
        EventKind kind = EventKind::Break;
        bool down = false;
        int fingerId = 0;
        TouchPhase phase = TouchPhase::Began;
        Key key = Key::KeypadPlus;
        glm::vec2 position{0.0f};
    };
    struct KeyState {
        bool held = false, down = false, up = false;
    };
    struct Finger {
        Touch touch;
        bool eventThisFrame = false;
        glm::vec2 frameStart{0.0f};
    };
    // What the button source has seen this frame, for the deferral rule.
    enum class ButtonStage : uint8_t { Idle, Pressed, Released };

    static int Index(Key key) { return static_cast<int>(key); }
    bool ButtonAccepts(const Event& e) const;
    void ApplyButton(bool down);
    bool FingerAccepts(const Event& e) const;
    void ApplyFinger(const Event& e);
    int FingersDown() const;

    Screen screen_;
    std::deque<Event> queue_;
    uint64_t refreshedFrame_ = ~uint64_t{0};

    bool buttonDown_ = false, buttonHeld_ = false, buttonUp_ = false;
    bool mouseHeld_ = false;  // the real mouse's button, apart from the primary finger
    ButtonStage buttonStage_ = ButtonStage::Idle;
    glm::vec2 pointer_{0.0f};
    glm::vec2 scroll_{0.0f};

    std::vector<Finger> fingers_;  // in touch-down order
    std::vector<Touch> touches_;
    int primaryFinger_ = -1;
    bool hasPrimaryFinger_ = false;

    std::vector<bool> claimed_;   // finger numbers held by a source
    std::vector<int> releasing_;  // given back this frame, free from the next
    KeyState keys_[static_cast<int>(Key::Count)];
    bool keyReleased_[static_cast<int>(Key::Count)] = {};
    bool quiet_ = true;
};

/// The scene's screen (through its input system).
inline const Screen& ScreenOf(Scene& scene) {
    return scene.Get<Input>().screen();
}

}  // namespace hk
