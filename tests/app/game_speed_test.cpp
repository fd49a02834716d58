// Game speed: at 2x the game takes exactly the frames it takes at 1x, two for each real frame,
// so a bot's run ends in the same state — the speed button's caption aside — in half the real
// frames while a match runs, and the best time it stores counts game time.

#include <gtest/gtest.h>

#include "scoped_env.h"
#include "scratch_dir.h"

#include <fstream>
#include <string>
#include <string_view>

#include "platform/host/host.h"
#include "platform/host/snapshot.h"
#include "scenes/scene_registry.h"

namespace hk {
namespace {

using nlohmann::json;

struct PacedRun {
    json snapshot;
    uint64_t frames = 0;
    uint64_t realFrames = 0;
    std::string summary;
};

PacedRun RunAt(int speed, const std::string& scene, const std::string& autoplay, double seconds) {
    // Each run from an empty store, as the determinism runs are.
    ScopedEnv env;
    env.Set("HEXKEEP_DATA_DIR", (ScratchDir() / ("data-" + std::to_string(speed))).string());
    HostOptions o;
    o.scene = scene;
    o.autoplay = autoplay;
    o.seed = 7;
    o.seconds = seconds;
    o.speed = speed;
    o.dumpPath = (ScratchDir() / ("dump-" + std::to_string(speed) + ".json")).string();
    std::string error;
    auto host = Host::Open(o, Scenes(), &error);
    EXPECT_TRUE(host) << error;
    PacedRun run;
    if (!host) return run;
    while (host->Frame(o.dt)) {
    }
    run.frames = host->framesRun();
    run.realFrames = host->realFramesRun();
    const HostReport report = host->Finish();
    EXPECT_EQ(report.exitCode, 0) << report.error;
    run.summary = report.summary;
    std::ifstream in(o.dumpPath);
    run.snapshot = json::parse(in);
    return run;
}

/// The snapshot without the speed button's own caption, the one thing the speed shows.
json WithoutTheSpeedCaption(json snapshot) {
    int captions = 0;
    for (json& node : snapshot["nodes"]) {
        const std::string path = node["path"];
        if (!std::string_view(path).ends_with("/SpeedButton/Caption")) continue;
        for (json& c : node["components"]) {
            if (c["type"] == "UiText") c["fields"].erase("text");
        }
        ++captions;
    }
    EXPECT_EQ(captions, 1);
    return snapshot;
}

TEST(GameSpeed, ABotsRunAtTwiceTheSpeedEndsAsAt1xInFewerRealFrames) {
    struct Case {
        const char* scene;
        const char* autoplay;
        double seconds;
    };
    // The siege's idle bot holds out to a game over at 3:22 (and the end sequence): the best
    // time is stored within the run. The zombie defence has no clock of its own to stop.
    const Case cases[] = {
        {"siege", "play", 60.0}, {"siege", "idle", 210.0}, {"zombies", "play", 60.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " " + c.autoplay);
        const PacedRun normal = RunAt(1, c.scene, c.autoplay, c.seconds);
        const PacedRun fast = RunAt(2, c.scene, c.autoplay, c.seconds);
        EXPECT_EQ(fast.frames, normal.frames) << "the same frames of the game";
        EXPECT_EQ(normal.realFrames, normal.frames);
        // Two a real frame while the clock runs; one behind the menu and the panels.
        EXPECT_LT(fast.realFrames, normal.frames * 3 / 4);
        EXPECT_EQ(fast.summary, normal.summary);
        const json a = WithoutTheSpeedCaption(normal.snapshot);
        const json b = WithoutTheSpeedCaption(fast.snapshot);
        EXPECT_EQ(SnapshotHash(a), SnapshotHash(b));
        if (a != b) ADD_FAILURE() << "the runs differ: " << json::diff(a, b).dump().substr(0, 2000);
        EXPECT_EQ(b["clock"]["time"], a["clock"]["time"]) << "game time";
        if (std::string(c.autoplay) == "idle") {
            ASSERT_TRUE(b["preferences"].contains("BestTime")) << "the match ended in the run";
            EXPECT_EQ(b["preferences"]["BestTime"], a["preferences"]["BestTime"]);
            EXPECT_GT(b["preferences"]["BestTime"].get<double>(),
                      static_cast<double>(fast.realFrames) / 60.0)
                << "the best time counts game time, not the real time a 2x match takes";
        }
    }
}

}  // namespace
}  // namespace hk
