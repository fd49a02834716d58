/*
 * Host events go into one queue, and once per frame Refresh replays it into the state the game
 * polls: button edges, pointer, wheel, keys and touches. The Push functions do no more than
 * validate and append, so what a host pushes shows only at the next Refresh. Refresh clears the
 * previous frame's edges first, then consumes events in order and moves those that must wait into
 * a new queue for the next frame. The accept functions decide whether an event fits this frame,
 * and the apply functions change state. The mouse and the primary finger share one button, so the
 * two are deferred together.
 */
#include "platform/ui/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/core/log.h"

namespace hk {

// ---- Key names ----

namespace {

// Built from the same key list as the enum, in the same order, so a key's numeric value is its
// index here. KeyFromName relies on this when it casts an index back to a Key.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
#define HK_KEY_NAME(name) #name,
    HK_KEYS(HK_KEY_NAME)
#undef HK_KEY_NAME
};

}  // namespace

// A value past the table, Key::Count included, gives "?" instead of reading outside the array.
std::string_view KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < kKeyNames.size() ? kKeyNames[i] : std::string_view("?");
}

// A linear, case-sensitive search. When no name matches, *out is left as it was, so read it only
// after a true result.
bool KeyFromName(std::string_view name, Key* out) {
    for (size_t i = 0; i < kKeyNames.size(); ++i) {
        if (kKeyNames[i] == name) {
            *out = static_cast<Key>(i);
            return true;
        }
    }
    return false;
}

// ---- Host side ----

void Input::PushMouseButton(bool down) {
    Event e;
    e.kind = EventKind::Button;
    e.down = down;
    queue_.push_back(e);
}

void Input::PushPointerMoved(glm::vec2 px) {
    // A NaN let through here would spread into every hit test and delta worked out from the
    // pointer.
    if (!std::isfinite(px.x) || !std::isfinite(px.y)) {
        LogError("input: a pointer position must be finite; ignored");
        return;
    }
    Event e;
    e.kind = EventKind::Pointer;
    e.position = px;
    queue_.push_back(e);
}

void Input::PushTouch(int fingerId, TouchPhase phase, glm::vec2 px) {
    if (phase == TouchPhase::Stationary) {
        LogError("input: a touch event cannot be Stationary (it is derived); ignored");
        return;
    }
    if (!std::isfinite(px.x) || !std::isfinite(px.y)) {
        LogError("input: finger " + std::to_string(fingerId) +
                 " at a position that is not finite; ignored");
        return;
    }
    Event e;
    e.kind = EventKind::Finger;
    e.fingerId = fingerId;
    e.phase = phase;
    e.position = px;
    queue_.push_back(e);
}

void Input::PushKey(Key key, bool down) {
    // Refresh uses the key as an index into arrays of Key::Count entries, so the range must be
    // checked before queuing.
    if (key >= Key::Count) {
        LogError("input: key code out of range; ignored");
        return;
    }
    Event e;
    e.kind = EventKind::KeyEvent;
    e.key = key;
    e.down = down;
    queue_.push_back(e);
}

// Takes the first free slot, or grows the list by one when none is free. With 0 and 2 held it
// returns 1; with 0, 1 and 2 held it returns 3.
int Input::ClaimFinger() {
    auto it = std::find(claimed_.begin(), claimed_.end(), false);
    if (it == claimed_.end()) it = claimed_.insert(claimed_.end(), false);
    *it = true;
    return static_cast<int>(it - claimed_.begin());
}

void Input::ReleaseFinger(int fingerId) {
    if (fingerId < 0 || static_cast<size_t>(fingerId) >= claimed_.size() ||
        !claimed_[static_cast<size_t>(fingerId)]) {
        LogError("input: finger " + std::to_string(fingerId) +
                 " given back without being claimed; ignored");
        return;
    }
    // The number stays marked as claimed until the next Refresh that does its work, so ClaimFinger
    // cannot hand it out before then.
    releasing_.push_back(fingerId);
}

void Input::PushWheel(glm::vec2 notches) {
    if (!std::isfinite(notches.x) || !std::isfinite(notches.y)) {
        LogError("input: a wheel turn must be finite; ignored");
        return;
    }
    Event e;
    e.kind = EventKind::Wheel;
    e.position = notches;
    queue_.push_back(e);
}

