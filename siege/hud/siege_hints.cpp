/*
 * Turns what can be observed of a match into signals for the hint cards: which lesson is due and
 * which the player has already acted out. Update finds a new match by its clock, settles whether
 * the match is over, then calls Watch. Watch compares the camera, marks, upgrades panel and oil
 * button with values kept from earlier frames, reports changes as learnt, and raises due hints
 * only while Playing agrees. Those kept values must be reset without reporting when watching
 * resumes, or old changes would pass for new lessons.
 */
#include "siege/hud/siege_hints.h"

#include <cmath>

#include "common/hud/first_hints.h"
#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/ui/camera.h"
#include "platform/ui/overlay.h"
#include "siege/hud/princess_ui_controller.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/princess_movement.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace {

// An unset reference counts as inactive, so a panel that was never wired does not hold the hints
// back.
bool Active(const Ref<UiRect>& element) {
    const UiRect* r = element.get();
    return r && r->node().activeInHierarchy();
}

}  // namespace

bool SiegeHints::Playing() const {
    const PrincessGameController* match = controller.get();
    const PrincessUIController* ui = hud.get();
    if (!match || !ui || over_) return false;
    // Behind the menu, the instructions and every panel the clock is stopped.
    if (scene().clock().timeScale < 0.5f) return false;
    for (const Ref<UiRect>* panel :
         {&ui->instructionsPanel, &ui->pausePanel, &ui->upgradesPanel, &ui->gameOverPanel}) {
        if (Active(*panel)) return false;
    }
    // A side's buttons stand where the card would: it waits while they are up.
    return !Active(warningNotice) && !Active(ui->upgradeButtonsTransform);
}

// Heights are world y and the limit itself counts. With the header's defaults a spider at -20
// passes faceFoot (-50) but not halfwayUp (0), so it can raise the mark hint and not yet the oil
// hint.
bool SiegeHints::SpiderClimbsFaceInView(float above) const {
    const PrincessGameController* match = controller.get();
    Camera* camera = Camera::main(scene());
    Node* container = match ? match->spidersContainer.get() : nullptr;
    if (!camera || !container) return false;
    // The face number doubles as a child index, so the container's children must stand in the
    // order of the tower's sides; an index past the last child gives no side and the answer is
    // false.
    const int face = SideFacingYaw(Yaw(camera->node().rotation()));
    Node* side = face < container->childCount() ? container->child(face).get() : nullptr;
    for (int i = 0; side && i < side->childCount(); ++i) {
        Node* n = side->child(i).get();
        const Spider* spider = n ? n->GetComponent<Spider>() : nullptr;
        if (spider && spider->isAlive && !n->destroyPending() && n->position().y >= above)
            return true;
    }
    return false;
}

int SiegeHints::Marks() const {
    int marks = 0;
    if (const PrincessGameController* match = controller.get()) {
        for (const auto& side : match->targets) marks += static_cast<int>(side.size());
    }
    return marks;
}

// The mark count starts from what the match holds now, not from zero, so marks already there are
// not taken for the player's first tap.
void SiegeHints::NewMatch() {
    if (common::FirstHints* h = hints.get()) h->Interrupt();
    over_ = false;
    cameraKnown_ = false;
    marks_ = Marks();
    upgradesOpen_ = false;
    oilReady_ = true;
    turnShown_ = false;
}

