// The zombie defence's overlay on every screen the game is checked on: the wave and credit
// counters with the records under them, Siege, Settings, the game speed and Quit, each first-time
// hint on its card, the leave panel, the build and upgrade panels opened beside placements all
// over the picture, and the settings panel with and without its vibration switch, each inside
// the safe area, clear of each other, with unwrapped captions and, on a phone,
// fingertip-high buttons.

#include <gtest/gtest.h>

#include "layout_check.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/hud/first_hints.h"
#include "platform/physics/physics.h"
#include "platform/services/haptics.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/scene/zombie_tally.h"
#include "zombies/turrets/turret.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

/// What a phone keeps for itself: a status bar and camera cut-out along the top edge held
/// upright (the left one held on its side), and the gesture strip along the bottom.
SafeInsets PhoneInsets(const layout_check::Device& d) {
    if (!d.phone) return {};
    return d.height > d.width ? SafeInsets{0.0f, 60.0f, 0.0f, 130.0f}
                              : SafeInsets{130.0f, 50.0f, 40.0f, 0.0f};
}

class ZombieLayout {
public:
    explicit ZombieLayout(const layout_check::Device& device) : device_(device) {
        BuildZombiesScene(scene);
        Screen screen = layout_check::ScreenOf(device);
        screen.safeInsets = PhoneInsets(device);
        scene.Get<Input>().SetScreen(screen);
        match = scene.Find("ZombieDefence")->GetComponent<GameController>();
        match->spawnZombies = false;
        Frames(10);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kDt);
    }

    /// The problems of the overlay as it stands, one per line.
    std::string Problems() {
        layout_check::Rules rules = layout_check::RulesFor(scene, device_);
        rules.safeArea = SafeAreaOf(scene);
        return layout_check::Report(layout_check::Check(*scene.Find("Overlay"), rules));
    }

    /// The turret placements a tap reaches now, with where it lands.
    std::vector<std::pair<NodeHandle, glm::vec2>> TappablePlacements() {
        return ReachablePlacements(scene, *match);
    }

    /// The tappable placements nearest each edge of the screen (each once).
    std::vector<std::pair<NodeHandle, glm::vec2>> PlacementsByTheEdges() {
        auto all = TappablePlacements();
        std::vector<std::pair<NodeHandle, glm::vec2>> picked;
        if (all.empty()) return picked;
        auto pick = [&](auto better) {
            auto it = std::min_element(all.begin(), all.end(), better);
            if (std::find(picked.begin(), picked.end(), *it) == picked.end()) picked.push_back(*it);
        };
        pick([](const auto& a, const auto& b) { return a.second.x < b.second.x; });
        pick([](const auto& a, const auto& b) { return a.second.x > b.second.x; });
        pick([](const auto& a, const auto& b) { return a.second.y < b.second.y; });
        pick([](const auto& a, const auto& b) { return a.second.y > b.second.y; });
        return picked;
    }

    void Tap(glm::vec2 at) {
        Input& input = scene.Get<Input>();
        input.PushTouch(0, TouchPhase::Began, at);
        input.PushTouch(0, TouchPhase::Ended, at);
        Frames(2);
    }
    /// A tap on the tower's wall or the ramp, which closes the panels.
    void Deselect() {
        Camera& cam = *Camera::main(scene);
        const Screen& screen = hk::ScreenOf(scene);
        for (float y = 0.3f; y < 0.8f; y += 0.05f) {
            for (float x = 0.2f; x < 0.8f; x += 0.05f) {
                const glm::vec2 at(x * static_cast<float>(screen.width),
                                   y * static_cast<float>(screen.height));
                if (scene.Get<Overlay>().IsPointOverOverlay(at)) continue;
                const Ray ray = cam.ScreenPointToRay(at);
                RaycastHit hit;
                if (scene.Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, &hit, 100.0f) &&
                    hit.node->name.find("Turret") == std::string::npos) {
                    Tap(at);
                    ASSERT_FALSE(Shown("TurretBuildPanel"));
                    return;
                }
            }
        }
        FAIL() << "no bare wall in view";
    }
    void Press(const char* button) {
        ASSERT_TRUE(scene.Get<Overlay>().PressButtonByName(button)) << button;
        Frames(3);
    }
    bool Shown(const char* panel) {
        NodeHandle n = scene.Find(panel);
        return n && n->activeInHierarchy();
    }

    Scene scene;
    GameController* match = nullptr;

private:
    layout_check::Device device_;
};