void Input::PushFrameBreak() {
    // A default Event has kind Break, which is all a frame break needs.
    queue_.push_back(Event{});
}

void Input::SetScreen(Screen screen) {
    if (screen.width < 1 || screen.height < 1) {
        LogError("input: screen size must be at least 1x1 pixels; kept " +
                 std::to_string(screen_.width) + "x" + std::to_string(screen_.height));
        return;
    }
    // Written as a negated comparison so that NaN, which fails every comparison, also falls back
    // to the default.
    if (!(screen.dpiScale > 0.0f)) screen.dpiScale = 1.0f;
    if (!(screen.dpi > 0.0f) || !std::isfinite(screen.dpi)) screen.dpi = 0.0f;
    // Insets that would leave less than half the screen are a device's mistake: scaled down.
    SafeInsets& in = screen.safeInsets;
    for (float* edge : {&in.left, &in.bottom, &in.right, &in.top}) {
        if (!(*edge > 0.0f) || !std::isfinite(*edge)) *edge = 0.0f;
    }
    // Shrinks a pair of opposite insets by one factor, keeping their ratio. On a side of 1000
    // pixels, insets of 400 and 400 make 800, over the limit of 500, so k is 0.625 and both become
    // 250.
    auto fit = [](float& a, float& b, float side) {
        if (a + b > 0.5f * side) {
            const float k = 0.5f * side / (a + b);
            a *= k;
            b *= k;
        }
    };
    fit(in.left, in.right, static_cast<float>(screen.width));
    fit(in.bottom, in.top, static_cast<float>(screen.height));
    screen_ = screen;
}

float PixelsPerMillimetre(const Screen& screen) {
    // An inch is 25.4 mm. Without a reported density, a dpiScale of 1 gives 96 / 25.4, about 3.8
    // pixels per millimetre.
    const float perInch = screen.dpi > 0.0f ? screen.dpi : kPointsPerInch * screen.dpiScale;
    return perInch / 25.4f;
}

float DpPerPixel(const Screen& screen) {
    // At 320 dpi this is 0.5: two screen pixels make one dp.
    if (screen.dpi > 0.0f) return kReferenceDpi / screen.dpi;
    return screen.dpiScale > 0.0f ? 1.0f / screen.dpiScale : 1.0f;
}

Touch Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) {
        LogError("input: GetTouch(" + std::to_string(index) + ") with " +
                 std::to_string(touchCount()) + " touches; check touchCount() first");
        return Touch{};
    }
    return touches_[index];
}

void Input::OnSuspend() {
    // Cleared before the releases are pushed, or they would be thrown away too. State is not
    // changed here: the releases wait in the queue, so the game sees ordinary up edges at the next
    // Refresh.
    queue_.clear();
    for (const Finger& f : fingers_) {
        if (f.touch.phase != TouchPhase::Ended && f.touch.phase != TouchPhase::Cancelled)
            PushTouch(f.touch.fingerId, TouchPhase::Cancelled, f.touch.position);
    }
    // Covers the mouse's own hold only. A button held by the primary finger is let go by that
    // finger's Cancelled, pushed above.
    if (mouseHeld_) PushMouseButton(false);
    for (int k = 0; k < static_cast<int>(Key::Count); ++k) {
        if (keys_[k].held) PushKey(static_cast<Key>(k), false);
    }
}

// ---- Frame ----

bool Input::ButtonAccepts(const Event& e) const {
    // Judges by what the button has already done this frame. Pointer moves go through Refresh's
    // own Idle test, so a move after a press waits and the press keeps its position.
    switch (buttonStage_) {
        case ButtonStage::Idle:
            return true;
        case ButtonStage::Pressed:
            // Only the release of a quick tap may share the press's frame.
            return e.kind == EventKind::Button && !e.down;
        case ButtonStage::Released:
            return false;
    }
    return false;
}

void Input::ApplyButton(bool down) {
    if (down) {
        // Returning before the stage changes means a redundant press gives no second down edge and
        // does not make later events wait.
        if (buttonHeld_) return;  // a second source pressing an already held button
        buttonHeld_ = true;
        buttonDown_ = true;
        buttonStage_ = ButtonStage::Pressed;
    } else {
        if (!buttonHeld_) return;
        buttonHeld_ = false;
        buttonUp_ = true;
        buttonStage_ = ButtonStage::Released;
    }
}

