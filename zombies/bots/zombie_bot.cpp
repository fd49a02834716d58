/*
 * Turns the bot's play into a state machine that Update advances once per call. Think surveys the
 * placements, picks a plan and a goal, and then either starts a drag or taps. A drag runs through
 * Drag and Settle back to Think, which plans again from the new view; a tap runs through Tapped
 * and Pressed, where AfterTap presses the panel's button and the result is checked against the
 * goal placement. The plan, the goal and the kind must stay as Think left them until that check,
 * and skipped_ carries failed taps from one decision to the next.
 */
#include "zombies/bots/zombie_bot.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "common/settings/settings.h"
#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"
#include "platform/ui/overlay.h"
#include "zombies/hud/ui_controller.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/turrets/turret.h"

namespace hk::zombies {

namespace zt = tuning;

namespace {

// The spirals the match lays out: both climb 7.2 per turn, the camera's from height 8 at angle 0,
// the turret placements' from 10.3.
constexpr float kRisePerDegree = 7.2f / 360.0f;
// One degree is 0.02 of height, so heights convert to unwrapped angles: a camera at 11.6 stands at
// (11.6 - 8) / 0.02 = 180 degrees, and a placement at 13.9 gives the same 180.
constexpr float kCameraBaseHeight = 8.0f;
constexpr float kTurretBaseHeight = 10.3f;
// The controller's drag rules: 8 dp per degree sideways, 150 dp per whole turn upright.
constexpr float kPixelsPerDegree = 8.0f;
constexpr float kPixelsPerTurn = 150.0f;
constexpr int kMostTurnsPerDrag = 6;
// Rounding to whole turns leaves at most 180 degrees over, so this limit bites only when the turns
// themselves were capped.
constexpr float kMostDegreesPerDrag = 200.0f;
constexpr float kCloseEnough = 6.0f;  // degrees between the camera and a placement to tap it
constexpr float kScreenMargin = 40.0f;
constexpr float kTapRayLength = 100.0f;
constexpr int kPanelFrames = 3;  // frames from a tap or press until its effect shows
constexpr float kSettledMove = 0.01f;
// Ends the settling even if the camera never comes to rest, so the bot can't hang there.
constexpr float kSettleTimeout = 5.0f;
constexpr TurretKind kBuildOrder[] = {TurretKind::MachineGun, TurretKind::Cannon,
                                      TurretKind::MachineGun, TurretKind::Railgun};

// None shares the machine gun's button, so there is a valid name for every kind.
const char* BuildButtonOf(TurretKind kind) {
    switch (kind) {
        case TurretKind::Cannon:
            return "BuildCannonButton";
        case TurretKind::Railgun:
            return "BuildRailgunButton";
        case TurretKind::MachineGun:
        case TurretKind::None:
            break;
    }
    return "BuildMachineGunButton";
}

// A placement's turret is its second child; an empty placement has one child, hence the count
// check before child(1).
const Turret* TurretOn(const Node& placement) {
    if (placement.childCount() < 2) return nullptr;
    const Node* t = placement.child(1).get();
    return t ? t->GetComponent<Turret>() : nullptr;
}

}  // namespace

void ZombiesBot::Update() {
    Input& input = scene().Get<Input>();
    const float dt = DeltaTime();
    switch (step_) {
        case Step::Think:
            wait_ -= dt;
            if (wait_ <= 0.0f) Think();
            break;
        case Step::Drag: {
            // In this step frames_ is a flag: it is set once the last move has reached dragTo_, so
            // the finger lifts one update later, at the same point.
            if (frames_ > 0) {
                input.PushTouch(finger_, TouchPhase::Ended, dragTo_);
                input.ReleaseFinger(finger_);
                finger_ = -1;
                step_ = Step::Settle;
                // From here dragTime_ measures the settling, against kSettleTimeout.
                dragTime_ = 0.0f;
                break;
            }
            dragTime_ += dt;
            // With dragSeconds at zero or below the drag jumps to its end at once, which also
            // avoids dividing by zero. At 0.4 seconds, 0.1 seconds in gives t = 0.25.
            const float t = dragSeconds > 0.0f ? std::min(dragTime_ / dragSeconds, 1.0f) : 1.0f;
            input.PushTouch(finger_, TouchPhase::Moved, dragFrom_ + (dragTo_ - dragFrom_) * t);
            if (t >= 1.0f) frames_ = 1;
            break;
        }
        case Step::Settle: {
            Camera* cam = Camera::main(scene());
            dragTime_ += dt;
            if (!cam) break;
            const glm::vec3 at = cam->node().position();
            // lastCamera_ is written only in this step, so the first check after a drag compares
            // with where the previous settling ended, and later ones with the frame before.
            if (glm::distance(at, lastCamera_) < kSettledMove || dragTime_ > kSettleTimeout) {
                step_ = Step::Think;
                wait_ = 0.0f;
            }
            lastCamera_ = at;
            break;
        }
        case Step::Tapped:
            // Tap leaves frames_ at 0, so AfterTap runs on the third update after it.
            if (++frames_ >= kPanelFrames) AfterTap();
            break;
        case Step::Pressed:
            if (++frames_ >= kPanelFrames) {
                Node* placement = goal_.get();
                const Turret* turret = placement ? TurretOn(*placement) : nullptr;
                // A press counts only by its effect: a turret now stands on the goal, or its level
                // has risen above levelBefore_. Otherwise the counts stay and Think decides
                // afresh. A finished build also gives the skipped placements another try.
                if (plan_ == Plan::Build && turret) {
                    ++builds_;
                    skipped_.clear();
                } else if (plan_ == Plan::Upgrade && turret &&
                           turret->upgradeLevel > levelBefore_) {
                    ++upgrades_;
                }
                step_ = Step::Think;
                wait_ = thinkSeconds;
            }
            break;
    }
}

// Chooses what to do next from the credits and the turrets standing, then drags if the goal is too
// far round the tower, or taps it.
void ZombiesBot::Think() {
    GameController* match = gameController.get();
    Camera* cam = Camera::main(scene());
    // Set before the checks, so that each early return waits thinkSeconds before the next
    // decision.
    wait_ = thinkSeconds;
    if (!match || !cam || !match->tower) return;
    Node* placements = match->tower->FindChild("Placements").get();
    if (!placements) return;

    // Turret placements lie in the order they climb; the lowest empty ones come first.
    Node* nextEmpty = nullptr;
    Node* weakest = nullptr;
    // Starting at the top level with a strict comparison keeps fully upgraded turrets out; among
    // equal levels the first one found wins. If all are at the top, weakest stays null.
    int weakestLevel = kMaxUpgradeLevel;
    int standing = 0;
    for (int i = 0; i < placements->childCount(); ++i) {
        Node* p = placements->child(i).get();
        if (!p || std::string_view(p->name).find("Turret") == std::string_view::npos) continue;
        // One child means empty. Skipped placements are passed over here, so the next one up gets
        // its turn.
        if (p->childCount() == 1) {
            const bool skip =
                std::find(skipped_.begin(), skipped_.end(), p->handle()) != skipped_.end();
            if (!nextEmpty && !skip) nextEmpty = p;
        } else if (const Turret* t = TurretOn(*p)) {
            ++standing;
            if (t->upgradeLevel < weakestLevel) {
                weakest = p;
                weakestLevel = t->upgradeLevel;
            }
        }
    }

    const int credits = match->currentCredits();
    // builds_ counts confirmed builds only, so a failed press tries the same kind again: after 5
    // builds, 5 % 4 = 1 gives the Cannon.
    const TurretKind planned = kBuildOrder[builds_ % 4];
    plan_ = Plan::None;
    // The credit check sits inside this branch on purpose: too few credits here means saving up,
    // not falling through to an upgrade. With the default of 10, the tenth turret is still built
    // under this rule.
    if (nextEmpty && standing < turretsBeforeUpgrades) {
        if (credits >= BuildCost(planned)) plan_ = Plan::Build;
    } else if (weakest &&
               credits >= UpgradeCost(TurretKindOf(weakest->child(1)->name), weakestLevel)) {
        plan_ = Plan::Upgrade;
    } else if (nextEmpty && credits >= BuildCost(TurretKind::Railgun)) {
        // Reached when no turret can rise or the upgrade costs too much. The credits must cover a
        // Railgun, though the kind built is still the planned one.
        plan_ = Plan::Build;
    }
    if (plan_ == Plan::None) return;
    Node* goal = plan_ == Plan::Build ? nextEmpty : weakest;
    goal_ = goal->handle();
    kind_ = planned;

    const float cameraAngle = (cam->node().position().y - kCameraBaseHeight) / kRisePerDegree;
    const float goalAngle = (goal->position().y - kTurretBaseHeight) / kRisePerDegree;
    // Within 6 degrees, or 0.12 of height, the goal counts as in front of the camera. Angles keep
    // their whole turns, so a placement one turn higher is 360 degrees away, not 0.
    if (std::abs(goalAngle - cameraAngle) > kCloseEnough) {
        StartDrag(cameraAngle, goalAngle);
        return;
    }
    glm::vec2 at;
    if (!TapPointOf(*goal, &at)) {
        // No usable tap point from this view: remember it, so that the next decision can choose
        // another empty placement.
        skipped_.push_back(goal_);
        return;
    }
    Tap(at);
}

// Splits the way to go into whole turns, dragged upright, and the rest, dragged sideways. For 500
// degrees: lround(1.39) = 1 turn, 140 degrees left, so 1120 dp sideways and 150 + 75 = 225 dp
// upright.
void ZombiesBot::StartDrag(float cameraAngle, float goalAngle) {
    const float delta = goalAngle - cameraAngle;
    const int turns = std::clamp(static_cast<int>(std::lround(delta / 360.0f)), -kMostTurnsPerDrag,
                                 kMostTurnsPerDrag);
    // For 2600 degrees the turns stop at 6, leaving 440, cut to 200. The decision after settling
    // drags the remainder.
    const float sideways = std::clamp(delta - 360.0f * static_cast<float>(turns),
                                      -kMostDegreesPerDrag, kMostDegreesPerDrag);
    // Half a turn's worth of pixels more than the whole turns, so none is lost to rounding down.
    const float upright = turns == 0 ? 0.0f
                                     : static_cast<float>(turns) * kPixelsPerTurn +
                                           (turns > 0 ? 0.5f : -0.5f) * kPixelsPerTurn;
    const Screen& screen = ScreenOf(scene());
    // The controller counts the drag in dp, times the player's turn speed: in pixels it is that
    // much longer.
    const float scale =
        DpPerPixel(screen) * scene().Get<common::Settings>().values().cameraTurnSpeed;
    const glm::vec2 span = glm::vec2(sideways * kPixelsPerDegree, upright) / scale;  // start - end
    const glm::vec2 centre(0.5f * static_cast<float>(screen.width),
                           0.5f * static_cast<float>(screen.height));
    // The drag is centred on the screen, half the span on either side.
    dragFrom_ = centre + 0.5f * span;
    dragTo_ = centre - 0.5f * span;
    dragTime_ = 0.0f;
    frames_ = 0;
    skipped_.clear();  // a new view: placements hidden before may show now
    Input& input = scene().Get<Input>();
    // The finger stays claimed across updates until the Drag step ends the touch and releases it.
    finger_ = input.ClaimFinger();
    input.PushTouch(finger_, TouchPhase::Began, dragFrom_);
    step_ = Step::Drag;
}

// Finds a screen point where a tap would select the placement; *at is written only on success.
bool ZombiesBot::TapPointOf(const Node& placement, glm::vec2* at) const {
    Camera* cam = Camera::main(scene());
    if (!cam) return false;
    const glm::vec3 p = cam->WorldToScreenPoint(
        placement.TransformPoint(glm::vec3(0.0f, 0.0f, -zt::kPlacementBoxOut)));
    const Screen& screen = ScreenOf(scene());
    // A depth of zero or less lies behind the camera, where the projected x and y mean nothing.
    if (p.z <= 0.0f || p.x < kScreenMargin || p.y < kScreenMargin ||
        p.x > static_cast<float>(screen.width) - kScreenMargin ||
        p.y > static_cast<float>(screen.height) - kScreenMargin) {
        return false;
    }
    const glm::vec2 point(p.x, p.y);
    if (scene().Get<Overlay>().IsPointOverOverlay(point)) return false;
    // Only a tap whose ray reaches this placement selects it.
    const Ray ray = cam->ScreenPointToRay(point);
    RaycastHit hit;
    // The hit must be the placement's own node, so anything else the ray reports rules the tap
    // out.
    if (!scene().Get<PhysicsWorld>().Raycast(ray.origin, ray.direction, &hit, kTapRayLength) ||
        hit.node != placement.handle()) {
        return false;
    }
    *at = point;
    return true;
}

// Begins and ends the touch within one update at one point. The finger is released at once, so
// finger_ is left to drags.
void ZombiesBot::Tap(glm::vec2 at) {
    Input& input = scene().Get<Input>();
    const int finger = input.ClaimFinger();
    input.PushTouch(finger, TouchPhase::Began, at);
    input.PushTouch(finger, TouchPhase::Ended, at);
    input.ReleaseFinger(finger);
    step_ = Step::Tapped;
    frames_ = 0;
}

// Falls back to Think first; only a button press that was accepted moves on to Pressed.
void ZombiesBot::AfterTap() {
    UIController* ui = uiController.get();
    step_ = Step::Think;
    wait_ = thinkSeconds;
    if (!ui) return;
    const Ref<UiRect>& panel = plan_ == Plan::Build ? ui->turretBuildPanel : ui->turretUpgradePanel;
    // The panel didn't open, so the tap missed its placement.
    if (!panel || !panel->node().activeSelf()) {
        skipped_.push_back(goal_);
        return;
    }
    const char* button = plan_ == Plan::Build ? BuildButtonOf(kind_) : "UpgradeTurretButton";
    const Turret* turret = goal_ ? TurretOn(*goal_) : nullptr;
    // Must be read before the press, or the Pressed step could not tell that the level rose.
    levelBefore_ = turret ? turret->upgradeLevel : 0;
    if (!scene().Get<Overlay>().PressButtonByName(button)) return;
    step_ = Step::Pressed;
    frames_ = 0;
}

void ZombiesBot::Describe(Fields& f) {
    f("gameController", gameController);
    f("uiController", uiController);
    f("thinkSeconds", thinkSeconds);
    f("turretsBeforeUpgrades", turretsBeforeUpgrades);
    f("dragSeconds", dragSeconds);
    f("finger", finger_);
    f("step", step_);
    f("plan", plan_);
    f("kind", kind_);
    f("goal", goal_);
    f("wait", wait_);
    f("frames", frames_);
    f("dragFrom", dragFrom_);
    f("dragTo", dragTo_);
    f("dragTime", dragTime_);
    f("lastCamera", lastCamera_);
    f("skipped", skipped_);
    f("levelBefore", levelBefore_);
    f("builds", builds_);
    f("upgrades", upgrades_);
}

}  // namespace hk::zombies
