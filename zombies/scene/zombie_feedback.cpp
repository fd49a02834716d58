/*
 * Turns what happens in the match into things the player sees and hears, reading zombies, turrets
 * and the controller without writing to them. Hits and shots are not announced to this code: it
 * keeps last frame's health or shot timer and takes a drop as the event, so those values must be
 * refreshed every frame. The selection is polled from GameController in the same way, the
 * placement chosen for a build coming before a turret chosen for an upgrade. The reach outline is
 * computed as a closed loop of points on the ramp, then laid out on a pool of thin boxes made once
 * in Start. The pay label does all its work in Start.
 */
#include "zombies/scene/zombie_feedback.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>
#include <string>

#include "platform/audio/audio.h"
#include "platform/core/fields.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/render/hit_flash.h"
#include "platform/render/renderable.h"
#include "platform/ui/floating_label.h"
#include "zombies/horde/zombie.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_scenery.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk::zombies {

namespace zt = tuning;

// Seeds the comparison with the zombie's own health, so that the first Update does not measure it
// against the field's default.
void ZombieWounds::Start() {
    if (const Zombie* z = node().GetComponent<Zombie>()) lastHealth_ = z->health;
}

void ZombieWounds::Update() {
    const Zombie* z = node().GetComponent<Zombie>();
    if (!z) return;
    // Several hits between two frames give one flash. A rise in health gives none, but is still
    // stored below, so the next loss is measured from the new value.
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
    // Unscaled time keeps the ring pulsing while a pause slows the clock. The scale runs from 0.95
    // · 0.92 = 0.874 to 0.95 · 1.08 = 1.026.
    const float swell =
        1.0f + zt::kSelectionPulse * std::sin(glm::two_pi<float>() * zt::kSelectionPulseHz *
                                              scene().clock().unscaledTime);
    node().SetLocalScale(glm::vec3(zt::kSelectionRingScale * swell));
    ring->material.color = forBuild ? zt::kSelectionBuildColor : zt::kSelectionUpgradeColor;
}

void SelectionMarker::Describe(Fields& f) {
    f("match", match);
}

namespace {

// The outline's samples: along the ramp's edges, and across it at each end of the stretch.
constexpr int kAlongSteps = 18;
constexpr int kAcrossSteps = 6;
constexpr float kSearchDegrees = 120.0f;  // no turret reaches further round than this
constexpr float kLift = 0.06f;            // above the ramp's surface, so it is not hidden in it

/// Where a zombie standing on the ramp at (`radius`, `degrees`) has its aim point.
glm::vec3 AimOnRamp(float radius, float degrees) {
    return AroundTower(degrees, radius, RampHeight(degrees)) +
           glm::vec3(0.0f, kZombieAimLift, 0.0f);
}

}  // namespace

std::vector<glm::vec3> RangeMarker::Outline(glm::vec3 root) {
    // The turn of the ramp just below the turret, on its bearing.
    const float bearing = glm::degrees(std::atan2(root.x, -root.z));
    const float level = (root.y - zt::kRampBaseHeight) / zt::kRampRisePerDegree;
    // Picks the highest turn on this bearing whose surface is not above the root. With the root at
    // height 12 and bearing 90, level is (12 - 7.2) / 0.02 = 240 and floor(150 / 360) is 0, so
    // centre stays 90, where the ramp is 9 high; one turn on, it would be 16.2.
    const float centre = bearing + 360.0f * std::floor((level - bearing) / 360.0f);
    auto within = [&](float radius, float degrees) {
        const glm::vec3 aim = AimOnRamp(radius, degrees);
        // Uphill, the height test can end the outline before the range does: with the root at 9.2
        // and the middle at 90 degrees, it stops at 100, where the surface reaches 9.2.
        return degrees >= zt::kRampStartAngle && degrees <= zt::kRampEndAngle &&
               RampHeight(degrees) < root.y &&
               glm::dot(aim - root, aim - root) <= kTurretRange * kTurretRange;
    };
    // How far round, from the middle, the reach goes at a radius (the middle itself within it).
    auto edge = [&](float radius, float way) {
        // Bisection: `in` stays within reach and `out` is taken to be beyond it, which is why the
        // middle must be tested before this is called. After 24 halvings the gap is under a
        // hundred-thousandth of a degree, and returning `in` keeps the point on the inner side.
        float in = 0.0f, out = kSearchDegrees;
        for (int i = 0; i < 24; ++i) {
            const float mid = 0.5f * (in + out);
            (within(radius, centre + way * mid) ? in : out) = mid;
        }
        return centre + way * in;
    };
    const float inner = zt::kTowerRadius, outer = zt::kRampOuterRadius;
    // Both rims must be in reach at the middle. The aim points between them lie on a straight
    // line, so they are then in reach too, and edge() may be called for every radius used below.
    if (!within(inner, centre) || !within(outer, centre)) return {};
    auto on = [](float radius, float degrees) {
        return AroundTower(degrees, radius, RampHeight(degrees) + kLift);
    };
    std::vector<glm::vec3> loop;
    const float outLo = edge(outer, -1.0f), outHi = edge(outer, 1.0f);
    const float inLo = edge(inner, -1.0f), inHi = edge(inner, 1.0f);
    // Each of the four stretches leaves out its end point, which the next one adds as its first.
    // The loop so has 18 + 6 + 18 + 6 = 48 points with no repeated corner.
    for (int i = 0; i < kAlongSteps; ++i) {  // along the outer rim
        loop.push_back(on(outer, outLo + (outHi - outLo) * static_cast<float>(i) / kAlongSteps));
    }
    for (int i = 0; i < kAcrossSteps; ++i) {  // in across the far end
        const float r = outer + (inner - outer) * static_cast<float>(i) / kAcrossSteps;
        loop.push_back(on(r, edge(r, 1.0f)));
    }
    for (int i = 0; i < kAlongSteps; ++i) {  // back along the wall
        loop.push_back(on(inner, inHi + (inLo - inHi) * static_cast<float>(i) / kAlongSteps));
    }
    for (int i = 0; i < kAcrossSteps; ++i) {  // out across the near end
        const float r = inner + (outer - inner) * static_cast<float>(i) / kAcrossSteps;
        loop.push_back(on(r, edge(r, -1.0f)));
    }
    return loop;
}

