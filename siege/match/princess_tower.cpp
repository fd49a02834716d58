/*
 * Builds one defenders' platform per face and switches the princess between calm, panicked and
 * hidden. Start must run first, because it stores the handles to the zones' parent and the
 * princess that the other methods work through; while a handle is empty they do nothing or return
 * an empty one. Reset undoes both the panic and the hiding, and leaves the platforms alone.
 */
#include "siege/match/princess_tower.h"

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/match/tower_side.h"

namespace hk::siege {

namespace {
constexpr float kZoneDistance = 7.6f;  // out from the axis, on the ledge
constexpr float kZoneHeight = 24.5f;
constexpr float kCalmSpeed = 1.0f;
constexpr float kPanicSpeed = 3.0f;
}  // namespace

void PrincessTower::Start() {
    Node& self = node();
    princessObject = self.child(2);
    if (Node* princess = princessObject.get())
        princessAnimator = princess->GetComponent<Animator>();
    upgradeZones = self.child(1);

    // Without a zone template the tower stands bare: no platforms, no defenders.
    if (!upgradeZoneTemplate) return;
    // Zones are created in side order under one parent, because GetUpgradeZone takes the side as
    // the child index.
    for (int side = 0; side < 6; ++side) {
        const glm::vec3 out = SideDirection(side);
        // Side 1, for example, faces 90 degrees, which is +z, so its zone stands at (0, 24.5, 7.6)
        // looking outward.
        NodeHandle zone =
            scene().Instantiate(upgradeZoneTemplate, kZoneDistance * out + kZoneHeight * kWorldUp,
                                LookRotation(out, kWorldUp), upgradeZones);
        if (UpgradeZone* z = zone->GetComponent<UpgradeZone>()) {
            z->upgradeZoneSide = side;
            z->spidersContainer = spidersContainer;
            z->gameController = gameController;
            // Every side starts with one bowman, added before the zone's own set-up call.
            z->AddBowman();
        }
    }
}

NodeHandle PrincessTower::GetUpgradeZone(int side) const {
    Node* zones = upgradeZones.get();
    if (!zones) return {};
    return zones->child(side);
}

void PrincessTower::PrincessPanics() {
    Animator* animator = princessAnimator.get();
    if (!animator) return;
    animator->SetBool("Panicked", true);
    // The animator sits on the princess's own node, so her movement is found beside it. Without an
    // animator her speed stays as it was.
    if (PrincessMovement* movement = animator->node().GetComponent<PrincessMovement>()) {
        movement->speed = kPanicSpeed;
    }
}

void PrincessTower::HidePrincess() {
    // The node is only deactivated, not destroyed, so the stored handle still reaches her in
    // Reset.
    if (Node* princess = princessObject.get()) princess->SetActive(false);
}

void PrincessTower::Reset() {
    Node* princess = princessObject.get();
    if (!princess) return;
    PrincessMovement* movement = princess->GetComponent<PrincessMovement>();
    // Clears the dead flag, without which Update would return early and she would stand still in
    // the new match.
    if (movement) movement->Reset();
    princess->SetActive(true);
    if (Animator* animator = princessAnimator.get()) animator->SetBool("Panicked", false);
    if (movement) movement->speed = kCalmSpeed;
}

void PrincessTower::Describe(Fields& f) {
    f("upgradeZoneTemplate", upgradeZoneTemplate);
    f("spidersContainer", spidersContainer);
    f("gameController", gameController);
    f("upgradeZones", upgradeZones);
    f("princessObject", princessObject);
    f("princessAnimator", princessAnimator);
}

}  // namespace hk::siege
