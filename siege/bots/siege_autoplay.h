#pragma once
// The siege's bots. They play only through the input path, as a person would: presses on the
// overlay's buttons, fingers on the screen. They read the scene the way a player's eyes do (where
// the spiders are on screen) and never call the game's operations. They press only buttons a
// player could reach (shown, on the screen, not covered), and say once when one is not.
//
//   idle  presses Start, dismisses the instructions, then leaves the match alone.
//   play  the same, then turns the camera towards the spiders with one-finger drags, taps live
//         spiders to mark them, pours the oil when it is charged and a spider climbs the face
//         in view, spends the gold it reads on the counter in the upgrades panel
//         (bowmen while a platform has room, then fire rate and damage by turns), after a
//         game over presses "Play again", and at the menu, however it got there, Start.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/random.h"

namespace hk {
class Camera;
class Scene;
}  // namespace hk

namespace hk::siege {

class PrincessGameController;

class SiegeAutoplay : public Component {
public:
    HK_COMPONENT(SiegeAutoplay)

    enum class Mode { Idle, Play };
    SiegeAutoplay(Mode mode, uint64_t seed, Ref<PrincessGameController> controller);

    /// Finds the buttons and panels it watches.
    void Start() override;
    /// One decision per frame, in real time: the bots act the same behind a stopped clock.
    void Update() override;

    int taps() const { return taps_; }
    int drags() const { return drags_; }
    int restarts() const { return restarts_; }
    int pours() const { return pours_; }
    int purchases() const { return purchases_; }

    void Describe(Fields& f) override;

private:
    enum class Step { PressStart, DismissInstructions, Play, Idle };

    Camera* MainCamera();
    /// A player could press the named button now: shown, on the screen and not covered.
    bool InReach(std::string_view name);
    /// Presses it if it is in reach; otherwise presses nothing and says so once.
    bool Press(std::string_view name);
    void PlayStep(float now);
    bool PourOil();
    bool OpenShop(float now);
    void Shop(float now);
    int ReadGold();
    int NextUpgradePrice() const;
    bool PlatformHasRoom();
    bool TapASpider();
    bool TurnTowardsASpider();
    void ContinueDrag();

    Mode mode_;
    Random random_;
    Ref<PrincessGameController> controller_;
    Ref<Camera> camera_;
    NodeHandle startButton_, instructions_, gameOver_, pause_, upgrades_, goldText_, oilButton_;
    Step step_ = Step::PressStart;
    float waitUntil_ = 0.5f;  // real seconds
    float gameOverSince_ = -1.0f;
    // A drag in progress: the finger's position and the pixels still to go.
    bool dragging_ = false;
    glm::vec2 finger_{0.0f};
    int fingerId_ = -1;  // claimed from the input system for the drag
    glm::vec2 dragLeft_{0.0f};
    // Shopping: when the next visit to the panel is due, the gold read before the last press,
    // and which upgrade comes next.
    float nextShop_ = 0.0f;
    int goldBeforePress_ = -1;
    bool damageNext_ = false;
    int taps_ = 0;
    int drags_ = 0;
    int restarts_ = 0;
    int pours_ = 0;
    int purchases_ = 0;
    std::vector<std::string> outOfReach_;  // buttons it found out of reach, said once each
};

/// Adds the bot of that mode ("idle" or "play") on a node "Autoplay"; false for another mode.
bool InstallSiegeAutoplay(Scene& scene, std::string_view mode, PrincessGameController& controller);

}  // namespace hk::siege
