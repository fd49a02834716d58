// The zombie defence's first-time hints in the real scene: tap a ring as the defence begins, tap
// a turret once one stands, drag along the ramp once two do; each goes once the player has done
// it, the card steps aside for the panels, the clock never stops for it, and leaving the mode
// with a hint up forgets it.

#include <gtest/gtest.h>

#include <string>

#include "common/hud/first_hints.h"
#include "platform/services/preferences.h"
#include "scratch_dir.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

class ZombieHintsTest : public ::testing::Test {
protected:
    ZombieHintsTest() : prefs(ScratchDir() / "zombie-hints.json") {
        scene.SetPreferences(&prefs);
        BuildZombiesScene(scene);
        match = scene.Find("ZombieDefence")->GetComponent<GameController>();
        match->spawnZombies = false;
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }
    void Run(float seconds) { Frames(static_cast<int>(seconds / kDt) + 1); }
    std::string Card() {
        NodeHandle text = scene.Find("HintText");  // active only while the card is up
        return text && IsShown(*text) ? text->GetComponent<UiText>()->text : "";
    }
    float Stored(const char* key) { return prefs.GetFloat(key, -1.0f); }
    void TapAt(glm::vec2 at) {
        Input& input = scene.Get<Input>();
        input.PushTouch(0, TouchPhase::Began, at);
        input.PushTouch(0, TouchPhase::Ended, at);
        Frames(3);
    }
    /// Where a tap reaches the lowest empty (or occupied) turret placement in view.
    glm::vec2 PlacementPoint(bool occupied) {
        for (const auto& [placement, at] : ReachablePlacements(scene, *match)) {
            if ((placement->childCount() == 2) == occupied) return at;
        }
        ADD_FAILURE() << "no placement in reach";
        return glm::vec2(0.0f);
    }
    void Build() {
        TapAt(PlacementPoint(false));
        ASSERT_TRUE(scene.Get<Overlay>().PressButtonByName("BuildMachineGunButton"));
        Frames(3);
    }

    Preferences prefs;
    Scene scene;
    GameController* match = nullptr;
};

TEST_F(ZombieHintsTest, EachComesAtItsMomentAndGoesOnceItsLessonIsLearnt) {
    EXPECT_EQ(Card(), "Tap a ring on the wall to build a turret.");
    TapAt(PlacementPoint(false));
    ASSERT_TRUE(scene.Find("TurretBuildPanel"));
    EXPECT_EQ(Card(), "") << "the build panel opened: learnt";
    EXPECT_EQ(Stored("Hint.Zombies.Build"), 1.0f);
    ASSERT_TRUE(scene.Get<Overlay>().PressButtonByName("BuildMachineGunButton"));
    Frames(3);
    Run(tuning::kHintGapSeconds + 0.1f);
    EXPECT_EQ(Card(), "Tap a turret to upgrade it or sell it.");
    EXPECT_FLOAT_EQ(scene.clock().timeScale, 1.0f) << "a hint never stops the clock";

    TapAt(PlacementPoint(true));
    ASSERT_TRUE(scene.Find("TurretUpgradePanel"));
    EXPECT_EQ(Stored("Hint.Zombies.Turret"), 1.0f);
    match->Select(NodeHandle());  // the panel closed
    Frames(2);

    Build();
    Run(tuning::kHintGapSeconds + 0.1f);
    EXPECT_EQ(Card(), "Drag up or down to move along the ramp.");
    // Open a panel while it shows: the card steps aside and its time stands still.
    TapAt(PlacementPoint(false));
    ASSERT_TRUE(scene.Find("TurretBuildPanel"));
    EXPECT_EQ(Card(), "");
    Run(tuning::kHintSeconds + 1.0f);
    EXPECT_EQ(Stored("Hint.Zombies.Ramp"), -1.0f);
    match->Select(NodeHandle());
    Frames(2);
    EXPECT_EQ(Card(), "Drag up or down to move along the ramp.");

    // A whole turn up the ramp: a drag downwards.
    Input& input = scene.Get<Input>();
    const glm::vec2 from(960.0f, 800.0f);
    input.PushTouch(0, TouchPhase::Began, from);
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        input.PushTouch(0, TouchPhase::Moved,
                        from - glm::vec2(0.0f, 20.0f * static_cast<float>(i)));
        Frames(1);
    }
    input.PushTouch(0, TouchPhase::Ended, from - glm::vec2(0.0f, 200.0f));
    Run(1.0f);
    EXPECT_EQ(Card(), "");
    EXPECT_EQ(Stored("Hint.Zombies.Ramp"), 1.0f);
}

TEST(ZombieHints, WhatThePlayerDidWhileEveryHintWasSeenIsNoLessonOfHintsBroughtBack) {
    Preferences prefs(ScratchDir() / "zombie-hints-again.json");
    for (const char* key : {"Hint.Zombies.Build", "Hint.Zombies.Turret", "Hint.Zombies.Ramp"}) {
        prefs.SetFloat(key, 1.0f);
    }
    Scene scene;
    scene.SetPreferences(&prefs);
    BuildZombiesScene(scene);
    GameController& match = *scene.Find("ZombieDefence")->GetComponent<GameController>();
    match.spawnZombies = false;
    for (int i = 0; i < 3; ++i) scene.Frame(kDt);
    // The build panel opened while every hint is seen, and still open as they come back.
    const auto placements = ReachablePlacements(scene, match);
    ASSERT_FALSE(placements.empty());
    Input& input = scene.Get<Input>();
    input.PushTouch(0, TouchPhase::Began, placements.front().second);
    input.PushTouch(0, TouchPhase::Ended, placements.front().second);
    for (int i = 0; i < 3; ++i) scene.Frame(kDt);
    ASSERT_TRUE(match.placementSelected());
    common::ShowHintsAgain(scene);
    for (int i = 0; i < 3; ++i) scene.Frame(kDt);
    match.Select(NodeHandle());
    for (int i = 0; i < 90; ++i) scene.Frame(kDt);
    NodeHandle text = scene.Find("HintText");
    ASSERT_TRUE(text) << "the hint is up";
    EXPECT_EQ(text->GetComponent<UiText>()->text, "Tap a ring on the wall to build a turret.");
}

TEST_F(ZombieHintsTest, LeavingWithAHintUpForgetsIt) {
    ASSERT_NE(Card(), "");
    scene.Quit();
    EXPECT_EQ(Stored("Hint.Zombies.Build"), -1.0f);
    Scene again;
    again.SetPreferences(&prefs);
    BuildZombiesScene(again);
    again.Frame(kDt);
    again.Frame(kDt);
    NodeHandle text = again.Find("HintText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetComponent<UiText>()->text, "Tap a ring on the wall to build a turret.");
}

}  // namespace
}  // namespace hk::zombies
