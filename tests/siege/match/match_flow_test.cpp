// The match from the menu to the game over: the clock settings, start, restart, menu and quit,
// gold and fear, the warning with its music cross-fade, and the end sequence with the best time.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "siege/scene/spider_templates.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

// Stopped means a scale of 0.0001 and not zero, so game time still crawls: ten real seconds count
// 1 ms. The scale, the controller's paused field and the screen-sleep setting are checked together
// because the tests expect them to change as one.
void ExpectClockStopped(SiegeScene& s) {
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 0.0001f);
    EXPECT_TRUE(s.Fields()["paused"].get<bool>());
    EXPECT_EQ(s.scene.clock().screenSleep, ScreenSleep::FollowSystem);
}

// The counterpart for play: full speed, not paused, and the screen held awake. It compares the
// scale with 1, so a leftover slow-down fails as well as a full stop.
void ExpectClockRunning(SiegeScene& s) {
    EXPECT_FLOAT_EQ(s.scene.clock().timeScale, 1.0f);
    EXPECT_FALSE(s.Fields()["paused"].get<bool>());
    EXPECT_EQ(s.scene.clock().screenSleep, ScreenSleep::KeepAwake);
}

// Asks for activeInHierarchy, so a panel counts as shown only if its parents are active too. The
// name must exist in the scene, since the found node is used without a check.
bool Active(SiegeScene& s, const char* name) {
    return s.Find(name)->activeInHierarchy();
}

// ---- Set-up, start, menu, quit ----

TEST(MatchFlow, SceneStartsBehindTheMenuWithTheClockStoppedAndCalmMusic) {
    SiegeScene s;
    ExpectClockStopped(s);
    EXPECT_TRUE(s.Music("CalmMusic")->isPlaying());
    EXPECT_FALSE(s.Music("TenseMusic")->isPlaying());
    EXPECT_FALSE(s.Music("FranticMusic")->isPlaying());
    // The state is Playing even behind the menu, so currentGameState alone can't tell a waiting
    // menu from a running match; the clock settings do that.
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    EXPECT_TRUE(s.Get<Animator>("GameMenu")->IsInState("Closed"));
    const auto f = s.Fields();
    EXPECT_EQ(f["gold"], 0);
    EXPECT_EQ(f["fear"], 0.0);
    EXPECT_EQ(f["camHeightOffset"], 7.0);
    EXPECT_EQ(f["zoom"], 0.0);
    EXPECT_EQ(f["selectedUpgradeZoneSide"], -1);
    EXPECT_EQ(f["timeSinceBoilingOil"], 10.0);
    EXPECT_EQ(f["cam"], "Main Camera:Camera");
    EXPECT_EQ(f["spiderManager"], "GameController:SpidersManager");
    // The first frame already spawned, behind the menu: a burst and one more.
    EXPECT_EQ(s.SpiderCount(), 4);
    EXPECT_TRUE(s.hud->boilingOilButton->interactable);
}

// Compares the two sets of names for equality, so it fails both when a listed field disappears and
// when a new one shows up. Adding, renaming or removing a controller field means changing this
// list too.
TEST(MatchFlow, TheControllerListsExactlyTheGamesFields) {
    SiegeScene s;
    const nlohmann::json fields = s.Fields();
    std::set<std::string> names;
    // Only the names go into the set; the values are dropped, and the order in which the fields
    // are listed doesn't matter.
    for (const auto& [name, value] : fields.items()) names.insert(name);
    const std::set<std::string> expected = {"spiderTemplate",
                                            "fastSpiderTemplate",
                                            "bigSpiderTemplate",
                                            "bossSpiderTemplate",
                                            "spidersContainer",
                                            "boilingOilTemplate",
                                            "towerScript",
                                            "uiController",
                                            "spawning",  // the scene's tuning of the spawner
                                            "prices",    // and of the purchases
                                            "timeSinceLastSpider",
                                            "timeSinceBoilingOil",
                                            "dragging",
                                            "startDragPosition",
                                            "endDragPosition",
                                            "cam",
                                            "timeBetweenSpiders",
                                            "startTouchesDistance",
                                            "usedTouchesDistance",
                                            "zoom",
                                            "spidersPerSide",
                                            "selectedUpgradeZoneSide",
                                            "gold",
                                            "fear",
                                            "targets",
                                            "gameOverSound",
                                            "currentGameState",
                                            "camHeightOffset",
                                            "warningIsDisplayed",
                                            "spiderManager",
                                            "time",
                                            "paused",
                                            "tenseAudioSource",
                                            "franticAudioSource",
                                            "calmAudioSource",
                                            "gameOverAudioSource",
                                            "tenseToFrantic",
                                            "boilingOil",
                                            "adController"};
    EXPECT_EQ(names, expected);
}

