#pragma once
// The princess on the tower top: she wanders about a point of her own, bleeds while a spider
// stands on her and stops walking once one has reached her.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/prefab.h"
#include "platform/core/routine.h"

namespace hk::siege {

class PrincessMovement : public Component {
public:
    HK_COMPONENT(PrincessMovement)

    // ---- Fields (in the order the game lists them) ----
    float speed = 1.0f;  // world units per second: 1 calm, 3 panicked
    TemplateRef bloodTemplate;

private:
    glm::vec3 direction{0.0f};  // her preferred heading, drawn at set-up
    bool isDead = false;
    bool canSpawnBlood = true;  // false for 0.25 s after each blood effect

public:
    // ---- Operations ----
    /// Draws her heading and faces it.
    void Start() override;
    /// Walks, unless a spider has reached her.
    void Update() override;
    /// A spider stands on her: blood (at most every 0.25 s), and she stops.
    void Death();
    /// Alive again, blood possible again; she keeps her place and heading.
    void Reset();
    /// Blocks blood for 0.25 s of game time.
    Routine SpawnBloodDelay();
    /// A spider has reached her (until Reset).
    bool dead() const { return isDead; }

    void Describe(Fields& f) override;
};

}  // namespace hk::siege
