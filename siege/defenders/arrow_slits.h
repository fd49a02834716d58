#pragma once
// The spear traps in the tower's arrow slits: 160 spears in eight wall groups 45 degrees apart
// round the tower's axis, each thrusting out of its slit and back in short pulses on a random
// phase of its own. They work by themselves; nothing else in the game calls this component.
//
// The component's node needs eight children: child i is the parent of group i's spears.

#include <glm/glm.hpp>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/prefab.h"

namespace hk::siege {

class ArrowSlits final : public Component {
public:
    HK_COMPONENT(ArrowSlits)

    // ---- Fields (in the order the game lists them) ----
    TemplateRef spearTemplate;

private:
    std::vector<NodeHandle> spearsTransforms;    // in creation order
    std::vector<glm::vec3> spearsStartPosition;  // each spear's rest position in its slit
    std::vector<float> spearsAttackDelays;       // each spear's phase, radians
    std::vector<float> spearsTimeSinceAttack;

public:
    // ---- Operations ----
    /// Creates the 160 spears in their slits and draws their phases.
    void Start() override;
    /// Thrusts every spear out along its direction by the game clock and its phase.
    void Update() override;

    /// How far out of its slit a spear with phase `phase` is at game time `t`: 0 to 1.5.
    static float Thrust(float t, float phase);

    void Describe(Fields& f) override;
};

}  // namespace hk::siege