TEST(MatchFlow, StartGameWaitsOnTheInstructionsWithTheClockStopped) {
    SiegeScene s;
    // Gives the controller 5 gold before the start, so the later check for 0 proves a reset and
    // not just an untouched field.
    s.controller->SpiderDied(5);
    s.controller->StartGame();
    ExpectClockStopped(s);  // although the gates' opening ran the clock in between
    EXPECT_TRUE(Active(s, "InstructionsPanel"));
    EXPECT_TRUE(s.Get<Animator>("GameMenu")->GetTrigger("OpenGates"));
    EXPECT_EQ(s.Fields()["gold"], 0);  // a new match
    // Both match layers start together, and the later warning only shifts volume between them. The
    // calm layer belongs to the menu and has to stop here.
    EXPECT_TRUE(s.Music("TenseMusic")->isPlaying());
    EXPECT_TRUE(s.Music("FranticMusic")->isPlaying());
    EXPECT_FALSE(s.Music("CalmMusic")->isPlaying());

    s.Frames(90);  // 1.5 s of real time: the gates open behind the stopped clock
    EXPECT_TRUE(s.Get<Animator>("GameMenu")->IsInState("Open"));
    // 1.5 s at a scale of 0.0001 adds about 0.00015 s, well below this limit. The match clock has
    // in effect not begun until the instructions are dismissed.
    EXPECT_LT(s.Float("time"), 0.001f);
    s.hud->HideInstructions();
    ExpectClockRunning(s);
    EXPECT_FALSE(Active(s, "InstructionsPanel"));
}

TEST(MatchFlow, BackToMenuStopsTheClockAndTheMatchMusicButResetsNothing) {
    SiegeScene s;
    s.BeginMatch();
    s.controller->SpiderDied(7);
    s.Run(2.0f);
    const int spiders = s.SpiderCount();
    s.controller->BackToMenu();
    ExpectClockStopped(s);
    // The trigger is read before another frame runs; the gates are checked for having really
    // closed only after the 60 frames below.
    EXPECT_TRUE(s.Get<Animator>("GameMenu")->GetTrigger("CloseGates"));
    EXPECT_FALSE(s.Music("TenseMusic")->isPlaying());
    EXPECT_FALSE(s.Music("FranticMusic")->isPlaying());
    EXPECT_TRUE(s.Music("CalmMusic")->isPlaying());
    // Gold and spiders survive the trip to the menu. Clearing them is the work of a new start or a
    // restart, not of BackToMenu.
    EXPECT_EQ(s.Fields()["gold"], 7);
    EXPECT_EQ(s.SpiderCount(), spiders);
    s.Frames(60);
    EXPECT_TRUE(s.Get<Animator>("GameMenu")->IsInState("Closed"));
}

TEST(MatchFlow, PauseThenUnpauseLeavesTheMatchAsItWas) {
    SiegeScene s;
    s.BeginMatch();
    s.Run(1.0f);
    // Takes every controller field at once. No frame runs between this and the comparison, so any
    // difference comes from PauseGame or UnpauseGame themselves, and paused too must be back to
    // false.
    const auto before = s.Fields();
    s.controller->PauseGame();
    ExpectClockStopped(s);
    s.controller->UnpauseGame();
    ExpectClockRunning(s);
    EXPECT_EQ(s.Fields(), before);
}

TEST(MatchFlow, TheSurvivalClockCountsScaledTimeFromTheRestart) {
    SiegeScene s;
    s.BeginMatch();
    // 1.5 s on the instructions (while the gates opened) counted 0.15 ms.
    const float start = s.Float("time");
    EXPECT_NEAR(start, 0.00015f, 1e-5f);
    s.Frames(60);
    EXPECT_NEAR(s.Float("time"), start + 1.0f, 1e-4f);
    s.hud->ShowPause();
    s.Frames(600);  // 10 s on the pause panel count 1 ms
    // 600 frames of 1/60 s are 10 s, and 10 × 0.0001 = 0.001 s, which is added to the one second
    // already played. The pause slows the count but doesn't freeze it.
    EXPECT_NEAR(s.Float("time"), start + 1.001f, 1e-5f);
    s.hud->HidePause();
    s.Frames(60);
    EXPECT_NEAR(s.Float("time"), start + 2.001f, 1e-4f);
    // The total is now about 2.00115 s, which the HUD shows as minutes and two-digit seconds
    // without the fraction.
    EXPECT_EQ(s.hud->timeText->text, "0:02");
}

