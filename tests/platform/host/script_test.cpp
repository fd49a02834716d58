// Scripted input: the reader's one-line errors, and playback into raw events frame by frame.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/script.h"
#include "platform/ui/input.h"

namespace hk {
namespace {

using Kind = RawInputEvent::Kind;

// ---- Reading ----

TEST(ScriptParse, TextAfterANulIsNotDroppedButRefused) {
    // The JSON library would read up to the NUL and take the rest as the end of the text.
    using namespace std::string_view_literals;
    // The sv suffix takes each length from the literal, so the NUL and what follows stay in the
    // view. A plain const char* would end at the NUL, and the first text would arrive as "[]",
    // which is a valid empty script.
    for (const std::string_view text :
         {"[]\0[{\"at\": 1, \"swipe\": {}}]"sv, "[]\0"sv, "{\"events\": []}\0garbage"sv}) {
        const ScriptParse parsed = ParseScript(text, "s.json");
        EXPECT_FALSE(parsed.ok());
        // The fragment stops before the position, so the test pins the wording but not the byte
        // number.
        EXPECT_NE(parsed.error.find("s.json: not valid JSON: a NUL byte at byte "),
                  std::string::npos)
            << parsed.error;
    }
}

// Each row pairs a bad script with a fragment of its message. The rows move from broken JSON
// through the top level and the event itself to the fields of each kind.
TEST(ScriptParse, BadScriptsNameTheProblem) {
    struct Case {
        const char* text;
        const char* error;  // the whole message must contain this
    };
    // The events[N] prefix counts from 0. The last row has a good first event, so its message must
    // say events[1], which shows that the index follows the faulty event.
    const Case cases[] = {
        {"[{\"at\": 1, \"tap\": {\"x\": 1, \"y\": 2}", "s.json: not valid JSON: "},
        {"", "not valid JSON"},
        {"42", "must be a list of events"},
        {"{\"event\": []}", "top level: unknown field \"event\""},
        {"{}", "top level: missing \"events\""},
        {"[3]", "events[0]: an event must be an object"},
        {"[{\"at\": 1, \"swipe\": {}}]", "events[0]: unknown event kind \"swipe\""},
        {"[{\"at\": 1}]", "events[0]: missing the event kind"},
        {"[{\"at\": 1, \"tap\": {\"x\": 1, \"y\": 1}, \"press\": \"B\"}]", "exactly one of tap"},
        {"[{\"tap\": {\"x\": 1, \"y\": 1}}]", "give exactly one of \"at\""},
        {"[{\"at\": 1, \"frame\": 2, \"tap\": {\"x\": 1, \"y\": 1}}]", "give exactly one of"},
        {"[{\"at\": -0.5, \"tap\": {\"x\": 1, \"y\": 1}}]",
         "\"at\" must not be negative (got -0.5)"},
        {"[{\"at\": \"1\", \"tap\": {\"x\": 1, \"y\": 1}}]", "\"at\" must be a number"},
        {"[{\"frame\": 0, \"tap\": {\"x\": 1, \"y\": 1}}]", "\"frame\" must be 1 or more"},
        {"[{\"frame\": -3, \"tap\": {\"x\": 1, \"y\": 1}}]", "\"frame\" must be 1 or more"},
        {"[{\"frame\": 1.5, \"tap\": {\"x\": 1, \"y\": 1}}]", "\"frame\" must be a whole number"},
        {"[{\"at\": 0, \"tap\": {\"x\": 1}}]", "events[0].tap: missing \"y\""},
        {"[{\"at\": 0, \"tap\": {}}]", "events[0].tap: missing \"x\",\"y\" or \"nx\",\"ny\""},
        {"[{\"at\": 0, \"tap\": {\"x\": 1, \"ny\": 1}}]", "not both"},
        {"[{\"at\": 0, \"tap\": {\"x\": 1, \"y\": 1, \"dx\": 1}}]", "unknown field \"dx\""},
        {"[{\"at\": 0, \"tap\": {\"x\": 1, \"y\": 1, \"duration\": -1}}]",
         "\"duration\" must not be negative"},
        {"[{\"at\": 0, \"tap\": [1, 2]}]", "events[0].tap: must be an object"},
        {"[{\"at\": 0, \"drag\": {\"from\": {\"x\": 0, \"y\": 0}, \"duration\": 1}}]",
         "events[0].drag: missing \"to\""},
        {"[{\"at\": 0, \"drag\": {\"from\": {\"x\": 0, \"y\": 0}, \"to\": {\"x\": 1, \"y\": 1}}}]",
         "events[0].drag: missing \"duration\""},
        {"[{\"at\": 0, \"drag\": {\"from\": [0, 0], \"to\": {\"x\": 1, \"y\": 1}, \"duration\": "
         "1}}]",
         "events[0].drag.from: a point must be an object"},
        {"[{\"at\": 0, \"pinch\": {\"centre\": {\"nx\": 0.5, \"ny\": 0.5}, \"startDistance\": 10, "
         "\"duration\": 1}}]",
         "events[0].pinch: missing \"endDistance\""},
        {"[{\"at\": 0, \"pinch\": {\"centre\": {\"nx\": 0.5, \"ny\": 0.5}, \"startDistance\": -10, "
         "\"endDistance\": 5, \"duration\": 1}}]",
         "\"startDistance\" must not be negative"},
        {"[{\"at\": 0, \"key\": {\"duration\": 1}}]", "events[0].key: missing \"name\""},
        {"[{\"at\": 0, \"key\": {\"name\": \"Hyper\", \"duration\": 1}}]",
         "events[0].key: unknown key \"Hyper\""},
        {"[{\"at\": 0, \"key\": {\"name\": \"KeypadPlus\"}}]",
         "events[0].key: missing \"duration\""},
        {"[{\"at\": 0, \"press\": \"\"}]", "events[0].press: must be the button node's name"},
        {"[{\"at\": 0, \"press\": 5}]", "events[0].press: must be the button node's name"},
        {"[{\"at\": 0, \"press\": \"A\"}, {\"at\": 1, \"tap\": {\"x\": 1, \"y\": 1}, \"z\": 1}]",
         "events[1]: unknown field \"z\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScriptParse p = ParseScript(c.text, "s.json");
        // ASSERT leaves the whole test, so a script that is wrongly accepted also stops the rows
        // after it. The trace above says which text it was.
        ASSERT_FALSE(p.ok());
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
        // rfind with position 0 can match only at the very start, so this is a starts-with check
        // that doesn't search the rest of the message.
        EXPECT_EQ(p.error.rfind("s.json: ", 0), 0u) << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line: " << p.error;
    }
}

// One script holds all five kinds and mixes seconds with frames and pixels with normalized points,
// so the checks below also show that one event's form does not leak into the next.
TEST(ScriptParse, ReadsEveryKind) {
    const ScriptParse p = ParseScript(R"({"events": [
        {"at": 0.5, "tap": {"x": 10, "y": 20}},
        {"frame": 7, "tap": {"nx": 0.25, "ny": 0.75, "duration": 0.2}},
        {"at": 1, "drag": {"from": {"x": 0, "y": 0}, "to": {"nx": 1, "ny": 1}, "duration": 0.5}},
        {"at": 2, "pinch": {"centre": {"x": 50, "y": 60}, "startDistance": 100,
                            "endDistance": 300, "duration": 0.25}},
        {"at": 3, "key": {"name": "KeypadMinus", "duration": 1.5}},
        {"at": 4, "press": "StartButton"}
    ]})");
    // ASSERT rather than EXPECT, because the next line dereferences the script.
    ASSERT_TRUE(p.ok()) << p.error;
    const auto& e = p.script->events;
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].kind, ScriptEventKind::Tap);
    EXPECT_EQ(*e[0].at, 0.5);
    EXPECT_EQ(e[0].from.value, glm::vec2(10, 20));
    EXPECT_FALSE(e[0].from.normalized);
    // An event carries either a frame or a time. The one that was not given stays empty instead of
    // being worked out from the other, and that is how playback can tell them apart.
    EXPECT_EQ(*e[1].frame, 7u);
    EXPECT_FALSE(e[1].at);
    EXPECT_TRUE(e[1].from.normalized);
    // Normalized points become pixels only once a screen size is known: 0.25 * 800 = 200 and 0.75
    // * 400 = 300.
    EXPECT_EQ(e[1].from.ToPixels({800, 400}), glm::vec2(200, 300));
    // An exact comparison works because both sides are the double nearest to 0.2. It would fail if
    // the duration passed through a float on the way.
    EXPECT_EQ(e[1].duration, 0.2);
    EXPECT_EQ(e[2].kind, ScriptEventKind::Drag);
    // A normalized 1 is the full width and height, 800 and 400, and not the last pixel at 799 and
    // 399.
    EXPECT_EQ(e[2].to.ToPixels({800, 400}), glm::vec2(800, 400));
    EXPECT_EQ(e[3].kind, ScriptEventKind::Pinch);
    EXPECT_EQ(e[3].startDistance, 100.0f);
    EXPECT_EQ(e[3].endDistance, 300.0f);
    EXPECT_EQ(e[4].kind, ScriptEventKind::Key);
    EXPECT_EQ(e[4].name, "KeypadMinus");
    EXPECT_EQ(e[5].kind, ScriptEventKind::Press);
    EXPECT_EQ(e[5].name, "StartButton");
    // The index is the event's place in the list, counted from 0. Playback hands it on as
    // scriptIndex, which KeyHoldAndPress checks.
    EXPECT_EQ(e[5].index, 5);

    // A bare list is a script too.
    EXPECT_TRUE(ParseScript("[]").ok());
}

