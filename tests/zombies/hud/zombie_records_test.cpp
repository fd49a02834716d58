// The zombie defence's records in the real scene: the best wave is stored as waves are reached
// and never goes down (whatever this visit or another game reached), the tally adds up over
// visits, a stored value that cannot be a wave or a count falls back with one line and is put
// right by the next store, and the leave panel shows the visit over a stopped clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/scene_switch.h"
#include "platform/services/preferences.h"
#include "scratch_dir.h"
#include "zombies/hud/zombie_records.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/scene/zombie_tally.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

/// One visit to the defence, its store in the test's folder; no zombies come unless asked.
struct Visit {
    explicit Visit(const std::string& store) : prefs(ScratchDir() / store) {
        scene.SetPreferences(&prefs);
        BuildZombiesScene(scene);
        match = scene.Find("ZombieDefence")->GetComponent<GameController>();
        match->spawnZombies = false;
        records = scene.Find("Overlay")->GetComponent<ZombieRecords>();
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    /// The match moves on to wave `wave`, as its waves would take it.
    void ReachWave(int wave) {
        match->waveNumber = wave;
        Frames(1);
    }
    /// What the turrets did this visit, as the templates count it.
    void Tally(int kills, int built, int credits) {
        ZombieTally& t = scene.Get<ZombieTally>();
        t.zombiesKilled += kills;
        t.turretsBuilt += built;
        match->AddCredits(credits);
    }
    float Stored(const char* key) const { return prefs.GetFloat(key, -1.0f); }
    std::string Text(const char* node) { return scene.Find(node)->GetComponent<UiText>()->text; }

    Preferences prefs;
    Scene scene;
    GameController* match = nullptr;
    ZombieRecords* records = nullptr;
};

TEST(ZombieRecords, TheBestWaveNeverGoesDown) {
    struct Case {
        float stored;  // -1: none
        int reached;
        float kept;
    };
    const Case cases[] = {{-1.0f, 3, 3.0f}, {12.0f, 3, 12.0f}, {2.0f, 5, 5.0f}, {5.0f, 5, 5.0f}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << ", reached " << c.reached);
        const std::string store = "best-" + std::to_string(n++) + ".json";
        if (c.stored >= 0.0f) Preferences(ScratchDir() / store).SetFloat(kBestWaveKey, c.stored);
        Visit v(store);
        for (int wave = 2; wave <= c.reached; ++wave) {
            v.ReachWave(wave);
            EXPECT_GE(v.Stored(kBestWaveKey), static_cast<float>(wave)) << "stored as reached";
        }
        v.scene.Quit();
        EXPECT_EQ(v.Stored(kBestWaveKey), c.kept);
        EXPECT_EQ(v.Text("BestWaveText"), "Best wave " + std::to_string(static_cast<int>(c.kept)));
    }
    // Another game on the same store (another window) reaches further meanwhile and saves: this
    // one's later saves keep the better wave.
    Visit v("best-shared.json");
    v.ReachWave(4);
    Preferences(ScratchDir() / "best-shared.json").StoreLarger(kBestWaveKey, 20.0f);
    v.ReachWave(5);
    v.ReachWave(6);
    EXPECT_EQ(v.Text("BestWaveText"), "Best wave 20") << "the label follows the store";
    v.scene.Quit();
    EXPECT_EQ(v.Stored(kBestWaveKey), 20.0f);
}