// Quit only raises a request on the clock, so the test can go on and inspect it. It also gives the
// screen back to the system's sleep setting, although a match was running with the screen held
// awake.
TEST(MatchFlow, QuitAsksTheApplicationToEnd) {
    SiegeScene s;
    s.BeginMatch();
    s.controller->Quit();
    EXPECT_TRUE(s.scene.clock().quitRequested);
    EXPECT_EQ(s.scene.clock().screenSleep, ScreenSleep::FollowSystem);
}

// ---- Gold and fear ----

TEST(MatchFlow, GoldHasNoLimitButAnIntsEndsAndShowsOnTheHud) {
    SiegeScene s;
    s.BeginMatch();
    struct Step {
        // gold is the running total expected after the step, not the amount the step adds.
        int earned, gold;
        const char* shown;
    };
    // The steps share one scene and build on each other, so their order matters: 2 + 4 = 6, + 25 =
    // 31, - 40 = -9. Adding INT_MAX to 999991 stops at INT_MAX instead of wrapping. INT_MAX - 5
    // plus INT_MIN is exactly -6, and a further INT_MIN would pass the lower end, so it stops
    // there.
    for (const Step& step :
         {Step{2, 2, "2"}, Step{4, 6, "6"}, Step{25, 31, "31"}, Step{-40, -9, "-9"},
          Step{1000000, 999991, "999991"}, Step{INT_MAX, INT_MAX, "2147483647"},
          Step{1, INT_MAX, "2147483647"}, Step{-5, INT_MAX - 5, "2147483642"},
          Step{INT_MIN, -6, "-6"}, Step{INT_MIN, INT_MIN, "-2147483648"}}) {
        s.controller->SpiderDied(step.earned);
        EXPECT_EQ(s.Fields()["gold"], step.gold);
        EXPECT_EQ(s.hud->goldText->text, step.shown);
    }
}

TEST(MatchFlow, FearStaysWithinZeroAndOne) {
    struct Case {
        float start, add, fear;
    };
    // 0.9 + 0.2 would be 1.1 and is held at 1; 0.3 - 0.5 would be -0.2 and is held at 0. The last
    // case adds nothing and must change nothing.
    for (const Case& c : {Case{0.0f, 0.2f, 0.2f}, Case{0.9f, 0.2f, 1.0f}, Case{1.0f, 0.5f, 1.0f},
                          Case{0.3f, -0.5f, 0.0f}, Case{0.5f, 0.0f, 0.5f}}) {
        SCOPED_TRACE(c.start);
        // A new scene for each case keeps the fear of one from carrying into the next. No frame
        // runs between the two AddFear calls and the checks, so decay plays no part.
        SiegeScene s;
        s.BeginMatch();
        s.controller->AddFear(c.start);
        s.controller->AddFear(c.add);
        EXPECT_FLOAT_EQ(s.Float("fear"), c.fear);
        EXPECT_FLOAT_EQ(s.hud->fearSlider->value, c.fear);
    }
}

TEST(MatchFlow, FearDecaysOverTwentySecondsPerBowmanLost) {
    SiegeScene s;
    s.BeginMatch();
    s.controller->AddFear(0.2f);
    s.Run(10.0f);
    // Fear falls by 0.01 a second: 0.2 less ten seconds' worth leaves 0.1.
    EXPECT_NEAR(s.Float("fear"), 0.1f, 1e-3f);
    // The slider has to follow the decay frame by frame, not only the moments when fear is added.
    EXPECT_FLOAT_EQ(s.hud->fearSlider->value, s.Float("fear"));
    // Brings the total to 20.5 s, half a second more than 0.2 needs to run out, so this also shows
    // that the decay stops at zero and doesn't go negative.
    s.Run(10.5f);
    EXPECT_FLOAT_EQ(s.Float("fear"), 0.0f);
}

