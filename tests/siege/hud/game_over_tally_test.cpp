// The game-over panel's tally on a match whose every figure is known: five spiders of the four
// kinds killed (40 gold of pay), three purchases (40 gold) and one refused, two pours, three
// defenders lost on two sides and the princess reached from side index 3. A restart clears it.

#include <gtest/gtest.h>

#include <string>

#include "siege/defenders/upgrade_zone.h"
#include "siege/hud/game_over_summary.h"
#include "siege/scene/siege_summary.h"
#include "siege/scene/spider_templates.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

class GameOverTallyTest : public ::testing::Test {
protected:
    GameOverTallyTest() {
        s.UseLightSpiders();  // the spawner's spiders stay on the ground, uncounted and unhurt
        s.BeginMatch();
        tally().NewMatch();  // as the Start button does
        s.Frames(2);
    }

    SiegeTally& tally() { return *s.Get<SiegeTally>("SiegeRun"); }
    UpgradeZone& Zone(int side) {
        return *s.tower->GetUpgradeZone(side)->GetComponent<UpgradeZone>();
    }
    /// A spider of that kind, made by the match's own counted template, killed outright.
    void Kill(SpiderKind kind, int side) {
        const TemplateRef counted = tally().Counting(MakeSpiderTemplate(kind));
        const glm::vec3 face = SideDirection(side);
        NodeHandle node = s.scene.Instantiate(counted, 8.6f * face, LookRotation(kWorldUp, face),
                                              s.spiders->child(side));
        Spider* spider = node->GetComponent<Spider>();
        spider->side = side;
        spider->gameController = s.controller;
        s.Frames(1);
        spider->ReceiveDamage(1000.0f, false);
        s.Frames(1);
    }
    std::string Value(const char* row) {
        return s.Find(row)->FindChild("Value")->GetComponent<UiText>()->text;
    }

    SiegeScene s{7, "tally.json"};
};

TEST_F(GameOverTallyTest, ThePanelCountsWhatTheMatchDid) {
    Kill(SpiderKind::Normal, 0);  // 3 gold
    Kill(SpiderKind::Fast, 1);    // 2
    Kill(SpiderKind::Fast, 1);    // 2
    Kill(SpiderKind::Big, 4);     // 8
    Kill(SpiderKind::Boss, 5);    // 25
    ASSERT_EQ(s.controller->goldAmount(), 40);
    s.controller->AddBowman();              // 20
    s.controller->UpgradeBowmenFireRate();  // 10
    s.controller->UpgradeBowmenDamage();    // 10
    s.controller->UpgradeBowmenDamage();    // refused: no gold left
    s.controller->SpawnBoilingOil();
    s.controller->SpawnBoilingOil();
    Zone(2).KillBowman(0);
    Zone(2).KillBowman(0);
    Zone(5).KillBowman(0);
    s.Frames(2);
    s.controller->GameOver(3);
    s.Frames(2);

    ASSERT_TRUE(s.Find("GameOverPanel")->activeInHierarchy());
    EXPECT_EQ(Value("Spiders killed"), "5");
    EXPECT_EQ(s.Get<UiText>("KilledByKind")->text, "1 normal · 2 fast · 1 big · 1 boss");
    EXPECT_EQ(Value("Gold earned"), "40");
    EXPECT_EQ(Value("Gold spent"), "40");
    EXPECT_EQ(Value("Boiling oil poured"), "2");
    EXPECT_EQ(Value("Defenders lost"), "3");
    EXPECT_EQ(Value("She fell on side"), "4") << "sides are counted from 1 for players";
    const MatchTally& t = s.controller->matchTally();
    EXPECT_EQ(t.goldEarned, 40);
    EXPECT_EQ(t.goldSpent, 40);
    EXPECT_EQ(t.oilPoured, 2);
    EXPECT_EQ(t.fellOnSide, 3);

    // Play again (its button takes taps after half a second): a new tally.
    s.Frames(40);
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName("RestartButton"));
    s.Frames(3);
    const MatchTally& fresh = s.controller->matchTally();
    EXPECT_EQ(fresh.goldEarned, 0);
    EXPECT_EQ(fresh.goldSpent, 0);
    EXPECT_EQ(fresh.oilPoured, 0);
    EXPECT_EQ(fresh.fellOnSide, -1);
    EXPECT_EQ(Zone(2).defendersLost(), 0);
    EXPECT_EQ(tally().killed(SiegeTally::kFast), 0);
}

TEST_F(GameOverTallyTest, FiguresAreWrittenOutInFull) {
    // A kill that pays a fortune (from outside the counted templates: no kind).
    s.controller->SpiderDied(1234567);
    s.controller->GameOver(0);
    s.Frames(2);
    EXPECT_EQ(Value("Gold earned"), "1234567");
    EXPECT_EQ(Value("Spiders killed"), "0");
    EXPECT_EQ(s.Get<UiText>("KilledByKind")->text, "0 normal · 0 fast · 0 big · 0 boss");
    EXPECT_EQ(Value("She fell on side"), "1");
}

}  // namespace
}  // namespace hk::siege