TEST(ScriptParse, FileProblems) {
    const auto dir = ScratchDir();
    const ScriptParse missing = LoadScript(dir / "absent.json");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error.find("absent.json: no such file"), std::string::npos);

    // A folder exists but is no script, so it must fail as well. Its wording is pinned in
    // OnlyRegularFilesOfSaneSizeAreRead.
    const ScriptParse folder = LoadScript(dir);
    ASSERT_FALSE(folder.ok());

    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before LoadScript opens it on the next line.
    std::ofstream(dir / "good.json") << R"([{"at": 0, "press": "B"}])";
    EXPECT_TRUE(LoadScript(dir / "good.json").ok());
}

// Every message of the reader is one line that starts with the source's name.
void ExpectOneLineError(const ScriptParse& p, const std::string& part) {
    // In a void helper ASSERT returns from the helper alone, so a caller's loop still goes on to
    // its next text.
    ASSERT_FALSE(p.ok());
    // The failure output is cut to 300 characters because some callers pass scripts of ten million
    // characters, and a faulty message might quote all of them.
    EXPECT_NE(p.error.find(part), std::string::npos) << p.error.substr(0, 300);
    EXPECT_EQ(p.error.rfind("s.json: ", 0), 0u) << p.error.substr(0, 300);
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << "one line";
    // This bound catches a message that quotes outside text in full, such as an unknown key name
    // ten million characters long.
    EXPECT_LT(p.error.size(), 400u) << "a sane length";
}