void RangeMarker::Start() {
    for (int i = 0; i < segments; ++i) {
        NodeHandle piece = scene().CreateNode("RangePiece", nodeHandle());
        auto* look = piece->AddComponent<Renderable>("cube");
        look->unlit = true;
        look->castShadow = false;
        look->visible = false;
        pieces_.push_back(piece);
    }
}

void RangeMarker::Update() {
    const GameController* m = match.get();
    if (!m) return;
    const NodeHandle forBuild = m->placementSelected();
    const NodeHandle forUpgrade = m->turretSelected();
    const Node* placement = forBuild ? forBuild.get() : forUpgrade.get();
    const NodeHandle now = placement ? placement->handle() : NodeHandle();
    const bool built = placement && placement->childCount() > 1;
    // The outline is rebuilt when the selected placement changes, or while it has no visible
    // outline yet. Building on the selected placement keeps the same handle and the same root
    // position, so the old outline still holds.
    if (now == drawnFor_ && (!placement || shown_ > 0)) {
        // Drawn already; only its colour follows the selection's kind.
    } else {
        drawnFor_ = now;
        std::vector<glm::vec3> loop;
        if (placement) {
            // The turret's root, or where a turret built here would stand.
            const glm::vec3 root =
                built ? placement->child(1)->position()
                      : placement->position() - kTurretStandOff * placement->forward();
            loop = Outline(root);
        }
        // A full outline needs 48 pieces; with fewer `segments` the loop is left open. The wrap to
        // point 0 below happens just for the loop's last point.
        shown_ = std::min(static_cast<int>(loop.size()), static_cast<int>(pieces_.size()));
        for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
            Node* piece = pieces_[static_cast<size_t>(i)].get();
            Renderable* look = piece ? piece->GetComponent<Renderable>() : nullptr;
            if (!look) continue;
            look->visible = i < shown_;
            if (i >= shown_) continue;
            const glm::vec3 a = loop[static_cast<size_t>(i)];
            const glm::vec3 b = loop[(static_cast<size_t>(i) + 1) % loop.size()];
            const float length = glm::distance(a, b);
            // Two equal points give no direction, and dividing by their zero length would spoil
            // the rotation.
            if (length <= 0.0f) {
                look->visible = false;
                continue;
            }
            piece->SetPositionAndRotation(0.5f * (a + b), LookRotation((b - a) / length, kWorldUp));
            // The extra half line width carries each box a quarter of the width past both its
            // ends, closing the joints at corners.
            piece->SetLocalScale(glm::vec3(lineWidth, 0.5f * lineWidth, length + 0.5f * lineWidth));
        }
    }
    const glm::vec4 color = built ? zt::kSelectionUpgradeColor : zt::kSelectionBuildColor;
    for (int i = 0; i < shown_; ++i) {
        if (Node* piece = pieces_[static_cast<size_t>(i)].get()) {
            if (Renderable* look = piece->GetComponent<Renderable>()) look->material.color = color;
        }
    }
}

void RangeMarker::Describe(Fields& f) {
    f("match", match);
    f("lineWidth", lineWidth);
    f("segments", segments);
    f("drawnFor", drawnFor_);
    f("shown", shown_);
}

void TurretVoice::Update() {
    const Turret* turret = node().GetComponent<Turret>();
    AudioSource* voice = node().GetComponent<AudioSource>();
    if (!turret || !voice) return;
    // The timer falls when a shot resets it, so a value below last frame's means the turret has
    // fired.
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
    // The text is made from the tuning constant, giving "+5", not from the credits paid, so the
    // two amounts must be kept equal.
    ShowFloatingLabel(scene(), overlay, node().position() + glm::vec3(0.0f, zt::kKillPayLift, 0.0f),
                      std::string("+").append(std::to_string(zt::kCreditsPerKill)), style);
}

}  // namespace hk::zombies
