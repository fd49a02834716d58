#include "zombies/scene/zombie_feedback.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/render/hit_flash.h"
#include "platform/render/renderable.h"
#include "platform/ui/floating_label.h"
#include "zombies/horde/zombie.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk::zombies {

namespace zt = tuning;

void ZombieWounds::Start() {
    if (const Zombie* z = node().GetComponent<Zombie>()) lastHealth_ = z->health;
}

void ZombieWounds::Update() {
    const Zombie* z = node().GetComponent<Zombie>();
    if (!z) return;
    if (z->health < lastHealth_) {
        if (HitFlash* flash = node().GetComponent<HitFlash>()) flash->Flash();
    }
    lastHealth_ = z->health;
}

void ZombieWounds::Describe(Fields& f) {
    f("lastHealth", lastHealth_);
}

void SelectionMarker::Update() {
    Renderable* ring = node().GetComponent<Renderable>();
    const GameController* m = match.get();
    if (!ring || !m) return;
    const NodeHandle forBuild = m->placementSelected();
    const NodeHandle forUpgrade = m->turretSelected();
    const Node* selected = forBuild ? forBuild.get() : forUpgrade.get();
    ring->visible = selected != nullptr;
    if (!selected) return;
    node().SetPositionAndRotation(selected->position(), selected->rotation());
    const float swell =
        1.0f + zt::kSelectionPulse * std::sin(glm::two_pi<float>() * zt::kSelectionPulseHz *
                                              scene().clock().unscaledTime);
    node().SetLocalScale(glm::vec3(zt::kSelectionRingScale * swell));
    ring->material.color = forBuild ? zt::kSelectionBuildColor : zt::kSelectionUpgradeColor;
}

void SelectionMarker::Describe(Fields& f) {
    f("match", match);
}

void TurretVoice::Update() {
    const Turret* turret = node().GetComponent<Turret>();
    AudioSource* voice = node().GetComponent<AudioSource>();
    if (!turret || !voice) return;
    if (turret->timeSinceLastShot < lastSinceShot_) voice->PlayOneShot(voice->clip());
    lastSinceShot_ = turret->timeSinceLastShot;
}

void TurretVoice::Describe(Fields& f) {
    f("lastSinceShot", lastSinceShot_);
}

void KillPayLabel::Start() {
    // Under the overlay's panels (the kill pays' own layer), else on top of it.
    NodeHandle overlay = scene().Find("KillPays");
    if (!overlay) overlay = scene().Find("Overlay");
    if (!overlay) return;
    FloatingLabelStyle style;
    style.fontSize = zt::kKillPayFontSize;
    style.color = zt::kKillPayColor;
    ShowFloatingLabel(scene(), overlay, node().position() + glm::vec3(0.0f, zt::kKillPayLift, 0.0f),
                      std::string("+").append(std::to_string(kCreditsPerKill)), style);
}

}  // namespace hk::zombies
