// The first-time hints' sequence on a card of its own: each hint shows once, at its moment, one at
// a time and in the order the moments came; it goes when closed, learnt or timed out and is then
// remembered in the store; a stop of play holds it back, an interruption forgets it, "Show hints
// again" brings every mode's back, and a stored value that is neither 0 nor 1 reads as not seen
// with one line. Only the close control takes a touch.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/hud/first_hints.h"
#include "platform/core/scene.h"
#include "platform/services/preferences.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "scratch_dir.h"

namespace hk::common {
namespace {

constexpr float kStep = 1.0f / 60.0f;

struct HintCard {
    Preferences prefs;
    Scene scene;
    FirstHints* hints = nullptr;

    /// A full-screen canvas with the card of three hints, its store in the test's folder.
    explicit HintCard(const std::string& storeName = "hints.json")
        : prefs(ScratchDir() / storeName) {
        scene.SetPreferences(&prefs);
        scene.Get<Input>().SetScreen(Screen{1920, 1080, 1.0f});
        NodeHandle root = scene.CreateNode("Overlay");
        root->AddComponent<UiCanvas>();
        root->AddComponent<UiRect>()->Stretch();
        NodeHandle areaNode = scene.CreateNode("Area", root);
        UiRect* area = areaNode->AddComponent<UiRect>();
        area->Stretch();
        hints = BuildFirstHints(scene, *area, HintCardLook{},
                                {{"Hint.Test.Turn", "Drag to turn."},
                                 {"Hint.Test.Mark", "Tap to mark."},
                                 {"Hint.Test.Pour", "Tap to pour."}});
        hints->showSeconds = 5.0f;
        hints->gapSeconds = 1.0f;
        scene.Frame(kStep);
    }

    /// `seconds` of frames, each stepping the hints as a mode does.
    void Play(float seconds, bool playing = true) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) {
            hints->Step(kStep, playing);
            scene.Frame(kStep);
        }
    }
    bool CardUp() const { return hints->card->node().activeInHierarchy(); }
    std::string Text() const { return CardUp() ? hints->text->text : ""; }
    float Stored(const char* key) const { return prefs.GetFloat(key, -1.0f); }
};

TEST(FirstHints, EachShowsOnceAtItsMomentOneAtATimeInTheOrderTheMomentsCame) {
    HintCard c;
    EXPECT_FALSE(c.CardUp()) << "nothing is due";
    c.hints->Due(2);
    c.hints->Due(0);
    c.Play(kStep);
    EXPECT_EQ(c.Text(), "Tap to pour.");
    c.hints->Due(2);  // still its moment: changes nothing
    c.hints->Due(0);
    c.Play(4.9f);
    EXPECT_EQ(c.Text(), "Tap to pour.");
    c.Play(0.2f);  // its five seconds are up: it goes, remembered
    EXPECT_FALSE(c.CardUp());
    EXPECT_EQ(c.Stored("Hint.Test.Pour"), 1.0f);
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), -1.0f) << "not stored before it has shown";
    c.Play(1.0f);  // a second between two
    EXPECT_EQ(c.Text(), "Drag to turn.");
    c.Play(5.1f);
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), 1.0f);
    c.hints->Due(2);
    c.hints->Due(0);
    c.Play(3.0f);
    EXPECT_FALSE(c.CardUp()) << "seen hints never come again";
}

TEST(FirstHints, AClosedHintIsRememberedAcrossScenes) {
    {
        HintCard c("closed.json");
        c.hints->Due(1);
        c.Play(0.5f);
        ASSERT_EQ(c.Text(), "Tap to mark.");
        ASSERT_TRUE(c.scene.Get<Overlay>().PressButtonByName("HintCloseButton"));
        c.Play(3 * kStep);
        EXPECT_FALSE(c.CardUp());
        EXPECT_EQ(c.Stored("Hint.Test.Mark"), 1.0f);
        EXPECT_EQ(c.hints->state(1), FirstHints::State::Seen);
    }
    HintCard again("closed.json");
    EXPECT_EQ(again.hints->state(1), FirstHints::State::Seen);
    again.hints->Due(1);
    again.hints->Due(0);
    again.Play(0.5f);
    EXPECT_EQ(again.Text(), "Drag to turn.") << "the closed one is skipped";
}

TEST(FirstHints, ALessonLearntTakesItsHintDownOrKeepsItFromComing) {
    HintCard c;
    c.hints->Due(0);
    c.Play(0.5f);
    ASSERT_EQ(c.Text(), "Drag to turn.");
    c.hints->Learnt(0);
    EXPECT_FALSE(c.CardUp());
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), 1.0f);
    // Learnt before its moment (and while it waits): it never shows.
    c.hints->Learnt(1);
    c.hints->Due(2);
    c.hints->Learnt(2);
    c.hints->Due(1);
    c.Play(3.0f);
    EXPECT_FALSE(c.CardUp());
    EXPECT_EQ(c.Stored("Hint.Test.Mark"), 1.0f);
    EXPECT_EQ(c.Stored("Hint.Test.Pour"), 1.0f);
}