// A parser that calls itself once per level could run out of stack on these texts and end the
// whole test program, so the depth has to be limited while reading.
TEST(ScriptParse, DeepNestingIsRefusedNotRecursedInto) {
    // The brackets balance, which makes this valid JSON. Depth is therefore the only ground for
    // refusing the last plain case, and a syntax error cannot stand in for it.
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    // The deep value sits where a number belongs, under an unknown field and at the top level. All
    // must give the depth message, so the depth check has to come before the complaints about
    // field types and names.
    const std::string cases[] = {
        R"([{"at": 0, "tap": {"x": )" + deep + R"(, "y": 1}}])",
        R"([{"at": 0, "tap": {"x": 1, "y": )" + deep + R"(}}])",
        R"([{"at": 0, "tap": {"x": 1, "y": 1, "duration": )" + deep + R"(}}])",
        R"({"events": [{"at": 0, "drag": {"from": {"x": )" + deep + "}}}]}",
        R"([{"at": 0, "press": "B", "extra": )" + deep + "}]",
        deep,
        [] {  // unfinished too: the depth is what stops it
            // One list and 150000 objects are opened and none is closed. A reader that went to the
            // end would report unfinished JSON instead of the depth.
            std::string t = "[";
            for (int i = 0; i < 150000; ++i) t += R"({"at": )";
            return t;
        }(),
    };
    for (const std::string& text : cases) {
        // The first 60 characters are enough to tell the cases apart; the full texts run to
        // hundreds of thousands.
        SCOPED_TRACE(text.substr(0, 60));
        ExpectOneLineError(ParseScript(text, "s.json"), "nested deeper than a script goes");
    }
    // As deep as the format goes is fine.
    EXPECT_TRUE(ParseScript(R"({"events": [{"at": 0, "drag": {"from": {"x": 1, "y": 1},
                        "to": {"x": 2, "y": 2}, "duration": 1}}]})")
                    .ok());
}

