// The host: frame budget, quitting, scripted input arriving through Input and the overlay as a
// player's would, and the one-line errors of bad runs.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/scene_switch.h"
#include "platform/host/host.h"
#include "platform/host/scene_run.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"

namespace hk {
namespace {

// What the game saw of the input in one frame.
struct Seen {
    uint64_t frame = 0;
    bool down = false, held = false, up = false;
    int touches = 0;
    glm::vec2 pointer{0.0f};
    bool plus = false;
};

// Filled by HostProbe and the button's click handler while a run goes on, and read by the tests
// after the host has finished.
struct Record {
    std::vector<Seen> frames;
    int clicks = 0;
    int quits = 0;
    uint64_t quitAtFrame = 0;  // asks the clock to quit in this frame (0: never)
};

class HostProbe : public Component {
public:
    HK_COMPONENT(HostProbe)
    explicit HostProbe(Record* r) : record_(r) {}
    void Update() override {
        const Input& in = scene().Get<Input>();
        Seen s;
        s.frame = scene().clock().frameCount;
        s.down = in.GetMouseButtonDown(0);
        s.held = in.GetMouseButton(0);
        s.up = in.GetMouseButtonUp(0);
        s.touches = in.touchCount();
        s.pointer = in.mousePosition();
        s.plus = in.GetKey(Key::KeypadPlus);
        record_->frames.push_back(s);
        // The first frame has frameCount 1, so a quitAtFrame of 0 matches no frame and the run
        // goes on to its budget.
        if (s.frame == record_->quitAtFrame) scene().clock().quitRequested = true;
    }
    void OnQuit() override { ++record_->quits; }

private:
    Record* record_;
};

// Global because the scene builder runs inside the host, where a test cannot pass it anything. The
// probe keeps a bare pointer to it, so it has to outlive the host; tests assign to it in place and
// the pointer stays valid.
Record gRecord;

SceneCatalog TestScenes() {
    return {{"probe",
             [](Scene& scene) {
                 scene.CreateNode("HostProbe")->AddComponent<HostProbe>(&gRecord);
                 NodeHandle canvas = scene.CreateNode("Canvas");
                 canvas->AddComponent<UiCanvas>();
                 NodeHandle button = scene.CreateNode("GoButton", canvas);
                 auto* rect = button->AddComponent<UiRect>();
                 // Centred and 200 by 100, the button leaves the screen's corners free. The tap
                 // test relies on this to touch the screen without clicking.
                 rect->AnchorAt({0.5f, 0.5f});
                 rect->sizeDelta = {200, 100};
                 button->AddComponent<UiImage>();
                 button->AddComponent<UiButton>()->AddOnClick([] { ++gRecord.clicks; });
                 // The lambda holds the scene by reference and reads the clock when called, not
                 // when set. The summary therefore shows the final frame count, and it must be
                 // called while the scene is still alive.
                 scene.Get<SceneRun>().summary = [&scene] {
                     return "probe ran " + std::to_string(scene.clock().frameCount);
                 };
             },
             {}}};
}

class HostTest : public testing::Test {
protected:
    void SetUp() override { gRecord = Record{}; }

    std::string WriteScript(const std::string& text) {
        const auto file = ScratchDir() / "script.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the host opens the file.
        std::ofstream(file) << text;
        return file.string();
    }

