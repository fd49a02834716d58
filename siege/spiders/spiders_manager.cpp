#include "siege/spiders/spiders_manager.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {
constexpr float kTurnDegreesPerSecond = 180.0f;
constexpr float kReachDistance = 0.5f;   // this close to the last waypoint is on the princess
constexpr float kFallenHeight = -45.0f;  // dead spiders below this are cleared away
constexpr float kClearDelay = 1.0f;      // seconds after falling below kFallenHeight
constexpr float kAttackCoolDown = 2.0f;  // seconds until a spider may attack again
constexpr float kGameOverDelay = 5.0f;   // seconds from the princess's death to the game over

template <class T>
bool Same(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
}  // namespace

// ---- Set-up ----

void SpidersManager::Start() {
    gameController = node().GetComponent<PrincessGameController>();
    princessTransform = scene().Find("Princess");
    cr = {};
}

void SpidersManager::Reset() {
    if (cr) {
        StopRoutine(cr);
        cr = {};
    }
    spiders.clear();
}

// ---- Movement pass ----

void SpidersManager::Update() {
    PrincessGameController* controller = gameController.get();
    if (!controller || controller->currentGameState != GameState::Playing) return;

    const float dt = DeltaTime();
    // Nothing in the pass moves the princess, so one read serves every spider.
    Node* princess = princessTransform.get();
    const glm::vec3 princessPosition = princess ? princess->position() : glm::vec3(0.0f);
    // By index: the calls made on the princess must never be able to invalidate the walk.
    for (size_t i = 0; i < spiders.size(); ++i) {
        Spider* spider = spiders[i].get();
        if (!spider) continue;
        if (princess && !spider->waypoints.empty()) spider->waypoints.back() = princessPosition;
        MoveSpider(*spider, dt);
    }

    // Destroyed spiders leave the list; the others keep their order.
    std::erase_if(spiders, [](const Ref<Spider>& entry) { return !entry; });
}

void SpidersManager::MoveSpider(Spider& spider, float dt) {
    RigidBody* body = spider.rb.get();
    if (!body) return;  // not set up yet
    Node& self = spider.node();
    const glm::vec3 bodyPosition = body->position();

    // The sphere shrinks from 7 on the ground to 5 on the face (in the spider's own scale).
    if (spider.isAlive) {
        if (SphereCollider* sphere = spider.sphereCollider.get()) {
            sphere->radius = 7.0f - Clamp((bodyPosition.y + 40.0f) / 20.0f, 0.0f, 2.0f);
        }
    }

    if (!spider.canAttack) {
        spider.timeSinceAttack += dt;
        if (spider.timeSinceAttack >= kAttackCoolDown) {
            spider.timeSinceAttack = 0.0f;
            spider.canAttack = true;
        }
    }

    if (!spider.isAlive) {
        if (bodyPosition.y < kFallenHeight) scene().Destroy(self.handle(), kClearDelay);
        return;
    }

    const int count = static_cast<int>(spider.waypoints.size());
    if (spider.targetWayPointIndex < 0 || spider.targetWayPointIndex >= count) return;

    // Steering: face the waypoint, belly to the wall; on the princess, stand upright.
    const glm::vec3 waypoint = spider.waypoints[static_cast<size_t>(spider.targetWayPointIndex)];
    const glm::vec3 toWaypoint = waypoint - self.position();
    const glm::vec3 direction = Normalized(toWaypoint);
    const float distance = glm::length(toWaypoint);
    // On the waypoint itself there is no way to face: the spider keeps its turn rather than
    // swing round to the unrotated pose.
    glm::quat desired = self.rotation();
    Spider::Steering& memo = spider.steering;
    if (spider.hasReachedPrincess) {
        desired = LookRotation(self.forward(), kWorldUp);
    } else if (direction != glm::vec3(0.0f)) {
        if (!memo.facingKnown || !Same(direction, memo.direction) ||
            !Same(spider.toOutsideAndUp, memo.up)) {
            memo.facing = LookRotation(direction, spider.toOutsideAndUp);
            memo.direction = direction;
            memo.up = spider.toOutsideAndUp;
            memo.facingKnown = true;
        }
        desired = memo.facing;
    }
    const glm::quat turn = RotateTowards(self.rotation(), desired, kTurnDegreesPerSecond * dt);
    // The same world turn under the same parent turn gives the local turn it gave last time; when
    // that is still the node's, writing it would change nothing.
    const Node* parent = self.parent().get();
    const glm::quat parentTurn = parent ? parent->rotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    if (!memo.turnKnown || memo.hadParent != (parent != nullptr) || !Same(turn, memo.turn) ||
        !Same(parentTurn, memo.parentTurn) || !Same(self.localRotation(), memo.localTurn)) {
        self.SetRotation(turn);
        memo.turn = turn;
        memo.parentTurn = parentTurn;
        memo.localTurn = self.localRotation();
        memo.hadParent = parent != nullptr;
        memo.turnKnown = true;
    }

    // Moving: a step past the waypoint carries its leftover onto the next segment.
    const float step = spider.speed * dt;
    const int last = count - 1;
    if (distance < kReachDistance && spider.targetWayPointIndex == last) {
        self.SetPosition(waypoint);
    } else if (distance >= step) {
        self.SetPosition(bodyPosition + direction * step);
        return;
    } else if (spider.targetWayPointIndex < last) {
        const glm::vec3 next =
            spider.waypoints[static_cast<size_t>(spider.targetWayPointIndex + 1)];
        self.SetPosition(waypoint + Normalized(next - waypoint) * (step - distance));
        ++spider.targetWayPointIndex;
        return;
    } else {
        self.SetPosition(waypoint);
    }
    spider.hasReachedPrincess = true;
    OnPrincessReached(spider);
}

void SpidersManager::OnPrincessReached(const Spider& spider) {
    Node* princess = princessTransform.get();
    if (!princess) return;
    if (PrincessMovement* movement = princess->GetComponent<PrincessMovement>()) movement->Death();
    if (cr) return;  // only the first spider of a match ends it

    if (AudioSource* scream = princess->GetComponent<AudioSource>()) {
        scream->SetPitch(scene().random().Range(0.9f, 1.1f));
        scream->Play();
    }
    if (PrincessGameController* controller = gameController.get()) {
        cr = StartRoutine(controller->DelayedGameOver(spider.side, kGameOverDelay));
    }
}

void SpidersManager::Describe(Fields& f) {
    f("spiders", spiders);
    f("gameController", gameController);
    f("princessTransform", princessTransform);
    f("cr", cr.id);
}

}  // namespace hk::siege