TEST(ScriptParse, NumbersBeyondDoubleAreOneLineErrors) {
    // The largest double is about 1.8e308, so 1e309 has no finite value. The last two rows put it
    // in an unknown field and at the top level, where no field's own range check would see it.
    const char* cases[] = {
        R"([{"at": 1e309, "tap": {"x": 1, "y": 1}}])",
        R"([{"at": 0, "tap": {"x": 1e309, "y": 1}}])",
        R"([{"at": 0, "tap": {"x": 1, "y": 1, "duration": -1e309}}])",
        R"([{"frame": 1e400, "press": "B"}])",
        R"({"events": [], "later": 1e309})",
        R"(1e309)",
    };
    // The loop checks only the shape of each message, since the wording may depend on where the
    // number stands. The call after the loop pins the wording for one case.
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const ScriptParse p = ParseScript(text, "s.json");
        ASSERT_FALSE(p.ok());
        EXPECT_EQ(p.error.rfind("s.json: ", 0), 0u) << p.error;
        EXPECT_EQ(p.error.find('\n'), std::string::npos) << p.error;
    }
    ExpectOneLineError(ParseScript(R"([{"at": 1e309, "press": "B"}])", "s.json"),
                       "a number is out of range");
}

// The names are written out here instead of being taken from the key list, so a key renamed or
// dropped there makes this test fail.
TEST(ScriptParse, EveryKeyTheReadmeListsCanBeNamed) {
    std::vector<std::string> names = {
        "KeypadPlus", "KeypadMinus", "KeypadEnter", "Escape",  "Space",     "Return", "Backspace",
        "Tab",        "LeftArrow",   "RightArrow",  "UpArrow", "DownArrow", "Plus",   "Minus"};
    // The std::string is needed: adding a char to the bare literal would move a pointer instead of
    // appending the digit.
    for (char d = '0'; d <= '9'; ++d) names.push_back(std::string("Alpha") + d);
    for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string(1, c));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const ScriptParse p =
            ParseScript(R"([{"at": 0, "key": {"name": ")" + name + R"(", "duration": 0}}])");
        ASSERT_TRUE(p.ok()) << p.error;
        Key key{};
        ASSERT_TRUE(KeyFromName(name, &key));
        // The round trip catches two names that lead to the same key, since KeyName can give back
        // only one of them.
        EXPECT_EQ(KeyName(key), name);
    }
    // There are 14 names above, 10 digits and 26 letters, 50 in all. Adding a key to the enum
    // breaks this line until its name is added here.
    EXPECT_EQ(names.size(), static_cast<size_t>(Key::Count)) << "the README lists every key";
    // The key list's own machinery names no key.
    for (const char* name : {"KEY", "HK_KEY_NAME", "HK_KEY_ENUM", "Count", "x", "a"}) {
        // "a" is refused although "A" is a key, so names are matched with regard to case.
        Key key{};
        EXPECT_FALSE(KeyFromName(name, &key)) << name;
    }
}