TEST(FirstHints, StoppedPlayPutsTheCardAwayAndHoldsItsTime) {
    HintCard c;
    c.hints->Due(0);
    c.Play(3.0f);
    ASSERT_TRUE(c.CardUp());
    c.Play(20.0f, false);  // a panel is up
    EXPECT_FALSE(c.CardUp());
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), -1.0f);
    c.Play(1.5f);
    EXPECT_EQ(c.Text(), "Drag to turn.") << "two of its five seconds are left";
    c.Play(0.6f);
    EXPECT_FALSE(c.CardUp());
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), 1.0f);
}

TEST(FirstHints, AnInterruptedHintIsForgottenAndComesAgainAtItsMoment) {
    HintCard c;
    c.hints->Due(0);
    c.hints->Due(1);
    c.Play(1.0f);
    c.hints->Interrupt();  // a game over
    EXPECT_FALSE(c.CardUp());
    c.Play(3.0f);
    EXPECT_FALSE(c.CardUp()) << "nothing waits after an interruption";
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), -1.0f);
    EXPECT_EQ(c.hints->state(1), FirstHints::State::New);
    c.hints->Due(1);
    c.Play(kStep);
    EXPECT_EQ(c.Text(), "Tap to mark.");
}

TEST(FirstHints, ShowHintsAgainBringsBackEveryModesHintsAndNothingElse) {
    HintCard c;
    c.prefs.SetFloat("Hint.Test.Turn", 1.0f);
    c.prefs.SetFloat("Hint.Other.Build", 1.0f);  // another mode's
    c.prefs.SetFloat("BestTime", 42.0f);
    c.hints->Reload();
    c.hints->Due(0);
    c.Play(0.5f);
    ASSERT_FALSE(c.CardUp());

    ShowHintsAgain(c.scene);
    EXPECT_EQ(c.Stored("Hint.Test.Turn"), 0.0f);
    EXPECT_EQ(c.Stored("Hint.Other.Build"), 0.0f);
    EXPECT_EQ(c.Stored("BestTime"), 42.0f);
    EXPECT_EQ(c.Stored("Hint.Test.Mark"), -1.0f) << "a key never stored stays unstored";
    c.hints->Due(0);
    c.Play(kStep);
    EXPECT_EQ(c.Text(), "Drag to turn.");
}

TEST(FirstHints, AStoredValueOtherThanZeroOrOneReadsAsNotSeenWithOneLine) {
    const float bad[] = {0.5f, 2.0f, -1.0f, 1e30f};
    for (float value : bad) {
        SCOPED_TRACE(value);
        Preferences prefs(ScratchDir() / "bad.json");
        const std::string key = "Hint.Bad." + std::to_string(value);
        prefs.SetFloat(key, value);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(HintSeen(&prefs, key));
        EXPECT_FALSE(HintSeen(&prefs, key));  // a second read says nothing more
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("preferences: \"" + key + "\" is "), std::string::npos) << log;
        EXPECT_NE(log.find("not 0 (not seen) or 1 (seen); using not seen"), std::string::npos)
            << log;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        EXPECT_EQ(prefs.GetFloat(key), value) << "the store is left as it is";
    }
    Preferences prefs(ScratchDir() / "good.json");
    prefs.SetFloat("Hint.Good.Seen", 1.0f);
    prefs.SetFloat("Hint.Good.Again", 0.0f);
    EXPECT_TRUE(HintSeen(&prefs, "Hint.Good.Seen"));
    EXPECT_FALSE(HintSeen(&prefs, "Hint.Good.Again"));
    EXPECT_FALSE(HintSeen(&prefs, "Hint.Good.Missing"));
    EXPECT_FALSE(HintSeen(nullptr, "Hint.Good.Seen"));
}

TEST(FirstHints, OnlyTheCloseControlTakesATouch) {
    HintCard c;
    c.hints->Due(0);
    c.Play(0.5f);
    ASSERT_TRUE(c.CardUp());
    const Overlay& overlay = c.scene.Get<Overlay>();
    const Rect card = c.hints->card->rect();
    const Rect text = c.hints->text->node().GetComponent<UiRect>()->rect();
    const Rect close = c.scene.Find("HintCloseButton")->GetComponent<UiRect>()->rect();
    EXPECT_GT(card.size.x, 0.0f);
    for (glm::vec2 at : {text.center(), text.min + 2.0f, card.min + 1.0f, card.max() - 1.0f}) {
        if (close.Contains(at)) continue;
        EXPECT_FALSE(overlay.IsPointOverOverlay(at)) << at.x << ", " << at.y;
    }
    EXPECT_TRUE(overlay.IsPointOverOverlay(close.center()));
    EXPECT_EQ(overlay.ButtonAt(close.center()),
              c.scene.Find("HintCloseButton")->GetComponent<UiButton>());
    EXPECT_TRUE(card.Contains(close.min) && card.Contains(close.max()))
        << "the close control is on its card";
}

}  // namespace
}  // namespace hk::common