void SiegeHints::Watch() {
    common::FirstHints& h = *hints;
    const PrincessUIController& ui = *hud;
    const PrincessGameController& match = *controller;

    // What the player has just done, in panels too (not the camera's climb at the end); the
    // camera only while its lesson is still to learn.
    const bool turnToLearn = h.state(kTurnHint) != common::FirstHints::State::Seen;
    const Camera* camera = over_ || !turnToLearn ? nullptr : Camera::main(scene());
    if (!camera) cameraKnown_ = false;  // measured afresh once it counts again
    if (camera) {
        const glm::vec3 at = camera->node().position();
        const bool turnShowing = h.shownHint() == kTurnHint;
        // The baseline moves again when the turn card appears, so turning done before it does not
        // count towards the lesson.
        if (!cameraKnown_ || (turnShowing && !turnShown_)) {
            cameraFrom_ = at;  // measured from where the lesson begins
            cameraKnown_ = true;
        }
        turnShown_ = turnShowing;
        // The angle is taken round the world's vertical axis. From x 0, z 10 to x 6, z 8 the
        // distance stays 10, so moved is 0 at equal height, but the turn is about 37 degrees and
        // passes the default 30.
        const float turned =
            std::abs(DeltaAngle(glm::degrees(std::atan2(cameraFrom_.x, cameraFrom_.z)),
                                glm::degrees(std::atan2(at.x, at.z))));
        const float moved = std::max(std::abs(glm::length(glm::vec2(at.x, at.z)) -
                                              glm::length(glm::vec2(cameraFrom_.x, cameraFrom_.z))),
                                     std::abs(at.y - cameraFrom_.y));
        if (turned >= turnDegrees || moved >= moveDistance) {
            h.Learnt(kTurnHint);
            cameraFrom_ = at;
        }
    }
    const int marks = Marks();
    // Only a rise counts: from 2 marks to 1 just lowers the baseline, and the next mark is then
    // reported.
    if (marks > marks_) h.Learnt(kMarkHint);
    marks_ = marks;
    const bool upgradesOpen = Active(ui.upgradesPanel);
    if (upgradesOpen && !upgradesOpen_) h.Learnt(kGoldHint);
    upgradesOpen_ = upgradesOpen;
    const UiButton* oil = ui.boilingOilButton.get();
    const bool oilReady = oil && oil->interactable;
    // Pouring is read from the button going from pressable to not, so this class needs no call
    // from the match.
    if (oilReady_ && !oilReady) h.Learnt(kOilHint);
    oilReady_ = oilReady;

    // The moments.
    const bool playing = Playing();
    if (playing) {
        h.Due(kTurnHint);
        // The spiders are looked over only while a hint waits for them.
        if (h.Awaited(kMarkHint) && SpiderClimbsFaceInView(faceFoot)) h.Due(kMarkHint);
        if (match.goldAmount() >= cheapestUpgrade) h.Due(kGoldHint);
        if (oilReady && h.Awaited(kOilHint) && SpiderClimbsFaceInView(halfwayUp)) h.Due(kOilHint);
        if (const UiSlider* fear = ui.fearSlider.get(); fear && fear->value > 0.0f)
            h.Due(kFearHint);
    }
    // Runs outside play too, with the flag telling the hints whether a card may show.
    h.Step(DeltaTime(), playing);
}

void SiegeHints::Update() {
    bool afresh = false;
    // Watch dereferences these three without checking, so this test must stay ahead of it.
    if (!hints || !controller || !hud || !hints->Watching(&afresh)) return;
    if (afresh) {
        // What the player did meanwhile is no lesson of the hints brought back.
        cameraKnown_ = false;
        marks_ = Marks();
        upgradesOpen_ = Active(hud->upgradesPanel);
        const UiButton* oil = hud->boilingOilButton.get();
        oilReady_ = oil && oil->interactable;
    }
    const float time = controller->survivalTime();
    // lastTime_ starts at -1, so the first frame at 0 is no new match, while a drop from 83 to 0
    // is.
    if (time < lastTime_) NewMatch();
    lastTime_ = time;
    const PrincessMovement* her = princess.get();
    const bool over = controller->currentGameState == GameState::Over || (her && her->dead());
    if (over && !over_) hints->Interrupt();
    // Set before Watch, which reads it for the camera and again through Playing; the test above
    // needs the old value to interrupt once.
    over_ = over;
    Watch();
}

// Lists the private running state as well as the settings; a member added to the class needs its
// own line here.
void SiegeHints::Describe(Fields& f) {
    f("hints", hints);
    f("controller", controller);
    f("hud", hud);
    f("warningNotice", warningNotice);
    f("princess", princess);
    f("halfwayUp", halfwayUp);
    f("faceFoot", faceFoot);
    f("turnDegrees", turnDegrees);
    f("moveDistance", moveDistance);
    f("cheapestUpgrade", cheapestUpgrade);
    f("lastTime", lastTime_);
    f("over", over_);
    f("cameraFrom", cameraFrom_);
    f("cameraKnown", cameraKnown_);
    f("marks", marks_);
    f("upgradesOpen", upgradesOpen_);
    f("oilReady", oilReady_);
    f("turnShown", turnShown_);
}

}  // namespace hk::siege