    // Takes a copy of the options, fixes the scene to the probe and drives the host until Frame
    // returns false. It does not clear gRecord, so a test may set quitAtFrame first, and one that
    // runs twice has to reset the record itself.
    HostReport Run(HostOptions o, uint64_t* frames = nullptr) {
        o.scene = "probe";
        std::string error;
        auto host = Host::Open(o, TestScenes(), &error);
        EXPECT_TRUE(host) << error;
        // EXPECT_TRUE records the failure but does not leave the function, and ASSERT cannot be
        // used where a value is returned. This return keeps a null host from being used below.
        if (!host) return {};
        while (host->Frame(o.dt)) {
        }
        if (frames) *frames = host->framesRun();
        return host->Finish();
    }
};

TEST_F(HostTest, RunsItsFrameBudget) {
    struct Case {
        std::optional<uint64_t> frames;
        std::optional<double> seconds;
        double dt;
        uint64_t expected;
    };
    // Seconds become frames by rounding up: 1.0 s at 0.3 s a frame is 3.33 frames, so 4 run. The
    // 10 s case must give 600 and not 601, although 1/60 has no exact binary form.
    for (Case c : {Case{5, {}, 1 / 60.0, 5}, Case{0, {}, 1 / 60.0, 0}, Case{{}, 0.5, 1 / 60.0, 30},
                   Case{{}, 10.0, 1 / 60.0, 600}, Case{{}, 1.0, 0.3, 4}}) {
        // SetUp runs once for the whole test, so without this reset the quits of earlier cases
        // would add up and the check for exactly one would fail.
        gRecord = Record{};
        HostOptions o;
        o.frames = c.frames;
        o.seconds = c.seconds;
        o.dt = c.dt;
        uint64_t frames = 0;
        const HostReport r = Run(o, &frames);
        EXPECT_EQ(frames, c.expected);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.summary, "probe ran " + std::to_string(c.expected));
        // OnQuit is expected once even for the budget of 0, where no Update has run.
        EXPECT_EQ(gRecord.quits, 1);
    }
}

TEST_F(HostTest, StopsWhenTheSceneQuits) {
    gRecord.quitAtFrame = 7;
    HostOptions o;
    o.frames = 100;
    uint64_t frames = 0;
    Run(o, &frames);
    // The frame that asks to quit is completed and counted, so asking in frame 7 gives 7 frames
    // and not 6.
    EXPECT_EQ(frames, 7u);
    EXPECT_EQ(gRecord.quits, 1);
}

TEST_F(HostTest, ScriptedTapArrivesAsThePlayersFinger) {
    HostOptions o;
    o.frames = 6;
    o.screenWidth = 1000;
    o.screenHeight = 500;
    // The events are listed out of time order on purpose: the one for frame 3 comes before the one
    // for frame 2, and both must still play in their own frames.
    o.scriptPath = WriteScript(R"([{"frame": 3, "tap": {"nx": 0.1, "ny": 0.2}},
                                   {"frame": 2, "key": {"name": "KeypadPlus", "duration": 0}}])");
    Run(o);
    ASSERT_EQ(gRecord.frames.size(), 6u);
    // Records start at index 0 and frames at 1, so frame 3 is at index 2 here and in the checks
    // below.
    const Seen& f3 = gRecord.frames[2];
    EXPECT_EQ(f3.frame, 3u);
    EXPECT_TRUE(f3.down);
    EXPECT_EQ(f3.touches, 1);
    // Normalized coordinates scale by the screen: 0.1 of 1000 and 0.2 of 500 both give 100.
    EXPECT_EQ(f3.pointer, glm::vec2(100, 100));
    // A tap without a duration lifts in the next frame, so the finger is down in frame 3 and up in
    // frame 4.
    EXPECT_TRUE(gRecord.frames[3].up);
    EXPECT_FALSE(gRecord.frames[4].held);
    EXPECT_TRUE(gRecord.frames[1].plus);
    EXPECT_FALSE(gRecord.frames[3].plus);
    EXPECT_EQ(gRecord.clicks, 0);  // the tap is not on the button
}

TEST_F(HostTest, ScriptedPressClicksTheButton) {
    HostOptions o;
    o.frames = 10;
    o.scriptPath = WriteScript(R"([{"frame": 2, "press": "GoButton"}])");
    const HostReport r = Run(o);
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(gRecord.clicks, 1);
    // The press went through the pointer, like a finger on the button.
    bool sawDown = false;
    for (const Seen& s : gRecord.frames) sawDown = sawDown || s.down;
    EXPECT_TRUE(sawDown);
}

TEST_F(HostTest, PressOfAMissingButtonEndsTheRun) {
    HostOptions o;
    o.frames = 10;
    o.scriptPath = WriteScript(R"([{"frame": 4, "press": "NoSuchButton"}])");
    uint64_t frames = 0;
    const HostReport r = Run(o, &frames);
    EXPECT_EQ(r.exitCode, 2);
    // The press fails at the start of frame 4, before that frame counts as run, which leaves 3.
    // The scene still gets its one OnQuit.
    EXPECT_EQ(frames, 3u);
    EXPECT_NE(r.error.find("events[0].press: no active button named \"NoSuchButton\" at frame 4"),
              std::string::npos)
        << r.error;
    EXPECT_EQ(gRecord.quits, 1);
}

