#pragma once
// Moves every spider of the siege from one per-frame call: along its waypoints up its face, belly
// on the wall, with the attack cool-down, the clean-up of fallen dead spiders, and the end of the
// match when one reaches the princess.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace hk::siege {

class PrincessGameController;
class Spider;

class SpidersManager : public Component {
public:
    HK_COMPONENT(SpidersManager)

    // ---- Fields (in the order the game lists them) ----
    std::vector<Ref<Spider>> spiders;  // live and dead, in the order the spawner added them

private:
    Ref<PrincessGameController> gameController;
    NodeHandle princessTransform;
    RoutineHandle cr;  // the delayed game over, once started in this match

public:
    // ---- Operations ----
    /// Finds the controller on this node and the princess in the scene.
    void Start() override;
    /// The movement pass over every spider, then the removal of destroyed ones.
    void Update() override;
    /// Stops a pending game over and forgets every spider (the restart destroys their nodes).
    void Reset();

    void Describe(Fields& f) override;

private:
    void MoveSpider(Spider& spider, float dt);
    void OnPrincessReached(const Spider& spider);
};

}  // namespace hk::siege