// ---- Warning and music ----

TEST(MatchFlow, TheWarningCrossFadesToTheFranticLayerOverOneSecond) {
    SiegeScene s;
    s.BeginMatch();
    s.controller->DisplayWarning();
    EXPECT_TRUE(Active(s, "WarningBorder"));
    ExpectClockRunning(s);  // the warning leaves the clock alone
    s.Frames(5, 0.1f);
    // Five frames of 0.1 s are half the fade: the tense layer has dropped from 0.5 to 0.25 while
    // the frantic one has risen from 0 to 0.25.
    EXPECT_NEAR(s.Music("TenseMusic")->volume(), 0.25f, 1e-4f);
    EXPECT_NEAR(s.Music("FranticMusic")->volume(), 0.25f, 1e-4f);
    // Six frames rather than five carry the sum past one second, so rounding in the 0.1 steps
    // can't leave the fade just short. tenseToFrantic must then stop at 1 and not run on to 1.1.
    s.Frames(6, 0.1f);
    EXPECT_FLOAT_EQ(s.Music("TenseMusic")->volume(), 0.0f);
    EXPECT_FLOAT_EQ(s.Music("FranticMusic")->volume(), 0.5f);
    EXPECT_FLOAT_EQ(s.Float("tenseToFrantic"), 1.0f);
    // Both layers keep playing in step; only the volumes moved.
    EXPECT_TRUE(s.Music("TenseMusic")->isPlaying());
    EXPECT_TRUE(s.Music("FranticMusic")->isPlaying());

    s.hud->HideWarning();
    // Hiding the border doesn't rearm the warning, so this second call shows nothing. Restart
    // clears warningIsDisplayed and with it the block.
    s.controller->DisplayWarning();  // once per match
    EXPECT_FALSE(Active(s, "WarningBorder"));
}

TEST(MatchFlow, ARestartHalfwayThroughTheFadePutsTheTenseLayerBackAtOnce) {
    SiegeScene s;
    s.BeginMatch();
    s.controller->DisplayWarning();
    s.Frames(5, 0.1f);
    s.controller->Restart();
    // Checked before any frame runs: Restart has to set the volumes itself, from 0.25 each back to
    // 0.5 and 0, and can't leave it to a later update.
    EXPECT_FLOAT_EQ(s.Music("TenseMusic")->volume(), 0.5f);
    EXPECT_FLOAT_EQ(s.Music("FranticMusic")->volume(), 0.0f);
    EXPECT_FALSE(s.Fields()["warningIsDisplayed"].get<bool>());
    EXPECT_FALSE(Active(s, "WarningBorder"));
    // Three seconds is far longer than the one-second fade, so a fade still running after the
    // restart would be heard in the frantic layer by now.
    s.Frames(30, 0.1f);
    EXPECT_FLOAT_EQ(s.Music("FranticMusic")->volume(), 0.0f);
}

TEST(MatchFlow, PrincessPanicsThroughTheTower) {
    SiegeScene s;
    s.BeginMatch();
    s.controller->PrincessPanics();
    EXPECT_TRUE(s.princess->GetComponent<Animator>()->GetBool("Panicked"));
    // Panic raises her speed to 3; the restart test expects it back at 1.
    EXPECT_FLOAT_EQ(s.princess->GetComponent<PrincessMovement>()->speed, 3.0f);
}

// ---- Restart ----