TEST(ZombieLayoutTest, EveryControlFitsOnEveryScreen) {
    for (const layout_check::Device& device : layout_check::kDevices) {
        SCOPED_TRACE(device.name);
        ZombieLayout z(device);
        EXPECT_EQ(z.Problems(), "") << "nothing selected, the first hint up";

        // Each first-time hint on its card, the records under the counters at their longest,
        // and the leave panel with them.
        common::FirstHints& hints = *z.scene.Find("FirstHints")->GetComponent<common::FirstHints>();
        for (int i = 0; i < hints.count(); ++i) {
            SCOPED_TRACE(testing::Message() << "hint " << i);
            hints.Interrupt();
            hints.Due(i);
            z.Frames(2);
            ASSERT_EQ(hints.shownHint(), i);
            EXPECT_EQ(z.Problems(), "");
        }
        ZombieTally& tally = z.scene.Get<ZombieTally>();
        tally.zombiesKilled = 99999;
        tally.turretsBuilt = 9999;
        z.match->AddCredits(99999);  // earned, and spent again: the counter stays short
        z.match->AddCredits(-99999);
        z.match->waveNumber = 99;
        z.Frames(2);
        EXPECT_EQ(z.Problems(), "") << "long records";
        z.Press("SiegeButton");
        ASSERT_TRUE(z.Shown("LeavePanel"));
        EXPECT_EQ(z.Problems(), "") << "the leave panel";
        z.Press("StayButton");
        tally = ZombieTally{};
        z.match->waveNumber = 1;
        z.Frames(2);

        // Beside a point anywhere on the screen, corners and edges too, the panels stay on it.
        MatchHud& ui = *z.match->uiController;
        for (float x : {0.0f, 0.03f, 0.5f, 0.97f, 1.0f}) {
            for (float y : {0.0f, 0.03f, 0.5f, 0.97f, 1.0f}) {
                SCOPED_TRACE(testing::Message() << "beside viewport point " << x << ", " << y);
                ui.DisplayTurretBuildPanel({x, y}, 60);
                EXPECT_EQ(z.Problems(), "") << "build panel";
                ui.HideTurretBuildPanel();
            }
        }

        // Opened by a tap on the placements nearest the screen's edges.
        const auto placements = z.PlacementsByTheEdges();
        ASSERT_GE(placements.size(), 2u) << "placements in view";
        for (const auto& [placement, at] : placements) {
            SCOPED_TRACE(testing::Message() << "placement at " << at.x << ", " << at.y);
            z.Deselect();  // the last panel may stand over this placement
            z.Tap(at);
            ASSERT_TRUE(z.Shown("TurretBuildPanel"));
            EXPECT_EQ(z.Problems(), "") << "build panel";
        }

        // A turret on the last of them, then its upgrade panel, and again at the top level.
        z.Press("BuildRailgunButton");
        ASSERT_EQ(placements.back().first->childCount(), 2) << "the railgun stands";
        z.Tap(placements.back().second);
        ASSERT_TRUE(z.Shown("TurretUpgradePanel"));
        EXPECT_EQ(z.Problems(), "") << "upgrade panel";
        placements.back().first->child(1)->GetComponent<Turret>()->upgradeLevel = 6;
        z.Frames(2);
        EXPECT_EQ(z.Problems(), "") << "upgrade panel at the top level";
    }
}

TEST(ZombieLayoutTest, ThePausePanelAndTheSettingsOverItFitOnEveryScreen) {
    for (const layout_check::Device& device : layout_check::kDevices) {
        SCOPED_TRACE(device.name);
        ZombieLayout z(device);
        z.Press("PauseButton");
        ASSERT_TRUE(z.Shown("PausePanel"));
        EXPECT_EQ(z.Problems(), "") << "the pause panel";
        z.Press("PauseSettingsButton");
        ASSERT_TRUE(z.Shown("SettingsPanel"));
        EXPECT_EQ(z.Problems(), "") << "the settings over it";
        z.Press("SettingsBackButton");
        EXPECT_TRUE(z.Shown("PausePanel")) << "back to the pause panel";
        EXPECT_LT(z.scene.clock().timeScale, 0.001f) << "still paused";
        z.Press("ResumeButton");
        EXPECT_EQ(z.scene.clock().timeScale, 1.0f);
    }
}

TEST(ZombieLayoutTest, TheSettingsFitOnEveryScreenAndStopTheClock) {
    struct Motor : HapticsDevice {
        void Pulse(int) override {}
    };
    for (const layout_check::Device& device : layout_check::kDevices) {
        for (const bool motor : {false, true}) {
            SCOPED_TRACE(testing::Message() << device.name << (motor ? ", with" : ", without")
                                            << " a vibration motor");
            ZombieLayout z(device);
            if (motor) z.scene.Get<Haptics>().SetDevice(std::make_shared<Motor>());
            z.Press("SettingsButton");
            ASSERT_TRUE(z.Shown("SettingsPanel"));
            EXPECT_EQ(z.Shown("VibrationRow"), motor);
            EXPECT_EQ(z.Problems(), "");
            EXPECT_LT(z.scene.clock().timeScale, 0.001f) << "the defence waits behind them";
            z.Press("SettingsBackButton");
            EXPECT_FALSE(z.Shown("SettingsPanel"));
            EXPECT_EQ(z.scene.clock().timeScale, 1.0f);
            EXPECT_EQ(z.Problems(), "") << "back to the play";
        }
    }
}

}  // namespace
}  // namespace hk::zombies