// These numbers all fit a double, so the reader's own limits must refuse them, unlike those in
// NumbersBeyondDoubleAreOneLineErrors.
TEST(ScriptParse, NumbersThatAreNoFiniteFloatOrNegativeAreRefused) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Being finite as a float is not enough. 1e39 is too big for one, but 1e20 fits and is still
    // refused, because its square, 1e40, would overflow.
    const Case cases[] = {
        {R"([{"at": 0, "tap": {"x": 1e39, "y": 1}}])", "events[0].tap: \"x\" must be at most"},
        {R"([{"at": 0, "tap": {"x": 1, "y": 1e20}}])", "events[0].tap: \"y\" must be at most"},
        {R"([{"at": 0, "tap": {"nx": 3e38, "ny": 0}}])", "events[0].tap: \"nx\" must be at most"},
        {R"([{"at": 0, "tap": {"x": -1, "y": 1}}])", "events[0].tap: \"x\" must not be negative"},
        {R"([{"at": 0, "tap": {"nx": 0.5, "ny": -0.1}}])", "\"ny\" must not be negative"},
        {R"([{"at": 0, "drag": {"from": {"x": 3e38, "y": 0}, "to": {"x": 0, "y": 0},
             "duration": 1}}])",
         "events[0].drag.from: \"x\" must be at most"},
        {R"([{"at": 0, "drag": {"from": {"x": 0, "y": 0}, "to": {"x": -3e38, "y": 0},
             "duration": 1}}])",
         "events[0].drag.to: \"x\" must not be negative"},
        {R"([{"at": 0, "drag": {"from": {"x": 0, "y": 0}, "to": {"x": 1, "y": 1, "z": 1},
             "duration": 1}}])",
         "events[0].drag.to: unknown field \"z\""},
        {R"([{"at": 0, "pinch": {"centre": {"x": 5, "y": 5}, "startDistance": 1e39,
             "endDistance": 1, "duration": 1}}])",
         "events[0].pinch: \"startDistance\" must be at most"},
        {R"([{"at": 0, "pinch": {"centre": {"x": 5, "y": 5}, "startDistance": 1,
             "endDistance": 4e38, "duration": 1}}])",
         "events[0].pinch: \"endDistance\" must be at most"},
        {R"([{"at": 0, "press": "A"}, {"at": 0, "tap": {"x": 1, "y": 1e300}}])",
         "events[1].tap: \"y\" must be at most 1000000 (got 1e+300)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectOneLineError(ParseScript(c.text, "s.json"), c.error);
    }
    // The largest allowed values play as finite floats, and so do their differences and squares.
    const ScriptParse p = ParseScript(R"([
        {"at": 0, "drag": {"from": {"x": 0, "y": 0}, "to": {"x": 1e6, "y": 1e6}, "duration": 1}},
        {"at": 0, "pinch": {"centre": {"nx": 1000, "ny": 1000}, "startDistance": 1e6,
                            "endDistance": 0, "duration": 1}}])");
    ASSERT_TRUE(p.ok()) << p.error;
    // The script is moved out of p, so p.script must not be read after this. On this screen nx
    // 1000 becomes 1000 * 16384 = 16384000 pixels, far beyond the 1e6 allowed for x.
    ScriptTimeline timeline(std::move(*p.script), {16384, 16384});
    // The 99 frames reach 1.65 s, so both one-second gestures are played through to their lift.
    for (int f = 1; f < 100; ++f) {
        for (const RawInputEvent& e : timeline.EventsForFrame(f, f / 60.0)) {
            // The sum of squares overflows long before a coordinate does, which makes it the
            // stricter check. isfinite turns down NaN as well as infinity.
            EXPECT_TRUE(std::isfinite(e.position.x * e.position.x + e.position.y * e.position.y));
        }
    }
}

