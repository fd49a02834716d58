#pragma once
// What a player sees of the siege's hits and kills, without touching the rules: a spider flashes
// when something hurts it (its health went down since the last frame); where one dies a puff of
// dust goes up and the gold it paid floats up from there; a pour of oil shakes the picture. The
// effects draw from the scene's cosmetic generator, so the match's own draws stay as they were.

#include <glm/glm.hpp>

#include "platform/core/component.h"

namespace hk {
class Fields;
}  // namespace hk

namespace hk::siege {

class Spider;

/// How the kill's puff and pay look.
struct KillLook {
    glm::vec4 dust{0.6f, 0.58f, 0.52f, 0.75f};
    int dustCount = 18;
    float dustSeconds = 0.8f;
    int payFontSize = 44;
    glm::vec4 payColor{1.0f, 0.82f, 0.3f, 1.0f};
    float payLift = 1.5f;  // world units above the spider where the pay starts
};

/// On a spider: the flash of each hit, and the puff and pay of its death.
class SpiderWounds final : public Component {
public:
    HK_COMPONENT(SpiderWounds)
    KillLook look;

    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

private:
    Ref<Spider> spider_;  // its node's, found at set-up
    float lastHealth_ = 0.0f;
    int pay_ = 0;
    bool alive_ = false;
};

/// On a pour of oil: the picture shakes as it lands.
class PourShake final : public Component {
public:
    HK_COMPONENT(PourShake)
    float strength = 0.35f;  // world units
    float seconds = 0.45f;

    void Start() override;
    void Describe(Fields& f) override;
};

/// A puff of dust at a point, ending and removing itself; no owner.
NodeHandle MakeDustPuff(Scene& scene, glm::vec3 at, const KillLook& look);

}  // namespace hk::siege
