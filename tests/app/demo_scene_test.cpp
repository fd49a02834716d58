// The demo scene through the host: reproducible runs, its randomness, its input and its summary.

#include <gtest/gtest.h>

#include "scratch_dir.h"

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/scene.h"
#include "platform/host/host.h"
#include "platform/host/snapshot.h"
#include "scenes/demo_scene.h"
#include "scenes/scene_registry.h"

namespace hk {
namespace {

constexpr const char* kScript = R"([
    {"at": 0.5, "tap": {"nx": 0.3, "ny": 0.6}},
    {"at": 1.0, "drag": {"from": {"x": 100, "y": 100}, "to": {"x": 900, "y": 500},
                         "duration": 0.5}},
    {"at": 2.0, "pinch": {"centre": {"nx": 0.5, "ny": 0.5}, "startDistance": 100,
                          "endDistance": 400, "duration": 0.3}},
    {"at": 2.5, "key": {"name": "KeypadPlus", "duration": 1.0}},
    {"frame": 200, "press": "SpawnButton"}
])";

std::string ScriptFile() {
    const auto file = ScratchDir() / "script.json";
    std::ofstream(file) << kScript;
    return file.string();
}

struct Result {
    uint64_t hash = 0;
    std::string summary;
    int exitCode = -1;
    int taps = 0, presses = 0, sparks = 0, gone = 0;
    float speed = 0.0f;
};

Result RunDemo(uint64_t seed, const std::string& script) {
    HostOptions o;
    o.scene = "demo";
    o.seed = seed;
    o.seconds = 5.0;
    o.hash = true;
    o.scriptPath = script;
    std::string error;
    auto host = Host::Open(o, Scenes(), &error);
    EXPECT_TRUE(host) << error;
    Result r;
    if (!host) return r;
    while (host->Frame(o.dt)) {
    }
    if (Node* demo = host->scene().Find("Demo").get()) {
        const auto* d = demo->GetComponent<DemoDirector>();
        r.taps = d->taps();
        r.presses = d->buttonPresses();
        r.sparks = d->sparksSpawned();
        r.gone = d->sparksGone();
        r.speed = d->speedFactor();
    }
    const HostReport report = host->Finish();
    r.hash = report.hash.value_or(0);
    r.summary = report.summary;
    r.exitCode = report.exitCode;
    return r;
}

TEST(DemoScene, SameSeedAndScriptGiveTheSameHash) {
    const std::string script = ScriptFile();
    const Result a = RunDemo(3, script);
    const Result b = RunDemo(3, script);
    ASSERT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.hash, b.hash);
    EXPECT_EQ(a.summary, b.summary);

    EXPECT_NE(a.hash, RunDemo(4, script).hash) << "the seed places the orbits";
    EXPECT_NE(a.hash, RunDemo(3, "").hash) << "the script's input changes the run";
}

TEST(DemoScene, ScriptedInputReachesTheGame) {
    const Result r = RunDemo(1, ScriptFile());
    ASSERT_EQ(r.exitCode, 0);
    // The tap, the drag's touch-down and the pinch's first finger press the primary button; the
    // button press is on the overlay and counts as a press, not a tap.
    EXPECT_EQ(r.taps, 3);
    EXPECT_EQ(r.presses, 1);
    EXPECT_NEAR(r.speed, 2.0f, 1e-4f) << "one second of KeypadPlus doubles the orbit speed";
    // The routine's first wait starts in frame 1 (game time 1/60 s), so its sparks come at
    // 0.5 k + 1/60 s: 9 of them in 5 s. One more per tap and press.
    EXPECT_EQ(r.sparks, 9 + 3 + 1);
    EXPECT_GT(r.gone, 0);
    EXPECT_LT(r.gone, r.sparks);
}

TEST(DemoScene, SummaryLine) {
    const Result r = RunDemo(1, "");
    // 4 overlay and demo nodes, 5 orbiters and the 3 sparks of the last 1.5 s; the sparks of
    // up to 3.5 s are gone.
    EXPECT_EQ(r.summary,
              "demo: 300 frames, 5.00 s game time, 12 nodes, 9 sparks made, 6 gone, 0 taps, "
              "0 button presses, orbit speed x1.00");
    EXPECT_EQ(r.summary.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace hk