TEST(ScriptParse, OutsideTextInMessagesIsEscapedAndCut) {
    const std::string longName(10'000'000, 'k');
    const std::string cases[] = {
        R"([{"at": 0, "key": {"name": "Left\nArrow", "duration": 0}}])",
        R"([{"at": 0, "key": {"name": ")" + longName + R"(", "duration": 0}}])",
        R"([{"at": 0, "tap": {"x": 1, "y": 1, "d\u0000\r\n": 1}}])",
        R"([{"at": 0, ")" + longName + R"(": {}}])",
        "[{\"at\": 0, \"press\": \"B\"}, \x01" + longName + "]",
        R"([{"at": 0, "tap": {"x": 1, "y": )" + std::string(100000, '7') + "e999}}]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 60));
        // The expected part is just the prefix: these cases are about the one line and its length,
        // not the wording.
        ExpectOneLineError(ParseScript(text, "s.json"), "s.json: ");
    }
    const ScriptParse p = ParseScript(cases[0], "s.json");
    EXPECT_NE(p.error.find(R"(unknown key "Left\nArrow")"), std::string::npos) << p.error;
    // The source is a file name, which is outside text too.
    const ScriptParse named = ParseScript("[3]", "two\nlines.json");
    EXPECT_EQ(named.error.rfind(R"(two\nlines.json: events[0])", 0), 0u) << named.error;
}

TEST(ScriptParse, OnlyRegularFilesOfSaneSizeAreRead) {
    const auto dir = ScratchDir();
    // /dev/zero has no end, so a reader that went on to the end of the file would never return.
    // The kind of file must be checked before reading.
    EXPECT_NE(LoadScript("/dev/zero").error.find("/dev/zero: is not a regular file"),
              std::string::npos);

    // A FIFO nobody writes to would block a plain read forever.
    const auto fifo = dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ScriptParse fromFifo = LoadScript(fifo);
    ASSERT_FALSE(fromFifo.ok());
    EXPECT_NE(fromFifo.error.find("is not a regular file"), std::string::npos) << fromFifo.error;

    // A sparse file: big on paper, no time to make.
    const auto big = dir / "big.json";
    std::ofstream(big) << "[]";
    // One byte over the limit is the smallest size that must be refused. The added bytes read as
    // NULs, so getting the size message and not the NUL one shows that size is judged before
    // content.
    std::filesystem::resize_file(big, kMaxScriptBytes + 1);
    const ScriptParse tooBig = LoadScript(big);
    ASSERT_FALSE(tooBig.ok());
    EXPECT_NE(tooBig.error.find("is larger than a script may be"), std::string::npos)
        << tooBig.error;

    // The name ends like a script's, so the refusal has to come from what the path is and not from
    // its extension.
    const auto folder = dir / "folder.json";
    std::filesystem::create_directory(folder);
    EXPECT_NE(LoadScript(folder).error.find("is not a regular file"), std::string::npos);
}

// ---- Playback ----

// Plays a script at 1/60 s per frame and returns each frame's events.
std::vector<std::vector<RawInputEvent>> Play(const char* text, int frames,
                                             glm::vec2 screen = {1000, 500}) {
    ScriptParse p = ParseScript(text);
    // ASSERT works only in functions that return void, so a function that returns the frames has
    // to use EXPECT.
    EXPECT_TRUE(p.ok()) << p.error;
    ScriptTimeline timeline(std::move(*p.script), screen);
    std::vector<std::vector<RawInputEvent>> out;
    // Frames count from 1 and the time passed is that of the frame's end, so frame f lands in
    // out[f - 1]. One timeline is asked in rising order, as it remembers which fingers and keys
    // are down.
    for (int f = 1; f <= frames; ++f) out.push_back(timeline.EventsForFrame(f, f / 60.0));
    return out;
}

// Builds an expected finger event. Fields that are not set here, such as name and scriptIndex,
// keep their defaults.
RawInputEvent Finger(Kind kind, int finger, glm::vec2 p) {
    RawInputEvent e;
    e.kind = kind;
    e.finger = finger;
    e.position = p;
    return e;
}

TEST(ScriptTimeline, TapGoesDownAtItsTimeAndUpNextFrame) {
    // 0.5 s is the end of frame 30 at 1/60 s.
    auto frames = Play(R"([{"at": 0.5, "tap": {"nx": 0.5, "ny": 0.5}}])", 33);
    // Indexes 0 to 28 are frames 1 to 29, the last of which ends at 0.483 s, before the tap is
    // due.
    for (int f = 0; f < 29; ++f) EXPECT_TRUE(frames[f].empty()) << "frame " << f + 1;
    EXPECT_EQ(frames[29], std::vector{Finger(Kind::FingerDown, 0, {500, 250})});
    // A tap without a duration still lifts one frame later, so down and up do not fall into the
    // same frame.
    EXPECT_EQ(frames[30], std::vector{Finger(Kind::FingerUp, 0, {500, 250})});
    EXPECT_TRUE(frames[31].empty());
}

