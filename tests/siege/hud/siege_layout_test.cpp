// The siege overlay on every screen the game is checked on (desktops, tablets both ways up, a
// small 4:3 tablet, a phone both ways up), in each state a player meets: the menu, the
// instructions, play with and without the panic warning, each first-time hint on its card, the
// pause panel (plain, and asking about the advert), the upgrades and settings panels (with and
// without the vibration switch), the buttons beside a selected side, and the game over with its
// tally. Every control and text stays on screen and clear of the advert banner's strip and its
// band, no caption wraps or touches its button's edges, nothing overlaps, and on a phone every
// button is at least 9 mm tall.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/hud/first_hints.h"
#include "layout_check.h"
#include "platform/render/overlay_renderer.h"
#include "platform/services/haptics.h"
#include "siege/hud/match_pause.h"
#include "siege/hud/siege_hints.h"
#include "siege/siege_scene_fixture.h"

namespace hk::siege {
namespace {

struct State {
    const char* name;
    std::function<void(SiegeScene&)> reach;  // from a running match
};

void Open(SiegeScene& s, const char* panel) {
    ASSERT_TRUE(s.scene.Get<Overlay>().PressButtonByName(panel)) << panel;
    s.Frames(3);
}

/// The hint of that index on the card, in place of whatever showed.
void ShowHint(SiegeScene& s, int index) {
    common::ShowHintsAgain(s.scene);  // an earlier state's scene may have seen it
    common::FirstHints& hints = *s.Get<common::FirstHints>("FirstHints");
    hints.Interrupt();
    hints.Due(index);
    s.Frames(2);
    ASSERT_EQ(hints.shownHint(), index);
}

/// A device with a vibration motor: the settings panel offers its switch.
void GiveAMotor(Scene& scene) {
    struct Motor : HapticsDevice {
        void Pulse(int) override {}
    };
    scene.Get<Haptics>().SetDevice(std::make_shared<Motor>());
}

const State kStates[] = {
    {"playing", [](SiegeScene&) {}},
    {"warning", [](SiegeScene& m) { m.controller->DisplayWarning(); }},
    {"instructions", [](SiegeScene& m) { m.hud->ShowInstructions(); }},
    {"pause", [](SiegeScene& s) { Open(s, "PauseButton"); }},
    {"pause, asking whether to open the advertised mode",
     [](SiegeScene& s) { ASSERT_TRUE(s.Get<MatchPause>("Overlay")->TakeAdvertTap()); }},
    {"upgrades, poor", [](SiegeScene& s) { Open(s, "UpgradesButton"); }},
    {"upgrades, rich",
     [](SiegeScene& s) {
         s.controller->SpiderDied(123456);
         Open(s, "UpgradesButton");
     }},
    {"a side's buttons, poor", [](SiegeScene& s) { s.controller->SelectUpgradeZoneSide(4); }},
    {"a side's buttons beside the platform to the left, rich",
     [](SiegeScene& s) {
         s.controller->SpiderDied(123456);
         s.controller->SelectUpgradeZoneSide(5);
     }},
    {"settings from the pause panel",
     [](SiegeScene& s) {
         Open(s, "PauseButton");
         Open(s, "PauseSettingsButton");
     }},
    {"settings with the vibration switch",
     [](SiegeScene& s) {
         GiveAMotor(s.scene);
         Open(s, "PauseButton");
         Open(s, "PauseSettingsButton");
     }},
    {"game over after a warning",
     [](SiegeScene& s) {
         s.controller->DisplayWarning();
         s.controller->GameOver(0);
     }},
    {"game over with a long tally",
     [](SiegeScene& s) {
         s.controller->SpiderDied(123466);  // as much as the gold counter holds, after 10
         s.controller->UpgradeBowmenDamage();
         s.controller->SpawnBoilingOil();
         s.controller->GameOver(5);
     }},
    // Every first-time hint on its card (play shows the first already).
    {"hint: mark", [](SiegeScene& s) { ShowHint(s, SiegeHints::kMarkHint); }},
    {"hint: gold", [](SiegeScene& s) { ShowHint(s, SiegeHints::kGoldHint); }},
    {"hint: oil", [](SiegeScene& s) { ShowHint(s, SiegeHints::kOilHint); }},
    {"hint: fear", [](SiegeScene& s) { ShowHint(s, SiegeHints::kFearHint); }},
};

class SiegeLayoutTest : public ::testing::TestWithParam<layout_check::Device> {};

TEST_P(SiegeLayoutTest, EveryStateFitsTheScreen) {
    const layout_check::Device& device = GetParam();
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        SiegeScene s(7, "layout.json");
        s.scene.Get<Input>().SetScreen(layout_check::ScreenOf(device));
        s.BeginMatch();
        s.Frames(3);
        state.reach(s);
        s.Frames(3);
        layout_check::Rules rules = layout_check::RulesFor(s.scene, device);
        ASSERT_FALSE(rules.keepClear.empty()) << "the banner is up during a match";
        // The menu slid off the screen with the open gates; the markers and a kill's floating
        // pay follow the scene wherever it is.
        rules.skip = {"GameMenu", "InformationPanel"};
        EXPECT_EQ(layout_check::Report(layout_check::Check(*s.Find("Overlay"), rules)), "");
    }
}

TEST(SiegeLayout, APhonesNotchAndGestureStripAreKeptClearToo) {
    for (const layout_check::Device& device : layout_check::kDevices) {
        if (!device.phone) continue;
        SCOPED_TRACE(device.name);
        for (const State& state : kStates) {
            SCOPED_TRACE(state.name);
            SiegeScene s(7, "layout-insets.json");
            Screen screen = layout_check::ScreenOf(device);
            // A status bar and a camera notch along the top (or the side, turned), a gesture strip
            // along the bottom.
            screen.safeInsets = device.height > device.width ? SafeInsets{0, 60, 0, 130}
                                                             : SafeInsets{130, 60, 0, 0};
            s.scene.Get<Input>().SetScreen(screen);
            s.BeginMatch();
            s.Frames(3);
            state.reach(s);
            s.Frames(3);
            layout_check::Rules rules = layout_check::RulesFor(s.scene, device);
            rules.safeArea = SafeAreaOf(ScreenOf(s.scene));
            rules.skip = {"GameMenu", "InformationPanel"};
            EXPECT_EQ(layout_check::Report(layout_check::Check(*s.Find("Overlay"), rules)), "");
        }
    }
}

TEST_P(SiegeLayoutTest, TheMenuFitsTheScreen) {
    const layout_check::Device& device = GetParam();
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "settings from the menu" : "the menu");
        SiegeScene s(7, "layout.json");
        s.scene.Get<Input>().SetScreen(layout_check::ScreenOf(device));
        GiveAMotor(s.scene);
        s.Frames(3);
        if (settings) Open(s, "SettingsButton");
        const layout_check::Rules rules = layout_check::RulesFor(s.scene, device);
        EXPECT_TRUE(rules.keepClear.empty()) << "no banner behind the menu's gates";
        EXPECT_EQ(layout_check::Report(layout_check::Check(*s.Find("Overlay"), rules)), "");
        if (settings) continue;
        // The closed gates' iron rings stand clear of the menu's buttons.
        const Rect rings[] = {
            GateRingOf(s.Find("LeftGate")->GetComponent<UiRect>()->rect(), true),
            GateRingOf(s.Find("RightGate")->GetComponent<UiRect>()->rect(), false)};
        s.scene.ForEachNode([&](Node& n) {
            if (!n.GetComponent<UiButton>() || !n.activeInHierarchy() ||
                n.path().find("MenuContent") == std::string::npos) {
                return;
            }
            const Rect button = layout_check::FaceOf(n);
            for (const Rect& ring : rings) {
                EXPECT_FALSE(layout_check::Overlaps(button, ring, 0.0f))
                    << n.path() << " " << layout_check::Text(button) << " meets a gate's ring "
                    << layout_check::Text(ring);
            }
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SiegeLayoutTest, ::testing::ValuesIn(layout_check::kDevices),
                         [](const auto& device) { return layout_check::TestName(device.param); });

}  // namespace
}  // namespace hk::siege
