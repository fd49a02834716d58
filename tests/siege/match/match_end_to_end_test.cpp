// One whole match through the host, as the game binary runs it headless: the idle bot presses
// Start and dismisses the instructions, the spiders climb with no one marking them until the
// defenders are worn down, the first to reach the princess ends the match, and the best time
// lands in the preferences file.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/host/host.h"
#include "platform/services/preferences.h"
#include "scratch_dir.h"
#include "siege/scene/siege_scene.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

/// Points the preferences store at the test's own folder while it lives.
class DataDir {
public:
    explicit DataDir(const std::string& dir) {
        if (const char* old = getenv("HEXKEEP_DATA_DIR")) old_ = old;
        setenv("HEXKEEP_DATA_DIR", dir.c_str(), 1);
    }
    ~DataDir() { setenv("HEXKEEP_DATA_DIR", old_.c_str(), 1); }

private:
    std::string old_;
};

TEST(SiegeEndToEnd, AnIdleMatchRunsFromTheMenuToTheGameOverAndKeepsTheBestTime) {
    const DataDir data(ScratchDir().string());
    HostOptions options;
    options.scene = "siege";
    options.seed = 7;
    options.seconds = 300.0;  // the spearmen and crossbows hold the top for a few minutes
    options.autoplay = "idle";
    options.headless = true;
    std::string error;
    std::unique_ptr<Host> host = Host::Open(options, {SiegeSceneEntry()}, &error);
    ASSERT_TRUE(host) << error;
    Scene& scene = host->scene();
    auto* controller = scene.Find("GameController")->GetComponent<PrincessGameController>();
    auto* movement = scene.Find("Princess")->GetComponent<PrincessMovement>();
    NodeHandle princess = movement->nodeHandle();
    NodeHandle camera = scene.Find("Main Camera");
    NodeHandle gameOver;
    scene.ForEachNode([&](Node& n) {
        if (n.name == "GameOverPanel") gameOver = n.handle();
    });
    auto time = [&] { return FieldsOf(*controller)["time"].get<float>(); };

    bool instructionsWaited = false;  // shown, with the clock stopped
    bool matchRan = false;            // instructions gone, the clock running
    float highestSpider = -100.0f;
    double deathAt = -1.0, overAt = -1.0;
    float cameraTwoSecondsOn = 0.0f;
    float timeAtOver = 0.0f;
    while (host->Frame(options.dt)) {
        const Clock& clock = scene.clock();
        if (scene.Find("InstructionsPanel")) {
            instructionsWaited = instructionsWaited || clock.timeScale < 0.001f;
            continue;
        }
        if (!instructionsWaited) continue;
        matchRan = matchRan || (clock.timeScale == 1.0f && time() > 0.0f);
        for (const Ref<Spider>& spider :
             scene.Find("GameController")->GetComponent<SpidersManager>()->spiders) {
            if (spider && spider->isAlive) {
                highestSpider = std::max(highestSpider, spider->node().position().y);
            }
        }
        const bool dead = FieldsOf(*movement)["isDead"].get<bool>();
        if (dead && deathAt < 0.0) {
            deathAt = clock.time;
            EXPECT_EQ(controller->currentGameState, GameState::Playing);
        }
        if (deathAt >= 0.0 && cameraTwoSecondsOn == 0.0f && clock.time >= deathAt + 2.1) {
            cameraTwoSecondsOn = camera->position().y;
        }
        if (controller->currentGameState == GameState::Over && overAt < 0.0) {
            overAt = clock.time;
            timeAtOver = time();
        }
    }
    EXPECT_TRUE(instructionsWaited);
    EXPECT_TRUE(matchRan);
    EXPECT_GT(highestSpider, 27.0f);  // one got over the parapet onto the top
    ASSERT_GE(deathAt, 0.0);
    EXPECT_NEAR(cameraTwoSecondsOn, 45.0f, 0.1f);  // the camera rose over the tower
    ASSERT_GE(overAt, 0.0);
    EXPECT_NEAR(overAt - deathAt, 5.0, 0.05);
    EXPECT_EQ(controller->currentGameState, GameState::Over);
    EXPECT_FALSE(princess->activeSelf());
    EXPECT_TRUE(gameOver->activeSelf());
    EXPECT_LT(scene.clock().timeScale, 0.001f);

    const HostReport report = host->Finish();
    EXPECT_EQ(report.exitCode, 0);
    EXPECT_NE(report.summary.find("state Over"), std::string::npos) << report.summary;
    EXPECT_NE(report.summary.find("matches 1"), std::string::npos) << report.summary;
    const Preferences stored(Preferences::DefaultFile());
    ASSERT_TRUE(stored.HasKey("BestTime"));
    EXPECT_EQ(stored.GetFloat("BestTime"), timeAtOver);
    EXPECT_GT(timeAtOver, 20.0f);  // the fast spiders need most of half a minute
}

}  // namespace
}  // namespace hk::siege
