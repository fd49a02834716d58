/*
 * Walks the princess over the tower top and answers the spiders that reach her. Start draws a
 * random horizontal direction, and each Update steers her towards a point three units out along
 * it, so she circles there instead of leaving the top. Death stops the walk until Reset, while a
 * timed flag spaces out the blood.
 */
#include "siege/match/princess_movement.h"

#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace hk::siege {

namespace {
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr float kBloodBlockSeconds = 0.25f;
// Her pull back towards the point 3 * direction grows with her distance from it.
constexpr float kHomeDistance = 3.0f;
constexpr float kWobble = 0.1f;
}  // namespace

void PrincessMovement::Start() {
    isDead = false;
    const float phi = scene().random().Range(0.0f, kTwoPi);
    direction = glm::vec3(std::cos(phi), 0.0f, std::sin(phi));
    node().SetRotation(LookRotation(direction, kWorldUp));
    canSpawnBlood = true;
}

void PrincessMovement::Update() {
    if (isDead) return;
    Node& self = node();
    const float dt = DeltaTime();
    const glm::vec3 position = self.position();
    const glm::vec3 h(position.x, 0.0f, position.z);
    const float theta = scene().random().Range(0.0f, kTwoPi);
    const glm::vec3 wobble(std::cos(theta), 0.0f, std::sin(theta));
    // The pull vanishes at h = 3 * direction, leaving only the wobble. At the axis she heads along
    // direction; six units out along it the sum is direction - 2 * direction, so she turns back.
    const glm::vec3 desired = Normalized(direction - h / kHomeDistance + kWobble * wobble);
    // She turns at most half a circle per second, whatever the frame rate.
    const glm::vec3 heading = RotateTowards(self.forward(), desired, kPi * dt, dt);
    self.SetRotation(LookRotation(heading, kWorldUp));
    self.Translate(self.forward() * speed * dt);
}

void PrincessMovement::Death() {
    if (canSpawnBlood) {
        Node& self = node();
        if (bloodTemplate) {
            scene().Instantiate(bloodTemplate, self.position() + kWorldUp, self.rotation());
        }
        StartRoutine(SpawnBloodDelay());
    }
    // Set even while blood is blocked, so every call stops her.
    isDead = true;
}

void PrincessMovement::Reset() {
    isDead = false;
    canSpawnBlood = true;
}

Routine PrincessMovement::SpawnBloodDelay() {
    canSpawnBlood = false;
    co_await WaitSeconds{kBloodBlockSeconds};
    canSpawnBlood = true;
}

void PrincessMovement::Describe(Fields& f) {
    f("speed", speed);
    f("bloodTemplate", bloodTemplate);
    f("direction", direction);
    f("isDead", isDead);
    f("canSpawnBlood", canSpawnBlood);
}

}  // namespace hk::siege
