#include "siege/defenders/spearman.h"

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {
constexpr float kAttackSpeed = 2.0f;
constexpr float kStrikeHeight = 24.0f;  // a target below this is waited for
}  // namespace

Spearman::Spearman() {
    // The attack clip raises this event at the frame where the thrust lands.
    Bind("AttackReached", [this] { AttackReached(); });
}

void Spearman::Start() {
    anim = node().GetComponent<Animator>();
    if (Animator* a = anim.get()) a->SetFloat("AttackSpeed", kAttackSpeed);
}

void Spearman::Update() {
    Animator* a = anim.get();
    Node* target = attackTarget.get();
    if (!target) {
        if (a) a->SetBool("Ready", false);
        return;
    }
    if (a) a->SetBool("Ready", true);

    // A dead target is kept until its node is gone: only then is the spearman free again.
    const Spider* spider = target->GetComponent<Spider>();
    if (!spider || !spider->isAlive) return;
    const glm::vec3 targetPosition = target->position();
    if (targetPosition.y < kStrikeHeight) return;

    // Turn about the vertical only, facing the target's point at the spearman's own height.
    Node& self = node();
    const glm::vec3 here = self.position();
    const glm::vec3 level = ClosestPointOnPlane(here, kWorldUp, targetPosition);
    self.SetRotation(LookRotation(Normalized(level - here), kWorldUp));
    if (a) a->SetTrigger("Attack");
}

void Spearman::AttackReached() {
    if (Node* target = attackTarget.get()) {
        if (Spider* spider = target->GetComponent<Spider>()) spider->KilledBySpear();
    }
    attackTarget = nullptr;
}

void Spearman::Describe(Fields& f) {
    f("attackTarget", attackTarget);
    f("anim", anim);
}

}  // namespace hk::siege
