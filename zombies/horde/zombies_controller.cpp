#include "zombies/horde/zombies_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "zombies/horde/zombie.h"

namespace hk::zombies {

namespace {
constexpr float kWalkRadius = 16.0f;  // the middle of the ramp
constexpr float kLeaveWallRadius =
    15.2f;  // closer than this, a zombie first steps away from the wall
constexpr float kGroundProbeLift = 0.1f;
constexpr float kGroundProbeLength = 0.2f;
constexpr float kTurnRate = 4.0f;  // share of the turn made per second
constexpr float kFallenHeight = -2.0f;
}  // namespace

void ZombiesController::Start() {
    zombies.clear();
}

void ZombiesController::AddZombie(NodeHandle z) {
    zombies.push_back(z);
}

void ZombiesController::RemoveZombie(NodeHandle z) {
    Node* zombie = z.get();
    if (zombie && bloodExplosionTemplate) {
        scene().Instantiate(bloodExplosionTemplate, zombie->position(), kIdentity);
    }
    std::erase(zombies, z);
    if (zombie) scene().Destroy(z);
}

void ZombiesController::Update() {
    const float dt = DeltaTime();
    PhysicsWorld& physics = scene().Get<PhysicsWorld>();
    int n = static_cast<int>(zombies.size());
    for (int i = 0; i < n; ++i) {
        Node* zombie = zombies[static_cast<size_t>(i)].get();
        if (!zombie) {
            // Destroyed by something else: the list holds live zombies only.
            zombies.erase(zombies.begin() + i);
            --i;
            --n;
            continue;
        }
        glm::vec3 position = zombie->position();
        const float x = position.x;
        const float z = position.z;
        const float d = std::sqrt(x * x + z * z);

        const bool grounded =
            physics.Raycast(position + kWorldUp * kGroundProbeLift, -kWorldUp, kGroundProbeLength);
        if (grounded) {
            const glm::vec3 out = Normalized(glm::vec3(x, 0.0f, z));
            const glm::vec3 along = Normalized(glm::vec3(-z, 0.0f, x));
            glm::vec3 w;
            if (d < kLeaveWallRadius) {
                w = out;
            } else if (d != kWalkRadius) {
                // Back onto the circle (outward inside it, inward outside), and round it.
                w = Normalized(kWalkRadius * out - glm::vec3(x, 0.0f, z) + along);
            } else {
                w = along;
            }
            Zombie* stats = zombie->GetComponent<Zombie>();
            const float speed = stats ? stats->speed : 0.0f;
            zombie->SetRotation(NormalizedBlend(zombie->rotation(), LookRotation(w, kWorldUp),
                                                std::min(kTurnRate * dt, 1.0f)));
            position += w * speed * dt;
            zombie->SetPosition(position);
        }

        if (position.y <= kFallenHeight) {
            // Fallen off the ramp: no blood and no credits.
            zombies.erase(zombies.begin() + i);
            scene().Destroy(zombie->handle());
            --i;
            --n;
        }
    }
}

void ZombiesController::Describe(Fields& f) {
    f("bloodExplosionTemplate", bloodExplosionTemplate);
    f("zombies", zombies);
}

}  // namespace hk::zombies
