/*
 * Turns changes in a spider's state into things to see, by polling its health. SpiderWounds notes
 * the health at set-up, compares it on each update and, on death, makes a dust puff and a floating
 * gold label. PourShake acts once, at its start, on the main camera's shake. Nothing here writes
 * to the spider.
 */
#include "siege/scene/siege_feedback.h"

#include <string>

#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/core/text_format.h"
#include "platform/physics/particle_emitter.h"
#include "platform/render/hit_flash.h"
#include "platform/ui/camera.h"
#include "platform/ui/camera_shake.h"
#include "platform/ui/floating_label.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

NodeHandle MakeDustPuff(Scene& scene, glm::vec3 at, const KillLook& look) {
    NodeHandle puff = scene.CreateNode("DeathPuff");
    puff->SetLocalPosition(at);
    // Forward is up, so the dust opens upwards; the second vector is horizontal because one
    // parallel to forward could not fix the roll.
    puff->SetLocalRotation(LookRotation(kWorldUp, glm::vec3(0.0f, 0.0f, 1.0f)));
    auto* dust = puff->AddComponent<ParticleEmitter>();
    dust->cosmetic = true;
    dust->duration = 0.05f;
    dust->rateOverTime = 0.0f;
    dust->bursts = {{0.0f, look.dustCount}};
    dust->startLifetime = {0.6f * look.dustSeconds, look.dustSeconds};
    dust->startSpeed = {0.6f, 2.2f};
    dust->startSize = {0.35f, 0.8f};
    dust->spreadAngle = 75.0f;
    dust->gravityFactor = -0.05f;  // it drifts up
    dust->startColor = look.dust;
    dust->endColor = glm::vec4(glm::vec3(look.dust), 0.0f);
    dust->stopAction = StopAction::Destroy;
    return puff;
}

void SpiderWounds::Start() {
    spider_ = Ref<Spider>(node().GetComponent<Spider>());
    if (const Spider* spider = spider_.get()) {
        lastHealth_ = spider->health;
        // Halves go to the even number: a health of 2.5 shows +2, 3.5 shows +4.
        pay_ = RoundHalfEven(spider->health);  // what its death pays: its starting health
        alive_ = true;
    }
}

void SpiderWounds::Update() {
    if (!alive_) return;
    const Spider* spider = spider_.get();  // a spider keeps its rules for life
    if (!spider) return;
    if (spider->health < lastHealth_) {
        if (HitFlash* flash = node().GetComponent<HitFlash>()) flash->Flash();
    }
    // Stored after the comparison, so one loss of health flashes once.
    lastHealth_ = spider->health;
    if (spider->isAlive) return;
    // Cleared before the effects, so later updates return at the top and a death gives one puff.
    // The flash check has already run, so the fatal hit flashes too.
    alive_ = false;
    const glm::vec3 at = SpiderAimPoint(node());
    MakeDustPuff(scene(), at, look);
    // The pay floats up under the panels: they hide it if one comes up.
    NodeHandle layer = scene().Find("InformationPanel");
    // Without this panel the puff still shows, but no pay.
    if (!layer) return;
    FloatingLabelStyle style;
    style.fontSize = look.payFontSize;
    style.color = look.payColor;
    ShowFloatingLabel(scene(), layer, at + glm::vec3(0.0f, look.payLift, 0.0f),
                      std::string("+").append(std::to_string(pay_)), style);
}

void SpiderWounds::Describe(Fields& f) {
    f("lastHealth", lastHealth_);
    f("pay", pay_);
}

void PourShake::Start() {
    Camera* camera = Camera::main(scene());
    CameraShake* shake = camera ? camera->node().GetComponent<CameraShake>() : nullptr;
    if (shake) shake->Shake(strength, seconds);
}

void PourShake::Describe(Fields& f) {
    f("strength", strength);
    f("seconds", seconds);
}

}  // namespace hk::siege