TEST(ScriptTimeline, HeldTapLiftsWhenItsTimeIsUp) {
    auto frames = Play(R"([{"frame": 2, "tap": {"x": 3, "y": 4, "duration": 0.05}}])", 8);
    EXPECT_EQ(frames[1], std::vector{Finger(Kind::FingerDown, 0, {3, 4})});
    // 0.05 s = 3 frames after frame 2.
    EXPECT_TRUE(frames[2].empty());
    // At frame 4 the finger has been held for 2/60 = 0.033 s, less than 0.05. Frame 5 makes it
    // 3/60 = 0.05, and reaching the duration is enough to lift.
    EXPECT_TRUE(frames[3].empty());
    EXPECT_EQ(frames[4], std::vector{Finger(Kind::FingerUp, 0, {3, 4})});
}

TEST(ScriptTimeline, DragMovesEveryFrameThenLifts) {
    auto frames = Play(
        R"([{"frame": 1, "drag": {"from": {"x": 0, "y": 0}, "to": {"x": 40, "y": 20},
                                  "duration": 0.0625}}])",
        8);
    // At 1/60 s per frame the drag takes 3.75 frames: moves at 1/3.75, 2/3.75, 3/3.75, then 1.
    ASSERT_EQ(frames[0].size(), 1u);
    EXPECT_EQ(frames[0][0].kind, Kind::FingerDown);
    for (size_t f = 1; f <= 3; ++f) {
        ASSERT_EQ(frames[f].size(), 1u);
        EXPECT_EQ(frames[f][0].kind, Kind::FingerMove);
        // The down is in frames[0], so the index f is also the number of frames since then. For f
        // = 1, x is 40 / 3.75 = 10.67.
        EXPECT_NEAR(frames[f][0].position.x, 40.0f * static_cast<float>(f) / 3.75f, 1e-3f);
        EXPECT_NEAR(frames[f][0].position.y, 20.0f * static_cast<float>(f) / 3.75f, 1e-3f);
    }
    // Four frames are 0.0667 s, past the 0.0625 asked, and 4 / 3.75 would overshoot. Progress
    // stops at 1, so the drag ends exactly on its target.
    EXPECT_EQ(frames[4], std::vector{Finger(Kind::FingerMove, 0, {40, 20})});
    // The lift waits for the frame after the last move and repeats its position, so the end point
    // is seen while the finger is still down.
    EXPECT_EQ(frames[5], std::vector{Finger(Kind::FingerUp, 0, {40, 20})});
    EXPECT_TRUE(frames[6].empty());
}

TEST(ScriptTimeline, InstantDragStillShowsItsMove) {
    auto frames = Play(
        R"([{"frame": 1, "drag": {"from": {"x": 0, "y": 0}, "to": {"x": 9, "y": 0},
                                  "duration": 0}}])",
        4);
    EXPECT_EQ(frames[0], std::vector{Finger(Kind::FingerDown, 0, {0, 0})});
    // With no duration to divide by, the move goes straight to the end point. It still gets a
    // frame of its own between down and up, so the gesture is not reduced to a tap.
    EXPECT_EQ(frames[1], std::vector{Finger(Kind::FingerMove, 0, {9, 0})});
    EXPECT_EQ(frames[2], std::vector{Finger(Kind::FingerUp, 0, {9, 0})});
}