TEST(MatchFlow, RestartPutsEverythingBack) {
    SiegeScene s;
    s.BeginMatch();
    s.Run(3.0f);
    // A match well under way.
    s.controller->SpiderDied(9);
    s.controller->AddFear(0.6f);
    s.controller->DisplayWarning();
    s.controller->PrincessPanics();
    // Death sets isDead on her movement, which Restart has to undo along with the panic.
    s.princess->GetComponent<PrincessMovement>()->Death();
    s.hud->ShowPause();
    s.hud->ShowGameOver();
    // Puts some node into side 1's target list so that there is something to clear. A spider
    // already on that side is used if there is one, otherwise the first side's container, because
    // only the list's being non-empty matters here.
    s.controller->targets[1].push_back(s.spiders->child(1)->childCount() > 0
                                           ? s.spiders->child(1)->child(0)
                                           : s.spiders->child(0));
    // Turns the camera 70 degrees about the vertical axis, then pulls it in to 0.8 of its
    // position. Restart should keep the first change and undo the second.
    s.camera->RotateAround(glm::vec3(0.0f), kWorldUp, 70.0f);
    s.camera->SetPosition(s.camera->position() * 0.8f);
    // Multiplying by (1, 0, 1) drops the height, so the bearing is the horizontal direction alone
    // and isn't affected by the camera's return to another height.
    const glm::vec3 bearing = Normalized(s.CameraPosition() * glm::vec3(1, 0, 1));
    // A copy, since Restart empties the manager's own list and the old references are still needed
    // to see that their spiders are gone.
    const auto oldSpiders = s.manager->spiders;
    ASSERT_FALSE(oldSpiders.empty());

    s.controller->Restart();
    ExpectClockRunning(s);
    auto f = s.Fields();
    EXPECT_EQ(f["spidersPerSide"], nlohmann::json::array({0, 0, 0, 0, 0, 0}));
    for (const auto& list : f["targets"]) EXPECT_TRUE(list.empty());
    EXPECT_EQ(f["gold"], 0);
    EXPECT_EQ(s.hud->goldText->text, "0");
    EXPECT_EQ(f["fear"], 0.0);
    EXPECT_EQ(s.hud->fearSlider->value, 0.0f);
    EXPECT_EQ(f["timeBetweenSpiders"], 2.0);
    // The timer starts level with timeBetweenSpiders, so a spawn is already due. That is why four
    // spiders are there after a single frame.
    EXPECT_EQ(f["timeSinceLastSpider"], 2.0);
    EXPECT_EQ(f["timeSinceBoilingOil"], 10.0);
    EXPECT_EQ(f["selectedUpgradeZoneSide"], -1);
    EXPECT_EQ(f["warningIsDisplayed"], false);
    EXPECT_EQ(f["tenseToFrantic"], 0.0);
    EXPECT_EQ(f["time"], 0.0);
    EXPECT_EQ(f["zoom"], 0.0);
    EXPECT_EQ(f["camHeightOffset"], 7.0);
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    // The manager's list is empty at once, while the spider nodes themselves last until the frame
    // ends.
    EXPECT_TRUE(s.manager->spiders.empty());
    // The camera keeps its bearing and goes back to 25 out, 47 up.
    EXPECT_NEAR(s.CameraDistance(), 25.0f, 1e-4f);
    EXPECT_NEAR(s.CameraPosition().y, 47.0f, 1e-4f);
    EXPECT_LT(glm::distance(Normalized(s.CameraPosition() * glm::vec3(1, 0, 1)), bearing), 1e-5f);
    // The princess alive, visible, calm; the panels down.
    EXPECT_TRUE(s.princess->activeSelf());
    EXPECT_FALSE(FieldsOf(*s.princess->GetComponent<PrincessMovement>())["isDead"].get<bool>());
    EXPECT_FALSE(s.princess->GetComponent<Animator>()->GetBool("Panicked"));
    EXPECT_FLOAT_EQ(s.princess->GetComponent<PrincessMovement>()->speed, 1.0f);
    EXPECT_FALSE(Active(s, "GameOverPanel"));
    EXPECT_FALSE(Active(s, "PausePanel"));
    EXPECT_FALSE(Active(s, "WarningBorder"));
    EXPECT_TRUE(s.hud->boilingOilButton->interactable);

    // Every old spider goes at the end of the frame; the new match spawns at once.
    s.Frames(1);
    for (const Ref<Spider>& old : oldSpiders) EXPECT_FALSE(old);
    EXPECT_EQ(s.SpiderCount(), 4);
    // Counting the nodes isn't enough: the manager must hold the four new spiders and no leftover
    // entries for the old ones.
    EXPECT_EQ(s.manager->spiders.size(), 4u);
}

// ---- End sequence ----

TEST(MatchFlow, GameOverEndsTheMatch) {
    SiegeScene s;
    s.BeginMatch();
    s.Run(2.0f);
    // All the checks below follow without another frame, so GameOver has to do the whole change
    // itself: hide the princess, show the panel, stop the clock and swap the music.
    s.controller->GameOver(3);
    EXPECT_FALSE(s.princess->activeSelf());
    EXPECT_TRUE(Active(s, "GameOverPanel"));
    ExpectClockStopped(s);
    EXPECT_FALSE(s.Music("TenseMusic")->isPlaying());
    EXPECT_FALSE(s.Music("FranticMusic")->isPlaying());
    EXPECT_TRUE(s.Music("GameOverSting")->isPlaying());
    EXPECT_TRUE(s.Music("GameOverToll")->isPlaying());
    EXPECT_EQ(s.controller->currentGameState, GameState::Over);
}

