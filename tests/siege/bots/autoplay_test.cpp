// The play bot spends its gold and pours oil the way a player does: through the overlay's
// buttons, reading the gold off the counter; it presses only what a player could reach, and
// starts again from the menu wherever it finds it.

#include <gtest/gtest.h>

#include <string>

#include "siege/bots/siege_autoplay.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

TEST(SiegeAutoplay, ThePlayBotBuysAndPoursThroughTheOverlay) {
    SiegeScene s(7);
    ASSERT_TRUE(InstallSiegeAutoplay(s.scene, "play", *s.controller));
    SiegeAutoplay* bot = s.Get<SiegeAutoplay>("Autoplay");
    ASSERT_NE(bot, nullptr);

    // The bot calls no operation of the game: what it buys and pours shows in the match.
    int oilsSeen = 0;
    NodeHandle lastOil;
    bool upgradesPanelUsed = false;
    // Long enough for spiders to crowd the face in view while the oil is charged, however the
    // bot's taps fall (it leaves spiders under the advert banner alone).
    for (int frame = 0; frame < 60 * 240; ++frame) {
        s.Frames(1);
        upgradesPanelUsed = upgradesPanelUsed || s.Find("UpgradesPanel")->activeSelf();
        const nlohmann::json f = s.Fields();
        if (!f["boilingOil"].is_null() && s.scene.Find("BoilingOil").get() != lastOil.get()) {
            lastOil = s.scene.Find("BoilingOil");
            ++oilsSeen;
        }
    }
    EXPECT_GT(bot->purchases(), 0);
    EXPECT_GT(bot->pours(), 0);
    EXPECT_GT(oilsSeen, 0);
    EXPECT_TRUE(upgradesPanelUsed);
    int bought = 0;
    for (int side = 0; side < 6; ++side) {
        const auto* zone = s.tower->GetUpgradeZone(side)->GetComponent<UpgradeZone>();
        bought += zone->fireRateUpgradeLevel + zone->damageUpgradeLevel + zone->numberOfBowmen;
    }
    EXPECT_GT(bought, 6);  // more than the one bowman a side starts with
    // It leaves the panel again once it has spent what it can: the match goes on.
    for (int frame = 0; frame < 60 * 10 && s.Find("UpgradesPanel")->activeSelf(); ++frame) {
        s.Frames(1);
    }
    EXPECT_FALSE(s.Find("UpgradesPanel")->activeSelf());
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
}

class PlayBotTest : public ::testing::Test {
protected:
    PlayBotTest() {
        EXPECT_TRUE(InstallSiegeAutoplay(s.scene, "play", *s.controller));
        bot = s.Get<SiegeAutoplay>("Autoplay");
        s.Frames(60 * 3);  // Start, the gates, the instructions: playing
    }
    int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++n;
        }
        return n;
    }

    SiegeScene s{7, "play-bot.json"};
    SiegeAutoplay* bot = nullptr;
};

TEST_F(PlayBotTest, ItNeverPressesAButtonOutOfReachAndSaysSoOnce) {
    // Something over the game-over panel: its "Play again" is shown but out of reach.
    s.controller->GameOver(0);
    NodeHandle cover = s.scene.CreateNode("Cover", s.Find("Overlay")->handle());
    cover->AddComponent<UiRect>()->Stretch();
    cover->AddComponent<UiImage>();
    testing::internal::CaptureStderr();
    s.Frames(60 * 20);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(said, "\"RestartButton\" is hidden, off the screen or covered"), 1) << said;
    EXPECT_EQ(Count(said, "covered by another element"), 0) << said;
    EXPECT_EQ(bot->restarts(), 0);
    EXPECT_TRUE(s.Find("GameOverPanel")->activeSelf());

    // In reach again: pressed at once, a new match.
    s.scene.Destroy(cover);
    s.Frames(30);
    EXPECT_EQ(bot->restarts(), 1);
    EXPECT_FALSE(s.Find("GameOverPanel")->activeSelf());
}

TEST_F(PlayBotTest, ItStartsANewGameWhereverItFindsTheMenu) {
    s.hud->ShowPause();
    s.controller->BackToMenu();
    s.Frames(60);
    ASSERT_TRUE(s.Get<Animator>("GameMenu")->IsInState("Closed"));
    s.Frames(60 * 3);
    EXPECT_TRUE(s.Get<Animator>("GameMenu")->IsInState("Open"));
    EXPECT_FALSE(s.Find("InstructionsPanel")->activeSelf());  // dismissed: playing again
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
}

}  // namespace
}  // namespace hk::siege
