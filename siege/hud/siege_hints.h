#pragma once
// The siege's first-time hints (common/hud/first_hints.h), each at its moment during a match:
//   turn    as play begins: drag to turn round the tower, pinch to zoom;
//   mark    a spider climbs the face in view: tap one to mark it;
//   gold    the gold pays for an upgrade: the Upgrades panel buys bowmen and better bows;
//   oil     the oil is hot and a spider is halfway up the face in view: the Oil button pours;
//   fear    a defender has fallen (the fear bar rises).
// What counts as learnt: the camera turned, zoomed or rose (turn), a spider marked (mark), the
// Upgrades panel opened (gold), oil poured (oil). The card shows while the match runs, clear of
// the panels, a side's buttons and the warning's notice; a game over or a new match takes a shown
// hint down unremembered. It reads the match as the player sees it and never calls the rules.

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace hk {
class UiButton;
class UiRect;
class UiSlider;
}  // namespace hk

namespace hk::common {
class FirstHints;
}  // namespace hk::common

namespace hk::siege {

class PrincessGameController;
class PrincessMovement;
class PrincessUIController;

class SiegeHints final : public Component {
public:
    HK_COMPONENT(SiegeHints)

    enum HintIndex { kTurnHint, kMarkHint, kGoldHint, kOilHint, kFearHint, kHintCount };

    Ref<common::FirstHints> hints;
    Ref<PrincessGameController> controller;
    Ref<PrincessUIController> hud;  // its panels, fear bar and oil button
    Ref<UiRect> warningNotice;      // the card steps aside while it shows
    Ref<PrincessMovement> princess;

    float halfwayUp = 0.0f;     // a spider above this height is halfway up its face
    float faceFoot = -50.0f;    // a spider above this is climbing its face
    float turnDegrees = 30.0f;  // the camera turned this far: the player knows how
    float moveDistance = 1.5f;  // or moved this far in or up
    int cheapestUpgrade = 10;   // gold

    void Update() override;
    void Describe(Fields& f) override;

private:
    bool Playing() const;
    bool SpiderClimbsFaceInView(float above) const;
    int Marks() const;
    void NewMatch();
    void Watch();

    float lastTime_ = -1.0f;  // the match's clock last frame: it drops at a new match
    bool over_ = false;       // the match has ended (the princess reached)
    glm::vec3 cameraFrom_{0.0f};
    bool cameraKnown_ = false;
    int marks_ = 0;
    bool upgradesOpen_ = false;
    bool oilReady_ = true;
    bool turnShown_ = false;
};

}  // namespace hk::siege
