#pragma once
// The zombie-defence scene's autoplay bot ("--autoplay play"). It plays as a player would, only
// through the input path: it drags the camera round the tower, taps placements and turrets, and
// presses the panels' buttons. It builds on the lowest empty placements first, where every zombie
// passes, in a mix of the three kinds, and once enough turrets stand it upgrades the weakest.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "zombies/turrets/turret_kind.h"

namespace hk {
class Camera;
}  // namespace hk

namespace hk::zombies {

class GameController;
class UIController;

class ZombiesBot : public Component {
public:
    HK_COMPONENT(ZombiesBot)

    Ref<GameController> gameController;
    Ref<UIController> uiController;
    float thinkSeconds = 0.5f;       // scaled seconds between two decisions
    int turretsBeforeUpgrades = 10;  // builds first, then upgrades
    float dragSeconds = 0.4f;

    void Update() override;
    void Describe(Fields& f) override;

    int builds() const { return builds_; }
    int upgrades() const { return upgrades_; }

private:
    enum class Step { Think, Drag, Settle, Tapped, Pressed };
    enum class Plan { None, Build, Upgrade };

    void Think();
    void StartDrag(float cameraAngle, float goalAngle);
    void Tap(glm::vec2 at);
    bool TapPointOf(const Node& placement, glm::vec2* at) const;
    void AfterTap();

    Step step_ = Step::Think;
    Plan plan_ = Plan::None;
    TurretKind kind_ = TurretKind::None;
    NodeHandle goal_;  // the placement being worked on
    float wait_ = 0.0f;
    int frames_ = 0;
    int finger_ = -1;  // claimed from the input system while a drag or tap is under way
    glm::vec2 dragFrom_{0.0f};
    glm::vec2 dragTo_{0.0f};
    float dragTime_ = 0.0f;
    glm::vec3 lastCamera_{0.0f};
    int levelBefore_ = 0;              // the upgraded turret's level before the press
    std::vector<NodeHandle> skipped_;  // placements whose taps did not reach them
    int builds_ = 0;
    int upgrades_ = 0;
};

}  // namespace hk::zombies
