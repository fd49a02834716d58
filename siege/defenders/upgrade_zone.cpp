/*
 * Keeps one side's bowmen and spearmen in paired lists and, each frame, pairs them with the
 * spiders on that side. AddBowman runs before Start, so the first bowman is made while there are
 * no spearmen to retire, and Start then adds the spearmen. Each kill shrinks the bowmen lists,
 * shows the indicator and turns a remaining spearman into a bowman. Update reads those lists to
 * send spiders at bowmen, assign spearmen and copy the side's first marked spider to the bowmen.
 * Index i must mean the same defender in both lists of a pair, so additions and removals always
 * touch both.
 */
#include "siege/defenders/upgrade_zone.h"

#include <cmath>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/spearman.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {
constexpr float kFearPerDeath = 0.2f;
constexpr float kIndicatorSeconds = 2.0f;
constexpr float kIndicatorHeight = 5.0f;  // it bobs one unit either side of this
constexpr float kAttackHeight = 24.0f;    // spiders from here up go for the bowmen
// Must not exceed kAttackHeight, because MatchSpiders drops everything below this height before it
// tests the other one. A spearman gets its target from 20 but strikes only from 24, so it stands
// ready while the spider climbs the last 4 units.
constexpr float kSpearReachHeight = 20.0f;
constexpr float kSpearmanBack =
    1.35f;  // spearmen stand this far behind the centre, towards the wall
constexpr float kSpearmanSpread = 1.0f;
constexpr float kPairSpread = 1.0f;   // two bowmen stand this far either side of the centre
constexpr float kThreeSpread = 1.5f;  // the outer two of three

// Squared lengths order the same way as lengths, so nearest-of tests can skip the square root.
float SquaredDistance(glm::vec3 a, glm::vec3 b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d);
}
}  // namespace

// ---- Set-up ----

void UpgradeZone::Start() {
    Node& self = node();
    indicatorIsVisible = false;
    arrowIndicatorTransform = self.child(0);
    if (Node* indicator = arrowIndicatorTransform.get()) indicator->SetActive(false);

    if (Node* container = spidersContainer.get()) {
        spidersContainerOnThisSide = container->child(upgradeZoneSide);
    }
    fireRateUpgradeLevel = 0;
    damageUpgradeLevel = 0;

    // The bowmen lists are not touched here: the tower's AddBowman has filled them already.
    CreateSpearmen();
}

// Empties the lists without destroying any nodes, so a caller that still has spearmen must destroy
// them first, as Reset does. With no template the zone simply has none.
void UpgradeZone::CreateSpearmen() {
    spearmenTransform.clear();
    spearmenScripts.clear();
    numberOfSpearmen = 0;
    if (!spearmanTemplate) return;
    Node& self = node();
    const glm::vec3 centre = self.position();
    const glm::vec3 back = self.forward() * kSpearmanBack;
    const glm::vec3 side = self.right() * kSpearmanSpread;
    const glm::quat facing = LookRotation(self.forward(), kWorldUp);
    // With the centre at the origin, forward along z and right along x, the slots are (-1, 0,
    // -1.35) and (1, 0, -1.35).
    for (const glm::vec3 slot : {centre - back - side, centre - back + side}) {
        NodeHandle spearman = scene().Instantiate(spearmanTemplate, slot, facing, nodeHandle());
        spearmenTransform.push_back(spearman);
        spearmenScripts.emplace_back(spearman->GetComponent<Spearman>());
    }
    numberOfSpearmen = 2;
}

// ---- Composition ----

NodeHandle UpgradeZone::CreateBowman(glm::vec3 position) {
    NodeHandle bowmanNode =
        scene().Instantiate(bowmanTemplate, position, node().rotation(), nodeHandle());
    Bowman* bowman = bowmanNode->GetComponent<Bowman>();
    if (bowman) {
        bowman->bowmanSide = upgradeZoneSide;
        bowman->spidersContainer = spidersContainer;
        // Upgrades raise only the bowmen present at the time, so a newcomer copies the zone's
        // levels: one that joins after two damage upgrades starts at 2.
        bowman->damageUpgradeLevel = damageUpgradeLevel;
        bowman->fireRateUpgradeLevel = fireRateUpgradeLevel;
    }
    bowmenTransform.push_back(bowmanNode);
    bowmenScripts.emplace_back(bowman);
    return bowmanNode;
}

