#pragma once
// Scripted input for headless runs: a JSON timeline of taps, drags, pinches, key holds and
// overlay button presses, expanded frame by frame into the raw finger and key events a player's
// device would produce. The format is described in the README ("Scripted input").

#include <cstdint>
#include <filesystem>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

namespace hk {

/// A screen point as written in a script: pixels from the bottom-left, or fractions of the screen.
struct ScriptPoint {
    glm::vec2 value{0.0f};
    bool normalized = false;

    /// The point in pixels on a screen of this size.
    glm::vec2 ToPixels(glm::vec2 screenSize) const {
        return normalized ? value * screenSize : value;
    }
};

// Tap to Press are gestures as a person writes them; Touch and Mouse are one device event each,
// as a recording writes them.
enum class ScriptEventKind { Tap, Drag, Pinch, Key, Press, Touch, Mouse };

/// A recorded finger event's phase.
enum class ScriptPhase { Began, Moved, Ended, Cancelled };

/// One event of a script, as parsed; only the fields of its kind are meaningful.
struct ScriptEvent {
    ScriptEventKind kind = ScriptEventKind::Tap;
    std::optional<double> at;       // seconds of real run time
    std::optional<uint64_t> frame;  // the frame whose frameCount this is (the first frame is 1)
    ScriptPoint from;               // tap: the point; drag: the start; pinch: the centre
    ScriptPoint to;                 // drag: the end
    double duration = 0.0;          // seconds held (tap, key) or taken (drag, pinch)
    float startDistance = 0.0f;     // pinch: pixels between the two fingers at the start
    float endDistance = 0.0f;       // pinch: ... and at the end
    std::string name;               // key: the key's name; press: the button node's name
    std::optional<bool> down;       // key: went down or up (instead of a duration); mouse: button
    bool moved = false;             // mouse: the pointer moved (to `from`)
    bool wheel = false;             // mouse: the wheel turned (by `from`, in notches)
    int finger = 0;                 // touch: the finger's number
    ScriptPhase phase = ScriptPhase::Began;  // touch
    int index = 0;                           // position in the file's event list, for messages
};

struct Script {
    std::vector<ScriptEvent> events;
};

/// Points beyond this many pixels from the screen's corner (either way) lie far off any screen;
/// a script's points, and recorded ones, keep within it.
inline constexpr double kMaxScriptPixels = 1e6;

/// A point pulled within kMaxScriptPixels on both axes: where a gesture of a script touches the
/// game (a point in fractions of a screen may lie further off) and what a recording writes, so
/// that a recording always replays.
glm::vec2 WithinScriptBounds(glm::vec2 px);

/// The largest script file read: far above any real one, small enough to hold in memory.
inline constexpr uint64_t kMaxScriptBytes = uint64_t{64} << 20;

/// A parsed script, or the one-line reason it could not be read.
struct ScriptParse {
    std::optional<Script> script;
    std::string error;
    bool ok() const { return script.has_value(); }
};

/// Parses a script's JSON text; `source` names it in error messages (usually the file name).
ScriptParse ParseScript(std::string_view text, std::string_view source = "script");

/// Reads and parses a script file: a regular file of at most kMaxScriptBytes.
ScriptParse LoadScript(const std::filesystem::path& file);

/// A raw device event, in the order the device would report it within one frame.
struct RawInputEvent {
    enum class Kind {
        FingerDown,
        FingerMove,
        FingerUp,
        FingerCancel,
        KeyDown,
        KeyUp,
        Press,
        PointerMove,
        ButtonDown,
        ButtonUp,
        Wheel
    };
    Kind kind = Kind::FingerDown;
    int finger = 0;            // finger events: the finger's id (a recorded finger f is -1 - f)
    glm::vec2 position{0.0f};  // finger and pointer events: pixels from the bottom-left; wheel:
                               // notches
    std::string name;          // key events: the key's name; press: the button node's name
    int scriptIndex = 0;       // the script event it came from, for messages
    bool operator==(const RawInputEvent&) const = default;
};

/// Plays a script back frame by frame, walking its events once in the order they fall due.
/// Fingers get the lowest free ids, so a lone tap or drag is finger 0, which also drives the
/// primary button and pointer.
class ScriptTimeline {
public:
    ScriptTimeline() = default;
    ScriptTimeline(Script script, glm::vec2 screenSize);

    /// The raw events of the frame with this frameCount, which ends `realTime` seconds after the
    /// run began. Call once per frame, in order.
    std::vector<RawInputEvent> EventsForFrame(uint64_t frameCount, double realTime);

    /// True when every event has started and ended.
    bool finished() const;

private:
    struct Active {
        size_t event = 0;  // index into the script's events
        double startTime = 0.0;
        int fingers[2] = {-1, -1};
        bool ending = false;  // the final position was reached; fingers lift next frame
    };
    void Start(const ScriptEvent& e, double realTime, std::vector<RawInputEvent>& out);
    bool Continue(Active& a, double realTime, std::vector<RawInputEvent>& out);
    int TakeFinger();

    Script script_;
    glm::vec2 screen_{0.0f};
    // The events with a frame, by frame, and those with a time, by time (each in script order
    // among equals), and how far each list has been started.
    std::vector<uint32_t> byFrame_, byTime_;
    size_t nextByFrame_ = 0, nextByTime_ = 0;
    std::vector<uint32_t> dueNow_;
    std::vector<Active> active_;
    // Fingers freed below nextFinger_, lowest first; every number from nextFinger_ up is free.
    std::priority_queue<int, std::vector<int>, std::greater<int>> freeFingers_;
    int nextFinger_ = 0;
    std::vector<int> fingersToFree_;
};

}  // namespace hk