TEST(MatchFlow, BestTimeIsWrittenOnlyWhenMissingOrStrictlyBeaten) {
    struct Case {
        const char* name;
        // Relative, because the match's exact time is known only after it has run. A negative
        // offset is a shorter stored time, which this match beats: surviving longer is better.
        std::optional<float> storedOffset;  // from the match's time; none = no key
        bool written;
    };
    for (const Case& c : {Case{"Missing", std::nullopt, true}, Case{"Beaten", -1.0f, true},
                          Case{"BeatenByAHair", -0.001f, true}, Case{"Equal", 0.0f, false},
                          Case{"Better", 5.0f, false}}) {
        SCOPED_TRACE(c.name);
        // Each case has its own preferences file, so a time stored by one can't decide the result
        // of the next.
        SiegeScene s(7, std::string(c.name) + ".json");
        s.BeginMatch();
        s.Run(3.0f);
        const float time = s.Float("time");
        if (c.storedOffset) s.prefs.SetFloat("BestTime", time + *c.storedOffset);
        const std::optional<float> before =
            c.storedOffset ? std::optional<float>(s.prefs.GetFloat("BestTime")) : std::nullopt;
        s.controller->GameOver(0);
        ASSERT_TRUE(s.prefs.HasKey("BestTime"));
        // The old value is read only in the cases that expect no write, and those have a stored
        // time, so the empty optional of the Missing case is never dereferenced.
        EXPECT_EQ(s.prefs.GetFloat("BestTime"), c.written ? time : *before);
        // The store on disk agrees.
        Preferences reread(s.prefs.File());
        EXPECT_EQ(reread.GetFloat("BestTime"), s.prefs.GetFloat("BestTime"));
    }
}

TEST(MatchFlow, TheEndSequenceLiftsTheCameraThenEndsTheMatchFiveSecondsLater) {
    SiegeScene s;
    s.BeginMatch();
    s.Run(1.0f);
    // As the spiders manager does when the first spider reaches the princess.
    s.manager->StartRoutine(s.controller->DelayedGameOver(2, 5.0f));
    s.Run(2.0f + kFrame);
    EXPECT_NEAR(s.CameraPosition().y, 45.0f, 0.05f);
    EXPECT_NEAR(s.CameraDistance(), 18.0f, 0.1f);
    EXPECT_EQ(s.Fields()["zoom"], 0.0);  // the zoom itself is kept
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    // Together with the run above this makes about 4.92 s, just short of the five, so the match
    // must still be going.
    s.Run(2.9f);
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    // Steps frame by frame for at most 0.2 s and stops on the frame that ends the match. The end
    // may thus fall a frame early or late, but not beyond about 5.12 s.
    for (int frame = 0; frame < 12 && s.controller->currentGameState == GameState::Playing;
         ++frame) {
        s.Frames(1);
    }
    EXPECT_EQ(s.controller->currentGameState, GameState::Over);
    EXPECT_TRUE(Active(s, "GameOverPanel"));
    EXPECT_EQ(s.prefs.GetFloat("BestTime"), s.Float("time"));
}

/// A spider put on the princess and handed to the manager, which starts the end sequence.
void SpiderReachesThePrincess(SiegeScene& s) {
    const glm::vec3 p = s.princess->position();
    NodeHandle node = s.scene.Instantiate(MakeSpiderTemplate(SpiderKind::Normal), p,
                                          glm::quat(1, 0, 0, 0), s.spiders->child(0));
    Spider* spider = node->GetComponent<Spider>();
    spider->gameController = s.controller;
    // Has to agree with the container it was created under, the first child of the spiders node.
    spider->side = 0;
    spider->waypoints = {p + glm::vec3(0, -10, 0), p};
    s.Frames(1);  // its set-up call
    spider->targetWayPointIndex = 1;
    s.manager->spiders.push_back(spider);
    s.Frames(1);
}

