// The input recorder: what it writes reads back as a script that plays the same device events in
// the same frames, numbers exact to the last bit.

#include "platform/host/input_recorder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/host/script.h"

namespace hk {
namespace {

using Kind = RawInputEvent::Kind;

TEST(InputRecorder, ItsScriptPlaysTheSameEventsInTheSameFrames) {
    InputRecorder rec;
    const glm::vec2 odd(0.1f, 1.0f / 3.0f);  // floats whose decimal forms are long
    // The first argument is the run frame. Events are recorded in frame order, and several in one
    // frame must play back in the order they were recorded.
    rec.Touch(1, 0, TouchPhase::Began, {10.5f, 20});
    rec.Touch(1, 3, TouchPhase::Began, odd);
    rec.Mouse(2, {-4, 2000});  // a pointer dragged out of the window
    rec.Button(2, true);
    rec.Touch(2, 0, TouchPhase::Moved, {11, 21});
    rec.KeyEvent(2, Key::X, true);
    rec.Wheel(3, {0, -1.5f});
    rec.Touch(4, 0, TouchPhase::Ended, {11, 21});
    rec.Touch(4, 3, TouchPhase::Cancelled, odd);
    rec.Button(4, false);
    rec.KeyEvent(4, Key::X, false);
    // The quote in the name would end the JSON string early if the recorder did not escape it.
    rec.Press(5, "Start\"Button");
    EXPECT_EQ(rec.count(), 12u);

    ScriptParse p = ParseScript(rec.Text(), "rec.json");
    ASSERT_TRUE(p.ok()) << p.error;
    // The script is moved out of the parse result, so p.script is not to be read after this.
    ScriptTimeline timeline(std::move(*p.script), {800, 600});
    std::vector<std::vector<RawInputEvent>> frames;
    // Six frames are played although the recording ends in frame 5, so the last one shows that
    // nothing is left over.
    for (int f = 1; f <= 6; ++f) frames.push_back(timeline.EventsForFrame(f, f / 60.0));
    EXPECT_TRUE(timeline.finished());

    auto kinds = [](const std::vector<RawInputEvent>& events) {
        std::vector<Kind> out;
        for (const RawInputEvent& e : events) out.push_back(e.kind);
        return out;
    };
    EXPECT_EQ(kinds(frames[0]), (std::vector<Kind>{Kind::FingerDown, Kind::FingerDown}));
    EXPECT_EQ(frames[0][0].position, glm::vec2(10.5f, 20));
    EXPECT_EQ(frames[0][1].position, odd) << "exact floats";
    // Fingers are compared with each other and not with the recorded 0 and 3: playback may number
    // them as it likes, as long as two fingers stay apart.
    EXPECT_NE(frames[0][0].finger, frames[0][1].finger);
    EXPECT_EQ(kinds(frames[1]), (std::vector<Kind>{Kind::PointerMove, Kind::ButtonDown,
                                                   Kind::FingerMove, Kind::KeyDown}));
    // The position lies outside the 800 by 600 screen and must come back unclamped.
    EXPECT_EQ(frames[1][0].position, glm::vec2(-4, 2000));
    EXPECT_EQ(frames[1][3].name, "X");
    EXPECT_EQ(kinds(frames[2]), std::vector<Kind>{Kind::Wheel});
    EXPECT_EQ(frames[2][0].position, glm::vec2(0, -1.5f));
    EXPECT_EQ(kinds(frames[3]),
              (std::vector<Kind>{Kind::FingerUp, Kind::FingerCancel, Kind::ButtonUp, Kind::KeyUp}));
    EXPECT_EQ(frames[3][0].finger, frames[0][0].finger) << "a finger keeps its number";
    EXPECT_EQ(kinds(frames[4]), std::vector<Kind>{Kind::Press});
    EXPECT_EQ(frames[4][0].name, "Start\"Button");
    EXPECT_TRUE(frames[5].empty());
}

TEST(InputRecorder, RecordedEventsAreCheckedLikeAnyOther) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each row breaks one rule of the recorded forms. Mouse positions may be negative, unlike
    // those of a tap, so the x row has to go past the lower bound of -1000000 to be refused. A
    // mouse event with wheel fields may carry no position, and a key event takes either a duration
    // or a down state.
    const Case cases[] = {
        {R"([{"frame": 1, "touch": {"finger": -1, "phase": "began", "x": 0, "y": 0}}])",
         "\"finger\" must be a whole number from 0 to 1000"},
        {R"([{"frame": 1, "touch": {"finger": 0, "phase": "lifted", "x": 0, "y": 0}}])",
         "\"phase\" must be"},
        {R"([{"frame": 1, "touch": {"finger": 0, "phase": "began", "x": 0}}])", "missing \"y\""},
        {R"([{"frame": 1, "mouse": {"x": -2e6, "y": 0}}])", "\"x\" must be between -1000000"},
        {R"([{"frame": 1, "mouse": {"button": "middle"}}])", "\"button\" must be"},
        {R"([{"frame": 1, "mouse": {"wheelX": 1, "wheelY": 1, "x": 0, "y": 0}}])",
         "\"wheelX\" and \"wheelY\" alone"},
        {R"([{"frame": 1, "key": {"name": "A", "down": 1}}])", "\"down\" must be true or false"},
        {R"([{"frame": 1, "key": {"name": "A", "down": true, "duration": 1}}])",
         "\"duration\" or \"down\", not both"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScriptParse p = ParseScript(c.text, "rec.json");
        ASSERT_FALSE(p.ok());
        // Only a part of the message is matched, so the source name and event path around it are
        // left to other tests.
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

}  // namespace
}  // namespace hk