TEST(ScriptTimeline, PinchMovesTwoFingersApart) {
    auto frames = Play(
        R"([{"frame": 1, "pinch": {"centre": {"x": 100, "y": 50}, "startDistance": 20,
                                   "endDistance": 60, "duration": 0.03333333333}}])",
        5);
    // Each finger starts half the distance from the centre along x: 100 - 10 = 90 and 100 + 10 =
    // 110. The outer parentheses keep the macro from splitting its arguments at the commas inside
    // the braces.
    EXPECT_EQ(frames[0], (std::vector{Finger(Kind::FingerDown, 0, {90, 50}),
                                      Finger(Kind::FingerDown, 1, {110, 50})}));
    ASSERT_EQ(frames[1].size(), 2u);
    // Halfway through, the distance is 40, so the fingers are 20 either side of 100.
    EXPECT_NEAR(frames[1][0].position.x, 80.0f, 1e-3f);
    EXPECT_NEAR(frames[1][1].position.x, 120.0f, 1e-3f);
    // The duration is written just below 2/60 s, so the second frame after the down completes the
    // pinch, at 100 - 30 and 100 + 30.
    EXPECT_EQ(frames[2], (std::vector{Finger(Kind::FingerMove, 0, {70, 50}),
                                      Finger(Kind::FingerMove, 1, {130, 50})}));
    EXPECT_EQ(frames[3], (std::vector{Finger(Kind::FingerUp, 0, {70, 50}),
                                      Finger(Kind::FingerUp, 1, {130, 50})}));
}

TEST(ScriptTimeline, KeyHoldAndPress) {
    auto frames = Play(R"([{"frame": 2, "key": {"name": "KeypadPlus", "duration": 0.02}},
                           {"frame": 2, "press": "Go"}])",
                       5);
    // Both events are due in frame 2 and come out in the order of the script.
    ASSERT_EQ(frames[1].size(), 2u);
    EXPECT_EQ(frames[1][0].kind, Kind::KeyDown);
    EXPECT_EQ(frames[1][0].name, "KeypadPlus");
    EXPECT_EQ(frames[1][1].kind, Kind::Press);
    EXPECT_EQ(frames[1][1].name, "Go");
    // The press was second in the list, hence 1.
    EXPECT_EQ(frames[1][1].scriptIndex, 1);
    EXPECT_TRUE(frames[2].empty());  // 1/60 s held, 0.02 s asked
    ASSERT_EQ(frames[3].size(), 1u);
    // Two frames are 0.033 s, past the 0.02 asked, so the key comes up here. It is alone in the
    // frame because a press is a single event without a release.
    EXPECT_EQ(frames[3][0].kind, Kind::KeyUp);
}

TEST(ScriptTimeline, OverlappingGesturesGetTheirOwnFingers) {
    ScriptParse p = ParseScript(R"([
        {"frame": 1, "tap": {"x": 1, "y": 1, "duration": 0.1}},
        {"frame": 2, "tap": {"x": 2, "y": 2}},
        {"frame": 8, "tap": {"x": 3, "y": 3}},
        {"frame": 9, "tap": {"x": 4, "y": 4}}
    ])");
    ASSERT_TRUE(p.ok());
    ScriptTimeline t(std::move(*p.script), {100, 100});
    std::vector<std::pair<int, int>> downs;  // (frame, finger)
    for (int f = 1; f <= 12; ++f) {
        for (const RawInputEvent& e : t.EventsForFrame(f, f / 60.0)) {
            // Only downs are recorded, since a finger's number is chosen when it touches and kept
            // until it lifts.
            if (e.kind == Kind::FingerDown) downs.emplace_back(f, e.finger);
        }
    }
    // The long tap holds finger 0 until it lifts in frame 7, so the tap of frame 2 gets finger 1
    // and the tap of frame 8 finger 0 again.
    ASSERT_EQ(downs.size(), 4u);
    EXPECT_EQ(downs[0], std::make_pair(1, 0));
    EXPECT_EQ(downs[1], std::make_pair(2, 1));
    // The tap of frame 2 is long over too, so fingers 0 and 1 are both free and the lower number
    // is taken.
    EXPECT_EQ(downs[2], std::make_pair(8, 0));
    // Frame 9 lifts finger 0, which is not reused within that frame.
    EXPECT_EQ(downs[3], std::make_pair(9, 1));
    // The last tap goes down in frame 9 and lifts in frame 10, so by frame 12 no event is waiting
    // and no finger is down.
    EXPECT_TRUE(t.finished());
}

}  // namespace
}  // namespace hk