// A finger not in the list is accepted, so that a touch-down can add it. For Moved, Moved, Ended
// in one batch, the two moves merge and Ended waits for the next frame.
bool Input::FingerAccepts(const Event& e) const {
    for (const Finger& f : fingers_) {
        if (f.touch.fingerId != e.fingerId) continue;
        if (!f.eventThisFrame) return true;
        // One phase per frame; moves merge into the frame's Moved.
        return f.touch.phase == TouchPhase::Moved && e.phase == TouchPhase::Moved;
    }
    return true;
}

int Input::FingersDown() const {
    int n = 0;
    for (const Finger& f : fingers_) {
        // Adds the comparison as 0 or 1. Fingers that ended this frame are still in the list but
        // do not count as down.
        n += f.touch.phase != TouchPhase::Ended && f.touch.phase != TouchPhase::Cancelled;
    }
    return n;
}

void Input::ApplyFinger(const Event& e) {
    auto it = std::find_if(fingers_.begin(), fingers_.end(),
                           [&](const Finger& f) { return f.touch.fingerId == e.fingerId; });
    if (e.phase == TouchPhase::Began) {
        if (it != fingers_.end()) {
            LogError("input: finger " + std::to_string(e.fingerId) +
                     " touched down twice without lifting; the second touch-down is ignored");
            return;
        }
        Finger f;
        f.touch.fingerId = e.fingerId;
        f.touch.phase = TouchPhase::Began;
        f.touch.position = e.position;
        f.frameStart = e.position;
        f.eventThisFrame = true;
        // Counted before the new finger joins the list, otherwise it would count itself and could
        // never become primary.
        const bool othersDown = FingersDown() > 0;
        fingers_.push_back(f);
        if (!othersDown && !hasPrimaryFinger_) {
            hasPrimaryFinger_ = true;
            primaryFinger_ = e.fingerId;
            fingers_.back().touch.primary = true;
            pointer_ = e.position;
            ApplyButton(true);
        }
        return;
    }
    if (it == fingers_.end()) {
        LogError("input: finger " + std::to_string(e.fingerId) +
                 " moved or lifted without touching down; ignored");
        return;
    }
    // deltaPosition is not touched here; Refresh works it out once all of the frame's moves are
    // in.
    it->touch.position = e.position;
    it->touch.phase = e.phase;
    it->eventThisFrame = true;
    const bool primary = hasPrimaryFinger_ && primaryFinger_ == e.fingerId;
    if (!primary) return;
    pointer_ = e.position;
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
        hasPrimaryFinger_ = false;
        // With the mouse button also held, the shared button stays down; the mouse's later release
        // lets it go.
        if (!mouseHeld_) ApplyButton(false);
    }
}