void UpgradeZone::AddBowman() {
    if (!bowmanTemplate) return;
    Node& self = node();
    const glm::vec3 centre = self.position();
    const glm::vec3 right = self.right();
    CreateBowman(centre);
    numberOfBowmen += 1;

    // Before Start the spearman count is 0 and nobody is retired. With two left, a random draw
    // picks which one goes.
    if (numberOfSpearmen == 1) {
        RetireSpearman(0);
    } else if (numberOfSpearmen == 2) {
        RetireSpearman(scene().random().Value() < 0.5f ? 0 : 1);
    }

    const int newest = numberOfBowmen - 1;
    // The count already includes the new bowman here, unlike in ConvertSpearmanToBowman. Earlier
    // bowmen are moved at once, while the newest only gets a target position. For three, the
    // places are -1.5, 0 and +1.5 along the zone's right.
    switch (numberOfBowmen) {
        case 1:
            SetTargetPosition(newest, centre);
            break;
        case 2:
            Place(0, centre - right * kPairSpread);
            SetTargetPosition(newest, centre);
            break;
        case 3:
            Place(0, centre - right * kThreeSpread);
            Place(1, centre);
            SetTargetPosition(newest, centre + right * kThreeSpread);
            break;
        default:
            break;
    }
}

// Later spearmen move down one index after the erase, so an index held from before the call may
// mean another spearman. An index outside the list is ignored.
void UpgradeZone::RetireSpearman(int spearmanIndex) {
    if (spearmanIndex < 0 || spearmanIndex >= static_cast<int>(spearmenTransform.size())) return;
    scene().Destroy(spearmenTransform[static_cast<size_t>(spearmanIndex)]);
    numberOfSpearmen -= 1;
    spearmenTransform.erase(spearmenTransform.begin() + spearmanIndex);
    spearmenScripts.erase(spearmenScripts.begin() + spearmanIndex);
}

void UpgradeZone::ConvertSpearmanToBowman(int spearmanIndex) {
    if (spearmanIndex < 0 || spearmanIndex >= static_cast<int>(spearmenTransform.size())) return;
    // Tested before the retirement, so that without a bowman template the spearman is kept.
    if (!bowmanTemplate) return;
    Node* spearman = spearmenTransform[static_cast<size_t>(spearmanIndex)].get();
    // The position has to be read before RetireSpearman destroys the node and drops its entry.
    const glm::vec3 where = spearman ? spearman->position() : node().position();
    RetireSpearman(spearmanIndex);

    NodeHandle bowmanNode = CreateBowman(where);
    if (Animator* animator = bowmanNode->GetComponent<Animator>()) animator->SetTrigger("Idle");
    if (Bowman* bowman = bowmenScripts.back().get()) bowman->isActive = false;

    Node& self = node();
    const glm::vec3 centre = self.position();
    const glm::vec3 right = self.right();
    const int newest = static_cast<int>(bowmenTransform.size()) - 1;
    // The count does not yet include the new bowman, so case 1 means one already stands here: he
    // moves to -1 and the newcomer is given +1 as his target.
    switch (numberOfBowmen) {
        case 0:
            SetTargetPosition(newest, centre);
            break;
        case 1:
            Place(0, centre - right * kPairSpread);
            SetTargetPosition(newest, centre + right * kPairSpread);
            break;
        case 2:
            Place(0, centre - right * kThreeSpread);
            Place(1, centre);
            SetTargetPosition(newest, centre + right * kThreeSpread);
            break;
        default:
            break;
    }
    numberOfBowmen += 1;
}

