/*
 * Turns what the player does in the match into progress for the first-time hints. Each frame
 * Update compares the selections and the camera height with what it kept from the frame before,
 * reports lessons learnt, then marks hints as due and steps the hint display. The kept state is
 * reset or reseeded when the hints start watching afresh, so that must come before the
 * comparisons.
 */
#include "zombies/hud/zombie_hints.h"

#include <cmath>

#include "common/hud/first_hints.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "zombies/match/game_controller.h"
#include "zombies/turrets/turret.h"

namespace hk::zombies {

// A turret counts when it is a placement's second child, has a Turret component and is not already
// marked for destruction, so one just sold drops out at once. A missing match, tower or Placements
// node gives 0.
int ZombieHints::TurretsStanding() const {
    const GameController* m = match.get();
    const Node* placements = m && m->tower ? m->tower->FindChild("Placements").get() : nullptr;
    int standing = 0;
    for (int i = 0; placements && i < placements->childCount(); ++i) {
        const Node* p = placements->child(i).get();
        const Node* t = p && p->childCount() > 1 ? p->child(1).get() : nullptr;
        if (t && !t->destroyPending() && t->GetComponent<Turret>()) ++standing;
    }
    return standing;
}

void ZombieHints::Update() {
    common::FirstHints* h = hints.get();
    const GameController* m = match.get();
    bool afresh = false;
    if (!h || !m || !h->Watching(&afresh)) return;
    if (afresh) {
        // What the player did meanwhile is no lesson of the hints brought back.
        cameraKnown_ = false;
        buildOpen_ = static_cast<bool>(m->placementSelected());
        upgradeOpen_ = static_cast<bool>(m->turretSelected());
    }

    // What the player has just done.
    const bool buildOpen = static_cast<bool>(m->placementSelected());
    // Only the change from closed to open counts, so a selection held over many frames reports
    // once.
    if (buildOpen && !buildOpen_) h->Learnt(kBuildHint);
    buildOpen_ = buildOpen;
    const bool upgradeOpen = static_cast<bool>(m->turretSelected());
    if (upgradeOpen && !upgradeOpen_) h->Learnt(kTurretHint);
    upgradeOpen_ = upgradeOpen;
    if (const Camera* camera = Camera::main(scene())) {
        const float height = camera->node().position().y;
        const bool rampShowing = h->shownHint() == kRampHint;
        if (!cameraKnown_ || (rampShowing && !rampShown_)) {
            cameraFrom_ = height;  // measured from where the lesson begins
            cameraKnown_ = true;
        }
        rampShown_ = rampShowing;
        // With turnRise 5 and a start at height 12, reaching 17 or 7 counts; the next turn is then
        // measured from there.
        if (std::abs(height - cameraFrom_) >= turnRise) {
            h->Learnt(kRampHint);
            cameraFrom_ = height;
        }
    }

    // The moments.
    bool playing = scene().clock().timeScale >= 0.5f;
    for (const Ref<UiRect>& panel : panels) {
        if (const UiRect* p = panel.get(); p && p->node().activeSelf()) playing = false;
    }
    if (playing) {
        h->Due(kBuildHint);
        // The placements are counted only while a hint waits for turrets.
        if (h->Awaited(kTurretHint) || h->Awaited(kRampHint)) {
            const int standing = TurretsStanding();
            if (standing >= 1) h->Due(kTurretHint);
            if (standing >= 2) h->Due(kRampHint);
        }
    }
    // Runs even when playing is false, so the display learns of the interruption.
    h->Step(DeltaTime(), playing);
}

void ZombieHints::Describe(Fields& f) {
    f("hints", hints);
    f("match", match);
    f("panels", panels);
    f("turnRise", turnRise);
    f("buildOpen", buildOpen_);
    f("upgradeOpen", upgradeOpen_);
    f("rampShown", rampShown_);
    f("cameraKnown", cameraKnown_);
    f("cameraFrom", cameraFrom_);
}

}  // namespace hk::zombies