void Input::Refresh() {
    const uint64_t frame = scene().clock().frameCount;
    // Makes repeated calls in one frame harmless. The starting value is the largest uint64_t, so
    // frame 0 is not mistaken for one already read.
    if (frame == refreshedFrame_) return;
    refreshedFrame_ = frame;
    for (int f : releasing_) claimed_[static_cast<size_t>(f)] = false;
    releasing_.clear();

    // Last frame's ended fingers leave; the rest start the frame stationary.
    std::erase_if(fingers_, [](const Finger& f) {
        // An ended finger stays listed for one whole frame so the game can see its last phase, and
        // is dropped only now.
        return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Cancelled;
    });
    for (Finger& f : fingers_) {
        f.eventThisFrame = false;
        // The base for this frame's deltaPosition, taken before any new move is applied.
        f.frameStart = f.touch.position;
        f.touch.phase = TouchPhase::Stationary;
    }
    buttonDown_ = buttonUp_ = false;
    buttonStage_ = ButtonStage::Idle;
    scroll_ = glm::vec2(0.0f);
    for (KeyState& k : keys_) k.down = k.up = false;
    std::fill(std::begin(keyReleased_), std::end(keyReleased_), false);

    // Consume what this frame can show; a source stays blocked for the rest of the frame once
    // one of its events had to wait, so its events keep their order.
    std::deque<Event> later;
    bool blockedPointer = false;  // button and pointer (and the primary finger with them)
    std::vector<int> blockedFingers;
    bool blockedKeys[static_cast<int>(Key::Count)] = {};
    bool pastBreak = false;
    for (const Event& e : queue_) {
        if (pastBreak) {
            // After a break everything waits, wheel turns included, and later breaks are carried
            // over to split later frames.
            later.push_back(e);
            continue;
        }
        switch (e.kind) {
            case EventKind::Break:
                pastBreak = true;
                break;
            case EventKind::Wheel:
                // Turns hold nothing up and nothing holds them: they add up.
                scroll_ += e.position;
                break;
            case EventKind::Button:
            case EventKind::Pointer: {
                const bool accept = !blockedPointer && (e.kind == EventKind::Button
                                                            ? ButtonAccepts(e)
                                                            : buttonStage_ == ButtonStage::Idle);
                if (!accept) {
                    // One deferred event holds back all later mouse events this frame, so a
                    // release cannot overtake the press it belongs to.
                    blockedPointer = true;
                    later.push_back(e);
                    break;
                }
                if (e.kind == EventKind::Pointer) {
                    pointer_ = e.position;
                } else {
                    mouseHeld_ = e.down;
                    // A mouse release while a primary finger is down clears only mouseHeld_; the
                    // finger still holds the button.
                    if (e.down || !hasPrimaryFinger_) ApplyButton(e.down);
                }
                break;
            }
            case EventKind::Finger: {
                const bool primary = hasPrimaryFinger_ && primaryFinger_ == e.fingerId;
                // Predicts the choice ApplyFinger will make, because a touch-down that would press
                // the button must first pass the button's rules.
                const bool mayBecomePrimary =
                    e.phase == TouchPhase::Began && FingersDown() == 0 && !hasPrimaryFinger_;
                bool accept = std::find(blockedFingers.begin(), blockedFingers.end(), e.fingerId) ==
                                  blockedFingers.end() &&
                              FingerAccepts(e);
                // The finger's event is recast as the mouse event it stands for: a move as a
                // pointer move, any other phase as a press or release. If the mouse was clicked
                // earlier in this frame, a first touch-down therefore waits for the next one.
                if (accept && (primary || mayBecomePrimary)) {
                    Event asButton;
                    asButton.kind =
                        e.phase == TouchPhase::Moved ? EventKind::Pointer : EventKind::Button;
                    asButton.down = e.phase == TouchPhase::Began;
                    accept = !blockedPointer && (asButton.kind == EventKind::Button
                                                     ? ButtonAccepts(asButton)
                                                     : buttonStage_ == ButtonStage::Idle);
                    if (!accept) blockedPointer = true;
                }
                if (!accept) {
                    // The finger's own later events must now wait too, or its lift could be
                    // applied before its touch-down.
                    blockedFingers.push_back(e.fingerId);
                    later.push_back(e);
                    break;
                }
                ApplyFinger(e);
                break;
            }
            case EventKind::KeyEvent: {
                // Press, release, press, release queued together take two frames: the first pair
                // is read now, and the second press blocks the key until the next frame.
                const int k = Index(e.key);
                KeyState& s = keys_[k];
                // A press may share its frame with its release; nothing may follow a release.
                const bool accept = !blockedKeys[k] && !keyReleased_[k];
                if (!accept) {
                    blockedKeys[k] = true;
                    later.push_back(e);
                    break;
                }
                // A repeated press of a held key, or a release of one not held, is consumed
                // without an edge.
                if (e.down && !s.held) {
                    s.held = true;
                    s.down = true;
                } else if (!e.down && s.held) {
                    s.held = false;
                    s.up = true;
                    keyReleased_[k] = true;
                }
                break;
            }
        }
    }
    // Compared before the queue is replaced. Equal sizes mean every event was deferred; a consumed
    // break counts as read.
    const bool read = later.size() != queue_.size();
    queue_ = std::move(later);
    quiet_ = !read && queue_.empty() && fingers_.empty() && !buttonHeld_ && !mouseHeld_ &&
             std::none_of(std::begin(keys_), std::end(keys_),
                          [](const KeyState& k) { return k.held || k.up; });

    // Rebuilt each frame from the finger list, so a reference from touches() shows new contents
    // after the next Refresh.
    touches_.clear();
    for (Finger& f : fingers_) {
        // Covers all merged moves: a finger starting the frame at x 100 and moved to 110, then
        // 125, reports 25.
        f.touch.deltaPosition =
            f.touch.phase == TouchPhase::Began ? glm::vec2(0.0f) : f.touch.position - f.frameStart;
        touches_.push_back(f.touch);
    }
}

}  // namespace hk