void UpgradeZone::KillBowman(int bowmanIndex) {
    if (bowmanIndex < 0 || bowmanIndex >= numberOfBowmen ||
        bowmanIndex >= static_cast<int>(bowmenScripts.size())) {
        return;
    }
    const auto index = static_cast<size_t>(bowmanIndex);
    // A bowman with a script handles his own death through BowmanDeath; a node without one is
    // destroyed directly.
    if (Bowman* bowman = bowmenScripts[index].get()) {
        bowman->BowmanDeath();
    } else {
        scene().Destroy(bowmenTransform[index]);
    }
    defendersLost_ += 1;
    if (PrincessGameController* controller = gameController.get())
        controller->AddFear(kFearPerDeath);

    bowmenTransform.erase(bowmenTransform.begin() + bowmanIndex);
    bowmenScripts.erase(bowmenScripts.begin() + bowmanIndex);
    numberOfBowmen -= 1;

    // A second death within the two seconds starts them again.
    if (indicatorCR) StopRoutine(indicatorCR);
    indicatorCR = StartRoutine(ShowIndicator(kIndicatorSeconds));

    // Runs after the dead bowman has left the lists and the count, because the conversion chooses
    // places from the number of bowmen still standing.
    if (numberOfSpearmen > 0) ConvertSpearmanToBowman(scene().random().Range(0, numberOfSpearmen));

    // Tested after the conversion, which leaves the total unchanged, so each kill lowers it by
    // one. From one bowman and two spearmen, the first kill leaves 1 + 1 and the second leaves 1 +
    // 0, which sets off the panic; the third leaves 0 and does not.
    if (numberOfSpearmen + numberOfBowmen == 1) {
        if (PrincessGameController* controller = gameController.get()) {
            controller->PrincessPanics();
            controller->DisplayWarning();
        }
    }
}

// Raising the zone's level and each bowman's by the same step keeps them equal, which CreateBowman
// relies on when it copies the zone's level to a newcomer.
void UpgradeZone::UpgradeBowmenFireRate() {
    fireRateUpgradeLevel += 1;
    for (const Ref<Bowman>& entry : bowmenScripts) {
        if (Bowman* bowman = entry.get()) bowman->fireRateUpgradeLevel += 1;
    }
}

void UpgradeZone::UpgradeBowmenDamage() {
    damageUpgradeLevel += 1;
    for (const Ref<Bowman>& entry : bowmenScripts) {
        if (Bowman* bowman = entry.get()) bowman->damageUpgradeLevel += 1;
    }
}

// The levels go to 0 before AddBowman, since the new bowman copies them, and the bowman count goes
// to 0 so that he is placed as the first, at the centre.
void UpgradeZone::Reset() {
    fireRateUpgradeLevel = 0;
    defendersLost_ = 0;
    damageUpgradeLevel = 0;
    for (const NodeHandle& bowman : bowmenTransform) scene().Destroy(bowman);
    for (const NodeHandle& spearman : spearmenTransform) scene().Destroy(spearman);

    numberOfBowmen = 0;
    bowmenTransform.clear();
    bowmenScripts.clear();
    // Its spearman retirement works on the old entries, which the new spearmen replace below.
    AddBowman();

    if (indicatorCR) StopRoutine(indicatorCR);
    // Stopping the routine part-way skips its closing lines, so the indicator has to be hidden
    // here.
    indicatorIsVisible = false;
    if (Node* indicator = arrowIndicatorTransform.get()) indicator->SetActive(false);

    // Comes after AddBowman, which would otherwise retire one of the new spearmen and leave only
    // one.
    CreateSpearmen();
}

// Runs up to the wait, then resumes after `time` to undo what it set. The flag lets Update move
// the indicator only while it is shown.
Routine UpgradeZone::ShowIndicator(float time) {
    indicatorIsVisible = true;
    if (Node* indicator = arrowIndicatorTransform.get()) indicator->SetActive(true);
    co_await WaitSeconds{time};
    indicatorIsVisible = false;
    if (Node* indicator = arrowIndicatorTransform.get()) indicator->SetActive(false);
}