TEST_F(HostTest, OpenRefusesBadScriptsAndScenes) {
    std::string error;
    HostOptions o;
    o.scene = "probe";
    o.scriptPath = WriteScript(R"([{"at": 1, "wave": {}}])");
    EXPECT_FALSE(Host::Open(o, TestScenes(), &error));
    EXPECT_NE(error.find("events[0]: unknown event kind \"wave\""), std::string::npos) << error;

    o.scriptPath = "/nonexistent/script.json";
    EXPECT_FALSE(Host::Open(o, TestScenes(), &error));
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;

    // The bad script path has to go, or its error could be reported in place of the one about the
    // scene.
    o.scriptPath.clear();
    o.scene = "castle";
    EXPECT_FALSE(Host::Open(o, TestScenes(), &error));
    EXPECT_EQ(error, "no scene named \"castle\"");
}

// ---- Game speed ----

// Turns the game to 2x in frame 3, stops its clock in frame 9 and starts it again in frame 12,
// noting every frame's number, frame time and whether the tap was down.
struct PaceLog {
    std::vector<uint64_t> frames;
    std::vector<float> deltas;
    std::vector<uint64_t> downFrames;
    int speedAtStart = 0;
};
PaceLog gPace;

class Pacer : public Component {
public:
    HK_COMPONENT(Pacer)
    void Start() override { gPace.speedAtStart = scene().clock().speed; }
    void Update() override {
        Clock& clock = scene().clock();
        gPace.frames.push_back(clock.frameCount);
        gPace.deltas.push_back(clock.deltaTime);
        if (scene().Get<Input>().GetMouseButtonDown(0))
            gPace.downFrames.push_back(clock.frameCount);
        if (clock.frameCount == 3) clock.speed = 2;
        if (clock.frameCount == 9) clock.timeScale = 0.0001f;
        if (clock.frameCount == 12) clock.timeScale = 1.0f;
    }
};

TEST_F(HostTest, AFasterGameRunsMoreOfTheSameFramesEachRealFrame) {
    gPace = PaceLog{};
    HostOptions o;
    o.scene = "paced";
    o.frames = 20;
    o.dt = 0.25;
    o.scriptPath = WriteScript(R"([{"frame": 6, "tap": {"x": 10, "y": 10}}])");
    const SceneCatalog scenes = {
        {"paced", [](Scene& s) { s.CreateNode("Pacer")->AddComponent<Pacer>(); }, {}}};
    std::string error;
    auto host = Host::Open(o, scenes, &error);
    ASSERT_TRUE(host) << error;
    std::vector<uint64_t> perRealFrame;
    uint64_t before = 0;
    while (host->Frame(o.dt)) {
        perRealFrame.push_back(host->framesRun() - before);
        before = host->framesRun();
    }
    perRealFrame.push_back(host->framesRun() - before);
    // 1x, then two a real frame from frame 3 on, one while the clock is stopped (frames 10 to 12),
    // two again once it runs; the budget counts the game's frames and ends on the 20th exactly.
    EXPECT_EQ(perRealFrame, (std::vector<uint64_t>{1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 1}));
    EXPECT_EQ(host->framesRun(), 20u);
    EXPECT_EQ(host->realFramesRun(), perRealFrame.size());
    ASSERT_EQ(gPace.frames.size(), 20u);
    for (size_t i = 0; i < gPace.frames.size(); ++i) {
        EXPECT_EQ(gPace.frames[i], i + 1);
        // Every frame takes the real frame's whole time: the steps are those of 1x.
        EXPECT_FLOAT_EQ(gPace.deltas[i], i >= 9 && i <= 11 ? 0.25f * 0.0001f : 0.25f) << i;
    }
    EXPECT_EQ(gPace.downFrames, std::vector<uint64_t>{6}) << "scripts count the game's frames";
    EXPECT_EQ(gPace.speedAtStart, 1);
    host->Finish();

    // --speed starts the first scene at that speed.
    gPace = PaceLog{};
    o.speed = 3;
    o.scriptPath.clear();
    host = Host::Open(o, scenes, &error);
    ASSERT_TRUE(host) << error;
    host->Frame(o.dt);
    EXPECT_EQ(gPace.speedAtStart, 3);
    EXPECT_EQ(host->framesRun(), 3u);
}

// ---- Scene switches ----

// A scene that asks for `target` in frame `askAt`, and notes what it saw.
struct SwitchLog {
    std::vector<std::string> opened;  // scene name, screen and autoplay as each scene saw them
    std::vector<std::string> quit;
    std::vector<uint64_t> plusFrames;  // run frames (counted across scenes) with plus held
    uint64_t framesSeen = 0;
};
// Lives outside the scenes because a switch replaces the scene and its components, while the
// counts must run on across all of them.
SwitchLog gSwitches;