// Reads the manager's cr field, which is non-zero while a delayed game over is waiting and 0 once
// it has been cancelled.
uint64_t PendingEnd(SiegeScene& s) {
    return FieldsOf(*s.manager)["cr"].get<uint64_t>();
}

TEST(MatchFlow, ARestartDuringTheClimbCancelsTheEndButNotTheClimb) {
    SiegeScene s;
    s.BeginMatch();
    SpiderReachesThePrincess(s);
    ASSERT_NE(PendingEnd(s), 0u);
    s.Run(1.0f);
    // Comes one second into the two-second climb and well before the five-second end, so both are
    // still under way when the match restarts.
    s.controller->Restart();
    EXPECT_EQ(PendingEnd(s), 0u);
    EXPECT_NEAR(s.CameraPosition().y, 47.0f, 1e-3f);
    // The controller's own climb goes on over the restart's placement.
    s.Run(1.0f);
    EXPECT_NEAR(s.CameraPosition().y, 45.0f, 0.05f);
    EXPECT_NEAR(s.CameraDistance(), 18.0f, 0.1f);
    EXPECT_EQ(s.Fields()["zoom"], 0.0);
    // Makes 6.5 s since the spider arrived. An end that had survived the restart would have fired
    // at 5 s.
    s.Run(4.5f);
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    EXPECT_FALSE(Active(s, "GameOverPanel"));
}

TEST(MatchFlow, TheMenuAfterTheDeathLeavesTheEndPendingAndANewGameCancelsIt) {
    SiegeScene s;
    s.BeginMatch();
    SpiderReachesThePrincess(s);
    ASSERT_NE(PendingEnd(s), 0u);

    s.Run(1.0f);
    s.controller->BackToMenu();
    s.Frames(600);  // 10 s of real time behind the menu: 1 ms of game time
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    // Only about 1.001 s of the five have passed in game time, so the end still waits behind the
    // menu and would go on counting if the clock ran again.
    EXPECT_NE(PendingEnd(s), 0u);
    EXPECT_FALSE(Active(s, "GameOverPanel"));

    s.BeginMatch();
    EXPECT_EQ(PendingEnd(s), 0u);
    // Longer than the four seconds that were left and also than a full five, so neither the old
    // end nor a freshly counted one could stay hidden.
    s.Run(6.0f);
    EXPECT_EQ(s.controller->currentGameState, GameState::Playing);
    EXPECT_FALSE(Active(s, "GameOverPanel"));
    EXPECT_TRUE(s.princess->activeSelf());
}

TEST(MatchFlow, AfterTheGameOverSpidersStillComeButStandStillUntilTheRestart) {
    SiegeScene s;
    s.BeginMatch();
    s.Run(2.0f);
    s.controller->GameOver(0);
    // The spawner's timer crawls on at the stopped clock's pace.
    const float timer = s.Float("timeSinceLastSpider");
    s.Frames(60);
    // 60 frames are one real second, which at a scale of 0.0001 adds 0.0001 s to the timer.
    EXPECT_NEAR(s.Float("timeSinceLastSpider"), timer + 1e-4f, 1e-5f);

    // With the clock sped up, the match still Over: new spiders come and stay where they start.
    const size_t before = s.manager->spiders.size();
    // Sets the scale directly instead of calling UnpauseGame, so time runs while the state stays
    // Over. What holds the spiders still must then be the state and not the slow clock.
    s.scene.clock().timeScale = 1.0f;
    s.Run(4.0f);
    s.scene.clock().timeScale = 0.0001f;
    ASSERT_GT(s.manager->spiders.size(), before);
    const auto afterOver = s.manager->spiders;
    // Starts at the old size to look only at spiders added since the game over; the earlier ones
    // had already climbed some way during the match.
    for (size_t i = before; i < afterOver.size(); ++i) {
        const glm::vec3 at = afterOver[i]->node().position();
        EXPECT_NEAR(at.y, -60.0f, 1e-3f) << i;
        // Leaves out the height and measures the distance from the tower's vertical axis: new
        // spiders start 40 out, at a height of -60.
        EXPECT_NEAR(glm::length(glm::vec2(at.x, at.z)), 40.0f, 0.1f) << i;
    }

    s.controller->Restart();
    s.Frames(1);
    for (const Ref<Spider>& old : afterOver) EXPECT_FALSE(old);
    EXPECT_EQ(s.SpiderCount(), 4);
}

}  // namespace
}  // namespace hk::siege