// Moves the bowman immediately. The index is not range-checked, so callers must pass one that is
// in the list.
void UpgradeZone::Place(int bowmanIndex, glm::vec3 position) {
    if (Node* bowman = bowmenTransform[static_cast<size_t>(bowmanIndex)].get()) {
        bowman->SetPosition(position);
    }
}

void UpgradeZone::SetTargetPosition(int bowmanIndex, glm::vec3 position) {
    if (Bowman* bowman = bowmenScripts[static_cast<size_t>(bowmanIndex)].get()) {
        bowman->targetPosition = position;
    }
}

// ---- Per frame ----

void UpgradeZone::Update() {
    Node& self = node();
    if (indicatorIsVisible) {
        if (Node* indicator = arrowIndicatorTransform.get()) {
            const float t = scene().clock().time;
            // The sine runs from -1 to 1, so the indicator stays between 4 and 6 units above the
            // zone.
            indicator->SetPosition(self.position() + kWorldUp * (kIndicatorHeight + std::sin(t)));
        }
    }
    // One walk over the side's spiders serves both: sending one at a bowman touches nothing the
    // spearmen's choice reads, nor the bowmen's aim.
    if (Node* sideContainer = spidersContainerOnThisSide.get()) MatchSpiders(*sideContainer);
    // Runs even when the side has no spider container, so the bowmen's targets are still
    // refreshed.
    AimBowmen();
}

// Walks the side's spiders once. One at height 22 can only be given to a spearman; one at 25 can
// be sent at a bowman and given to a spearman in the same pass.
void UpgradeZone::MatchSpiders(Node& sideContainer) {
    const int bowmenCount = static_cast<int>(bowmenTransform.size());
    const int spearmenCount = static_cast<int>(spearmenScripts.size());
    if (bowmenCount == 0 && spearmenCount == 0) return;
    // Bowman positions are read once here rather than again for every spider.
    glm::vec3 bowmen[3];
    for (int i = 0; i < bowmenCount && i < 3; ++i) {
        Node* b = bowmenTransform[static_cast<size_t>(i)].get();
        bowmen[i] = b ? b->position() : glm::vec3(0.0f);
    }
    for (int c = 0; c < sideContainer.childCount(); ++c) {
        NodeHandle childHandle = sideContainer.child(c);
        Node* child = childHandle.get();
        if (!child) continue;
        const glm::vec3 p = child->position();
        if (p.y < kSpearReachHeight) continue;  // below both heights
        Spider* spider = child->GetComponent<Spider>();
        if (!spider || !spider->isAlive) continue;
        if (bowmenCount > 0 && p.y >= kAttackHeight && spider->canAttack) {
            SendAtBowman(*spider, p, bowmen, bowmenCount);
        }
        if (spearmenCount > 0) AssignSpearman(childHandle, p, spearmenCount);
    }
}

void UpgradeZone::SendAtBowman(Spider& spider, glm::vec3 p, const glm::vec3* bowmen, int count) {
    // The nearest bowman first; ties fall through to the later tests.
    int order[3] = {0, 1, 2};
    // With a single bowman there is nothing to compare, and order[0] is already 0.
    int choices = 1;
    if (count >= 3) {
        const float d0 = SquaredDistance(p, bowmen[0]);
        const float d1 = SquaredDistance(p, bowmen[1]);
        const float d2 = SquaredDistance(p, bowmen[2]);
        choices = 3;
        if (d0 < d1 && d0 < d2) {
            order[0] = 0, order[1] = 1, order[2] = 2;
        } else if (d1 < d2 && d1 < d0) {
            // For squared distances 9, 4 and 16 this branch tries bowman 1, then 0, then 2.
            order[0] = 1, order[1] = 0, order[2] = 2;
        } else {
            order[0] = 2, order[1] = 1, order[2] = 0;
        }
    } else if (count == 2) {
        choices = 2;
        if (SquaredDistance(p, bowmen[0]) < SquaredDistance(p, bowmen[1])) {
            order[0] = 0, order[1] = 1;
        } else {
            order[0] = 1, order[1] = 0;
        }
    }
    // Stops at the first living bowman. If none is found, canAttack stays true and the spider is
    // considered again on the next frame.
    for (int k = 0; k < choices; ++k) {
        const auto index = static_cast<size_t>(order[k]);
        Bowman* bowman = bowmenScripts[index].get();
        if (!bowman || !bowman->isAlive) continue;
        // Keeps later frames from sending the same spider again while the flag stays false.
        spider.canAttack = false;
        spider.Attack(bowmenTransform[index], order[k], Ref<UpgradeZone>(this));
        break;
    }
}