class Asker : public Component {
public:
    HK_COMPONENT(Asker)
    Asker(std::string target, uint64_t askAt) : target_(std::move(target)), askAt_(askAt) {}
    void Start() override {
        const Screen& s = scene().Get<Input>().screen();
        // An empty autoplay leaves a trailing space, which the expected strings such as "second
        // 800x600 " contain.
        gSwitches.opened.push_back(scene().name + " " + std::to_string(s.width) + "x" +
                                   std::to_string(s.height) + " " +
                                   scene().Get<SceneRun>().autoplay);
    }
    void Update() override {
        // Counted before the key is looked at, so the numbers start at 1. The scene's own
        // frameCount cannot serve here, since it starts again with each scene.
        ++gSwitches.framesSeen;
        if (scene().Get<Input>().GetKey(Key::KeypadPlus))
            gSwitches.plusFrames.push_back(gSwitches.framesSeen);
        // Compared with the scene's own clock. In the round trip, first asks in run frame 3,
        // second in its frame 4, which is run frame 7, and the reopened first in run frame 10. The
        // budget ends there, so that last request opens nothing.
        if (scene().clock().frameCount == askAt_) scene().Get<SceneSwitch>().Open(target_);
    }
    void OnQuit() override { gSwitches.quit.push_back(scene().name); }

private:
    std::string target_;
    uint64_t askAt_;
};

SceneCatalog SwitchingScenes(std::string firstAsksFor) {
    auto scene = [](std::string target, uint64_t askAt) {
        // The name and frame are captured by value because the builder outlives this call and runs
        // again when its scene is reopened.
        return [target, askAt](Scene& s) {
            s.CreateNode("Asker")->AddComponent<Asker>(target, askAt);
            s.Get<SceneRun>().summary = [&s] { return s.name + " summary"; };
        };
    };
    // The last list names the autoplay modes a scene knows. "idle" is missing from second, so
    // switching there drops it, and it stays dropped on the way back to first.
    return {{"first", scene(std::move(firstAsksFor), 3), {"play", "idle"}},
            {"second", scene("first", 4), {"play"}}};
}

TEST_F(HostTest, AScenesRequestOpensAnotherBetweenFrames) {
    struct Case {
        const char* name;
        std::string target;
        std::string autoplay;
        std::vector<std::string> opened, quit;
        std::string summary;
    };
    const Case cases[] = {
        {"there and back, the mode kept where it is known",
         "second",
         "play",
         {"first 800x600 play", "second 800x600 play", "first 800x600 play"},
         {"first", "second", "first"},
         "first summary"},
        {"a mode the other scene does not know is dropped",
         "second",
         "idle",
         {"first 800x600 idle", "second 800x600 ", "first 800x600 "},
         {"first", "second", "first"},
         "first summary"},
        {"an unknown scene leaves the run where it is",
         "nowhere",
         "",
         {"first 800x600 "},
         {"first"},
         "first summary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gSwitches = SwitchLog{};
        HostOptions o;
        o.scene = "first";
        o.frames = 10;
        o.autoplay = c.autoplay;
        o.screenWidth = 800;
        o.screenHeight = 600;
        // Frame 6 of the run is frame 3 of the second scene: scripts count the run's frames.
        o.scriptPath =
            WriteScript(R"([{"frame": 6, "key": {"name": "KeypadPlus", "duration": 0}}])");
        std::string error;
        auto host = Host::Open(o, SwitchingScenes(c.target), &error);
        ASSERT_TRUE(host) << error;
        int hooked = 0;
        host->onSceneSwitched = [&](Scene& s, bool returned) {
            ++hooked;
            EXPECT_EQ(&s, &host->scene());
            EXPECT_FALSE(returned) << "nothing was kept";
        };
        testing::internal::CaptureStderr();
        while (host->Frame(o.dt)) {
        }
        const std::string log = testing::internal::GetCapturedStderr();
        const HostReport r = host->Finish();
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.summary, c.summary);
        EXPECT_EQ(gSwitches.opened, c.opened);
        EXPECT_EQ(gSwitches.quit, c.quit);
        EXPECT_EQ(hooked, host->sceneSwitches());
        EXPECT_EQ(hooked, static_cast<int>(c.opened.size()) - 1);
        EXPECT_EQ(gSwitches.framesSeen, 10u) << "no frame is lost or doubled by a switch";
        EXPECT_EQ(gSwitches.plusFrames, std::vector<uint64_t>{6});
        if (c.target == "nowhere") {
            EXPECT_NE(log.find("\"nowhere\""), std::string::npos) << log;
            EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line: " << log;
        } else {
            EXPECT_EQ(log, "");
        }
    }
}

