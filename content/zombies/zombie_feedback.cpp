/*
 * Shows a hit as a flash, found by comparing a zombie's health with the value kept from the
 * previous update, and shows the credits for a kill as a floating label over the node.
 */
#include "content/zombies/zombie_feedback.h"

#include <string>

#include "content/zombies/zombies_tuning.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/render/hit_flash.h"
#include "platform/ui/floating_label.h"
#include "zombies/turrets_controller.h"
#include "zombies/zombie.h"

namespace hk {

namespace zt = zombies_tuning;

void ZombieWounds::Start() {
    if (const Zombie* z = node().GetComponent<Zombie>()) lastHealth_ = z->health;
}

void ZombieWounds::Update() {
    const Zombie* z = node().GetComponent<Zombie>();
    if (!z) return;
    // Several hits between two updates give one flash; a rise in health only moves the stored
    // value.
    if (z->health < lastHealth_) {
        if (HitFlash* flash = node().GetComponent<HitFlash>()) flash->Flash();
    }
    lastHealth_ = z->health;
}

void ZombieWounds::Describe(Fields& f) {
    f("lastHealth", lastHealth_);
}

void KillPayLabel::Start() {
    // Found by name: without this node no label appears.
    NodeHandle overlay = scene().Find("Overlay");
    if (!overlay) return;
    FloatingLabelStyle style;
    style.fontSize = zt::kKillPayFontSize;
    style.color = zt::kKillPayColor;
    ShowFloatingLabel(scene(), overlay, node().position() + glm::vec3(0.0f, zt::kKillPayLift, 0.0f),
                      std::string("+").append(std::to_string(kCreditsPerKill)), style);
}

}  // namespace hk