// Overwrites every bowman's target each frame. When the side has no marked spider, or the
// controller is gone, `first` stays empty and clears the old target.
void UpgradeZone::AimBowmen() {
    NodeHandle first;
    if (PrincessGameController* controller = gameController.get()) {
        if (upgradeZoneSide >= 0 && upgradeZoneSide < 6) {
            const std::vector<NodeHandle>& marked =
                controller->targets[static_cast<size_t>(upgradeZoneSide)];
            if (!marked.empty()) first = marked.front();
        }
    }
    for (const Ref<Bowman>& entry : bowmenScripts) {
        if (Bowman* bowman = entry.get()) bowman->target = first;
    }
}

// Offers one spider to the spearmen; one who already has a target keeps it.
void UpgradeZone::AssignSpearman(NodeHandle childHandle, glm::vec3 p, int count) {
    Spearman* first = spearmenScripts[0].get();
    if (count == 1) {
        if (first && !first->attackTarget) first->attackTarget = childHandle;
        return;
    }
    Spearman* second = spearmenScripts[1].get();
    if (!first || !second) return;
    const Node* n0 = spearmenTransform[0].get();
    const Node* n1 = spearmenTransform[1].get();
    const float s0 = n0 ? SquaredDistance(p, n0->position()) : 0.0f;
    const float s1 = n1 ? SquaredDistance(p, n1->position()) : 0.0f;
    // Comparing against the other's target keeps both from taking the same spider. With s0 = 4 and
    // s1 = 9 a free first spearman takes it; on the next frame he is busy, and the second is
    // refused because the first already holds it. A different spider may then go to the second,
    // even if it is nearer the first.
    if (s0 < s1 && !first->attackTarget && second->attackTarget != childHandle) {
        first->attackTarget = childHandle;
    } else if (!second->attackTarget && first->attackTarget != childHandle) {
        second->attackTarget = childHandle;
    }
}

// Lists the private run-time state along with the public settings; the routine handle is
// represented by its id.
void UpgradeZone::Describe(Fields& f) {
    f("bowmanTemplate", bowmanTemplate);
    f("spearmanTemplate", spearmanTemplate);
    f("numberOfBowmen", numberOfBowmen);
    f("numberOfSpearmen", numberOfSpearmen);
    f("fireRateUpgradeLevel", fireRateUpgradeLevel);
    f("damageUpgradeLevel", damageUpgradeLevel);
    f("spidersContainer", spidersContainer);
    f("upgradeZoneSide", upgradeZoneSide);
    f("gameController", gameController);
    f("bowmenTransform", bowmenTransform);
    f("bowmenScripts", bowmenScripts);
    f("spearmenTransform", spearmenTransform);
    f("spearmenScripts", spearmenScripts);
    f("spidersContainerOnThisSide", spidersContainerOnThisSide);
    f("indicatorIsVisible", indicatorIsVisible);
    f("arrowIndicatorTransform", arrowIndicatorTransform);
    f("indicatorCR", indicatorCR.id);
    f("defendersLost", defendersLost_);
}

}  // namespace hk::siege