TEST(ZombieRecords, TheTallyAddsUpOverVisits) {
    {
        Visit first("totals.json");
        first.Tally(7, 2, 35);
        first.ReachWave(2);  // a wave's pay is earned too (here it is 35 alone: waves are off)
        EXPECT_EQ(first.Text("TallyText"), "7 kills · 35 credits earned · 2 built");
        first.scene.Quit();
        EXPECT_EQ(first.Stored(kKillsKey), 7.0f);
        EXPECT_EQ(first.Stored(kTurretsBuiltKey), 2.0f);
        EXPECT_EQ(first.Stored(kCreditsEarnedKey), 35.0f);
    }
    Visit second("totals.json");
    EXPECT_EQ(second.Text("TallyText"), "0 kills · 0 credits earned · 0 built")
        << "the line is this visit's";
    second.Tally(1, 1, 5);
    second.match->AddCredits(-40);  // what is spent or given back is not earned
    ASSERT_TRUE(second.scene.Get<Overlay>().PressButtonByName("SiegeButton"));
    second.Frames(3);
    EXPECT_EQ(second.Stored(kKillsKey), 8.0f) << "stored as the leave panel opens";
    EXPECT_EQ(second.Stored(kCreditsEarnedKey), 40.0f);
    EXPECT_EQ(second.Text("LeaveKills"), "1");
    EXPECT_EQ(second.Text("LeaveCredits"), "5");
    EXPECT_EQ(second.Text("LeaveTurrets"), "1");
    EXPECT_EQ(second.Text("LeaveTotals"), "All defences:\n8 kills · 40 credits · 3 turrets");
}

TEST(ZombieRecords, AStoredValueThatIsNoWaveOrCountFallsBackWithOneLineAndIsPutRight) {
    struct Case {
        const char* key;
        float stored;
        float after;  // once the visit has reached wave 3 with 2 kills
    };
    const Case cases[] = {
        {kBestWaveKey, 0.0f, 3.0f}, {kBestWaveKey, -3.0f, 3.0f}, {kBestWaveKey, 2.5f, 3.0f},
        {kBestWaveKey, 1e9f, 3.0f}, {kKillsKey, -1.0f, 2.0f},    {kKillsKey, 0.5f, 2.0f},
        {kKillsKey, 1e30f, 2.0f},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.stored);
        const std::string store = "bad-" + std::to_string(n++) + ".json";
        Preferences(ScratchDir() / store).SetFloat(c.key, c.stored);
        testing::internal::CaptureStderr();
        auto v = std::make_unique<Visit>(store);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("preferences: \"") + c.key + "\" is "), std::string::npos)
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(v->Stored(c.key), c.stored) << "left as it is until the game stores";
        v->Tally(2, 0, 0);
        v->ReachWave(2);
        v->ReachWave(3);
        EXPECT_EQ(v->Stored(c.key), c.after);
    }
}

TEST(ZombieRecords, TheLeavePanelStopsTheClockAndEitherStaysOrGoes) {
    Visit v("leave.json");
    v.ReachWave(4);
    v.Tally(12, 3, 60);
    ASSERT_TRUE(v.scene.Get<Overlay>().PressButtonByName("SiegeButton"));
    v.Frames(3);
    ASSERT_TRUE(v.scene.Find("LeavePanel")->activeInHierarchy());
    EXPECT_LT(v.scene.clock().timeScale, 0.01f);
    EXPECT_EQ(v.Text("LeaveWave"), "4");
    EXPECT_EQ(v.Text("LeaveBest"), "New best wave!");
    EXPECT_EQ(v.scene.Get<SceneSwitch>().requested(), "");
    EXPECT_TRUE(v.scene.Get<Overlay>().IsPointOverOverlay({5.0f, 540.0f}))
        << "the panel takes every touch off the game";

    ASSERT_TRUE(v.scene.Get<Overlay>().PressButtonByName("StayButton"));
    v.Frames(3);
    EXPECT_FALSE(v.records->leavePanel->node().activeInHierarchy());
    EXPECT_FLOAT_EQ(v.scene.clock().timeScale, 1.0f);
    EXPECT_EQ(v.scene.Get<SceneSwitch>().requested(), "");

    ASSERT_TRUE(v.scene.Get<Overlay>().PressButtonByName("SiegeButton"));
    v.Frames(3);
    ASSERT_TRUE(v.scene.Get<Overlay>().PressButtonByName("LeaveButton"));
    v.Frames(3);
    EXPECT_EQ(v.scene.Get<SceneSwitch>().requested(), "siege");
    EXPECT_EQ(v.Stored(kBestWaveKey), 4.0f);
}

}  // namespace
}  // namespace hk::zombies