// ---- Kept scenes ----

// A scene of the kept-scene runs: it notes its frames, what its input shows and its quit, and
// asks for a switch at one of its own frames.
struct KeptLog {
    std::vector<std::string> events;
};
KeptLog gKept;

struct SwitchPlan {
    SceneSwitch::Kind kind = SceneSwitch::Kind::Open;
    std::string target;  // "" asks for nothing
    uint64_t at = 0;     // the scene's own frame
};

class Keeper : public Component {
public:
    HK_COMPONENT(Keeper)
    explicit Keeper(SwitchPlan plan) : plan_(std::move(plan)) {}
    void Start() override { Note("start"); }
    void Update() override {
        const Clock& c = scene().clock();
        std::string seen = "frame " + std::to_string(c.frameCount);
        const Input& in = scene().Get<Input>();
        for (const Touch& t : in.touches()) {
            seen += " finger " + std::to_string(t.fingerId) + " " +
                    (t.phase == TouchPhase::Began       ? "began"
                     : t.phase == TouchPhase::Cancelled ? "cancelled"
                     : t.phase == TouchPhase::Ended     ? "ended"
                                                        : "held");
        }
        if (in.GetMouseButtonUp(0)) seen += " up";
        if (in.GetKey(Key::KeypadPlus)) seen += " plus";
        Note(seen);
        if (c.frameCount != plan_.at || plan_.target.empty()) return;
        SceneSwitch& ask = scene().Get<SceneSwitch>();
        if (plan_.kind == SceneSwitch::Kind::OpenKeeping) ask.OpenKeeping(plan_.target);
        if (plan_.kind == SceneSwitch::Kind::Return) ask.Return(plan_.target);
        if (plan_.kind == SceneSwitch::Kind::Open) ask.Open(plan_.target);
    }
    void OnQuit() override { Note("quit"); }

private:
    void Note(const std::string& what) { gKept.events.push_back(scene().name + " " + what); }
    SwitchPlan plan_;
};

SceneCatalog KeepingScenes(std::vector<std::pair<std::string, SwitchPlan>> plans) {
    SceneCatalog catalog;
    for (auto& [name, plan] : plans) {
        SceneEntry entry;
        entry.name = name;
        entry.build = [plan = plan](Scene& s) {
            s.CreateNode("Keeper")->AddComponent<Keeper>(plan);
            s.Get<SceneSwitch>().onReturnedTo = [&s] {
                gKept.events.push_back(s.name + " returned to at " +
                                       std::to_string(s.clock().frameCount));
            };
        };
        catalog.push_back(std::move(entry));
    }
    return catalog;
}

TEST_F(HostTest, AKeptSceneWaitsAndResumesWhereItStood) {
    using K = SceneSwitch::Kind;
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, SwitchPlan>> plans;
        uint64_t frames;
        std::vector<std::string> events;
        std::vector<bool> switched;  // onSceneSwitched's `returned`, in order
        int keptAtEnd;
    };
    const Case cases[] = {
        {"kept, then returned to: it goes on from its own frame 2",
         {{"first", {K::OpenKeeping, "second", 2}}, {"second", {K::Return, "first", 2}}},
         5,
         {"first start", "first frame 1", "first frame 2", "second start", "second frame 1",
          "second frame 2", "second quit", "first returned to at 2", "first frame 3", "first quit"},
         {false, true},
         0},
        {"a return with nothing kept opens the scene anew",
         {{"second", {K::Return, "first", 1}}, {"first", {}}},
         3,
         {"second start", "second frame 1", "second quit", "first start", "first frame 1",
          "first frame 2", "first quit"},
         {false},
         0},
        {"the scenes kept on the way from the one returned to go with the one leaving",
         {{"first", {K::OpenKeeping, "second", 1}},
          {"second", {K::OpenKeeping, "third", 1}},
          {"third", {K::Return, "first", 1}}},
         4,
         {"first start", "first frame 1", "second start", "second frame 1", "third start",
          "third frame 1", "third quit", "second quit", "first returned to at 1", "first frame 2",
          "first quit"},
         {false, false, true},
         0},
        {"still kept when the run ends: the quit calls reach it last",
         {{"first", {K::OpenKeeping, "second", 1}}, {"second", {}}},
         3,
         {"first start", "first frame 1", "second start", "second frame 1", "second frame 2",
          "second quit", "first quit"},
         {false},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gKept = KeptLog{};
        HostOptions o;
        o.scene = c.plans.front().first;
        o.frames = c.frames;
        std::string error;
        auto host = Host::Open(o, KeepingScenes(c.plans), &error);
        ASSERT_TRUE(host) << error;
        std::vector<bool> switched;
        host->onSceneSwitched = [&](Scene& shown, bool returned) {
            EXPECT_EQ(&shown, &host->scene());
            switched.push_back(returned);
        };
        while (host->Frame(o.dt)) {
        }
        EXPECT_EQ(host->keptScenes(), c.keptAtEnd);
        host->Finish();
        EXPECT_EQ(gKept.events, c.events);
        EXPECT_EQ(switched, c.switched);
    }
}

TEST_F(HostTest, AKeptScenesClockAndInputHoldWhileAnotherRuns) {
    using K = SceneSwitch::Kind;
    gKept = KeptLog{};
    HostOptions o;
    o.scene = "first";
    o.frames = 8;
    // A finger down in the first scene as it is kept, lifted in the second; keys and a tap
    // there; then a tap back in the first.
    o.scriptPath = WriteScript(R"([
        {"frame": 2, "tap": {"x": 10, "y": 10, "duration": 0.05}},
        {"frame": 3, "key": {"name": "KeypadPlus", "duration": 0.02}},
        {"frame": 4, "tap": {"x": 30, "y": 30}},
        {"frame": 7, "tap": {"x": 50, "y": 50}}])");
    std::string error;
    auto host = Host::Open(o,
                           KeepingScenes({{"first", {K::OpenKeeping, "second", 2}},
                                          {"second", {K::Return, "first", 3}}}),
                           &error);
    ASSERT_TRUE(host) << error;
    Scene* first = &host->scene();
    for (int i = 0; i < 2; ++i) host->Frame(o.dt);
    const float timeAtKeep = first->clock().time;
    ASSERT_EQ(host->keptScenes(), 1);
    EXPECT_TRUE(first->suspended());
    for (int i = 0; i < 3; ++i) host->Frame(o.dt);
    EXPECT_EQ(first->clock().frameCount, 2u) << "no frame while kept";
    EXPECT_FLOAT_EQ(first->clock().time, timeAtKeep);
    ASSERT_EQ(&host->scene(), first) << "returned to the very scene";
    EXPECT_FALSE(first->suspended());
    while (host->Frame(o.dt)) {
    }
    host->Finish();
    const std::vector<std::string> expected = {
        "first start",
        "first frame 1",
        "first frame 2 finger 0 began",
        "second start",
        "second frame 1 plus",
        "second frame 2 finger 0 began plus",
        "second frame 3 finger 0 ended up",
        "second quit",
        "first returned to at 2",
        // The finger it held is let go; nothing of the second scene's input reaches it.
        "first frame 3 finger 0 cancelled up",
        "first frame 4 finger 0 began",
        "first frame 5 finger 0 ended up",
        "first quit",
    };
    EXPECT_EQ(gKept.events, expected);
}

TEST_F(HostTest, SnapshotAndHashAtTheEnd) {
    const auto dump = ScratchDir() / "dump.json";
    HostOptions o;
    o.frames = 3;
    o.hash = true;
    o.dumpPath = dump.string();
    const HostReport r = Run(o);
    ASSERT_EQ(r.exitCode, 0);
    ASSERT_TRUE(r.hash);
    std::ifstream in(dump);
    const nlohmann::json s = nlohmann::json::parse(in);
    EXPECT_EQ(s["scene"], "probe");
    EXPECT_EQ(s["clock"]["frameCount"], 3);

    // A dump that cannot be written is refused before the run, not found out at its end.
    o.dumpPath = "/nonexistent/dir/dump.json";
    o.scene = "probe";
    std::string error;
    EXPECT_FALSE(Host::Open(o, TestScenes(), &error));
    EXPECT_EQ(error,
              "--dump /nonexistent/dir/dump.json: cannot be written (No such file or directory)");
}

}  // namespace
}  // namespace hk
