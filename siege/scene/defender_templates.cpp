#include "siege/scene/defender_templates.h"

#include <string>
#include <utility>
#include <vector>

#include "common/settings/settings.h"
#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/render/posing.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "siege/defenders/arrow.h"
#include "siege/defenders/arrow_slits.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/crossbow.h"
#include "siege/defenders/crossbow_bolt.h"
#include "siege/defenders/spearman.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/scene/free_flight.h"
#include "siege/scene/tuning.h"
#include "siege/sound/defender_sounds.h"

namespace hk::siege {

namespace st = tuning;

namespace {

// ---- Animation helpers ----

AnimatorCondition On(std::string parameter) {
    return {std::move(parameter), ConditionMode::If, 0.0f};
}

AnimatorCondition Off(std::string parameter) {
    return {std::move(parameter), ConditionMode::IfNot, 0.0f};
}

AnimatorGraphRef BowmanAnimations() {
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "Bowman";
        g.parameters = {
            MakeParameter("FiringSpeed", ParameterType::Float, 2.0f),
            MakeParameter("NockArrow", ParameterType::Trigger),
            MakeParameter("FireArrow", ParameterType::Trigger),
            MakeParameter("Idle", ParameterType::Trigger),
        };
        g.states = {
            MakeState("Idle", st::kBowmanIdleSeconds, true),
            MakeState("Nock", st::kBowmanNockSeconds, false, {}, "FiringSpeed"),
            MakeState("Fire", st::kBowmanFireSeconds, false, {}, "FiringSpeed"),
        };
        g.defaultState = "Idle";
        // "Idle" re-enters itself, so a converted spearman's trigger is used up at once and never
        // lingers into its first shots.
        AnimatorTransition idle = MakeTransition("", "Idle", {On("Idle")});
        idle.canTransitionToSelf = true;
        AnimatorTransition fire = MakeTransition("", "Fire", {On("FireArrow")});
        fire.canTransitionToSelf = true;  // a fast bowman releases again before the clip ends
        g.transitions = {
            idle,
            fire,
            MakeTransition("Idle", "Nock", {On("NockArrow")}),
            MakeTransition("Fire", "Nock", {On("NockArrow")}, true),
        };
        return MakeAnimatorGraph(std::move(g));
    }();
    return graph;
}

AnimatorGraphRef SpearmanAnimations() {
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "Spearman";
        g.parameters = {
            MakeParameter("AttackSpeed", ParameterType::Float, 1.0f),
            MakeParameter("Ready", ParameterType::Bool),
            MakeParameter("Attack", ParameterType::Trigger),
        };
        g.states = {
            MakeState("Idle", st::kSpearmanIdleSeconds, true),
            MakeState("Ready", st::kSpearmanReadySeconds, true),
            MakeState("Attack", st::kSpearmanAttackSeconds, false,
                      {{st::kSpearmanThrustSeconds, "AttackReached"}}, "AttackSpeed"),
        };
        g.defaultState = "Idle";
        g.transitions = {
            MakeTransition("Idle", "Ready", {On("Ready")}),
            MakeTransition("Ready", "Idle", {Off("Ready")}),
            MakeTransition("Ready", "Attack", {On("Ready"), On("Attack")}),
            // The rules fire "Attack" every frame until the thrust lands; the first way back
            // uses up what is left of it, so a landed thrust is never followed by an empty one.
            MakeTransition("Attack", "Ready", {On("Attack")}, true),
            MakeTransition("Attack", "Ready", {}, true),
        };
        return MakeAnimatorGraph(std::move(g));
    }();
    return graph;
}

/// How the bodies play each state of BowmanAnimations and SpearmanAnimations.
PoseTableRef BowmanPoses() {
    static const PoseTableRef table = MakePoseTable(
        Rig::Humanoid,
        {{"Idle", Motion::BowLowered}, {"Nock", Motion::BowDraw}, {"Fire", Motion::BowRelease}});
    return table;
}

PoseTableRef SpearmanPoses() {
    static const PoseTableRef table =
        MakePoseTable(Rig::Humanoid, {{"Idle", Motion::SpearRest},
                                      {"Ready", Motion::SpearReady},
                                      {"Attack", Motion::SpearThrust}});
    return table;
}

// ---- Projectiles ----

/// A light, fast body with swept collision and a sphere at its head.
void Projectile(Node& root, float mass, float headRadius, float headForward) {
    auto* body = root.AddComponent<RigidBody>();
    body->mass = mass;
    body->useGravity = false;
    body->continuousCollision = true;
    root.AddComponent<SphereCollider>(headRadius, glm::vec3(0.0f, 0.0f, headForward));
    root.AddComponent<FreeFlight>()->space = {st::kPlayReach, st::kPlayBottom, st::kPlayTop};
}

Trail* AddTrail(Node& root, float seconds) {
    auto* trail = root.AddComponent<Trail>();
    trail->time = seconds;
    trail->endWidth = 0.0f;
    return trail;
}

}  // namespace

// ---- Upgrade zone and its people ----

TemplateRef MakeUpgradeZoneTemplate() {
    static const TemplateRef zone = MakeTemplate("UpgradeZone", [](Node& root) {
        Scene& scene = root.scene();
        root.AddComponent<Renderable>("upgrade_zone");
        // Child 0: the side indicator, shown over the platform after a bowman's death.
        NodeHandle indicator = scene.CreateNode("SideIndicator", root.handle());
        auto* marker = indicator->AddComponent<Renderable>("side_indicator");
        marker->castShadow = false;
        auto* z = root.AddComponent<UpgradeZone>();
        z->bowmanTemplate = MakeBowmanTemplate();
        z->spearmanTemplate = MakeSpearmanTemplate();
    });
    return zone;
}

TemplateRef MakeBowmanTemplate() {
    static const TemplateRef bowman = MakeTemplate("Bowman", [](Node& root) {
        Scene& scene = root.scene();
        // Child 0: the body, posed from the root's animator.
        scene.CreateNode("Body", root.handle())->AddComponent<Renderable>("bowman")->pose =
            BowmanPoses();
        NodeHandle bow = scene.CreateNode("Bow", root.handle());
        bow->SetLocalPosition(st::kBowLocalPosition);

        auto* b = root.AddComponent<Bowman>();
        b->arrowTemplate = MakeArrowTemplate();
        b->bloodTemplate = MakeBowmanBloodTemplate();
        b->bowTransform = bow;
        b->isActive = false;  // a new bowman walks to its spot first
        b->isAlive = true;
        root.AddComponent<Animator>(BowmanAnimations());
        root.AddComponent<AudioSource>(MakeBowReleaseClip())->placedOnScreen = true;
    });
    return bowman;
}

TemplateRef MakeSpearmanTemplate() {
    static const TemplateRef spearman = MakeTemplate("Spearman", [](Node& root) {
        root.scene().CreateNode("Body", root.handle())->AddComponent<Renderable>("spearman")->pose =
            SpearmanPoses();
        root.AddComponent<Spearman>();
        root.AddComponent<Animator>(SpearmanAnimations());
    });
    return spearman;
}

TemplateRef MakeBowmanBloodTemplate() {
    static const TemplateRef blood = MakeTemplate("BowmanBlood", [](Node& root) {
        auto* drops = root.AddComponent<ParticleEmitter>();
        drops->duration = 0.1f;
        drops->rateOverTime = 0.0f;
        drops->bursts = {{0.0f, st::kBowmanBloodDrops}};
        drops->startLifetime = {0.5f * st::kBowmanBloodSeconds, st::kBowmanBloodSeconds};
        drops->startSpeed = {0.3f * st::kBowmanBloodSpeed, st::kBowmanBloodSpeed};
        drops->startSize = {0.08f, 0.2f};
        drops->spreadAngle = 180.0f;
        drops->gravityFactor = 1.0f;
        drops->startColor = glm::vec4(0.5f, 0.03f, 0.03f, 1.0f);
        drops->endColor = glm::vec4(0.3f, 0.0f, 0.0f, 0.0f);
        drops->stopAction = StopAction::Destroy;
        auto* cry = root.AddComponent<AudioSource>(MakeBowmanCryClip(), false, true);
        cry->SetVolume(st::kBowmanCryVolume);
        cry->placedOnScreen = true;
        // Where a bowman falls: felt in the hand too.
        root.AddComponent<common::PulseOnArrival>(st::kDefenderLostPulse);
    });
    return blood;
}

// ---- Arrows and bolts ----

TemplateRef MakeArrowTemplate() {
    static const TemplateRef arrow = MakeTemplate("Arrow", [](Node& root) {
        root.AddComponent<Renderable>("arrow")->castShadow = false;
        Projectile(root, st::kArrowMass, st::kArrowHeadRadius, st::kArrowHeadForward);
        auto* a = root.AddComponent<Arrow>();
        a->tr = AddTrail(root, st::kArrowTrailSeconds);
    });
    return arrow;
}

TemplateRef MakeCrossbowBoltTemplate() {
    // Named with "Arrow" and carrying an Arrow's damage, so that a spider it hits takes it as an
    // arrow hit; the crossbow itself gives it nothing but its speed.
    static const TemplateRef bolt = MakeTemplate("BoltArrow", [](Node& root) {
        root.AddComponent<Renderable>("bolt")->castShadow = false;
        Projectile(root, st::kBoltMass, st::kBoltHeadRadius, st::kBoltHeadForward);
        root.AddComponent<CrossbowBolt>();
        auto* a = root.AddComponent<Arrow>();
        a->damage = st::kBoltDamage;
        a->tr = AddTrail(root, st::kBoltTrailSeconds);
    });
    return bolt;
}

// ---- Arrow slits ----

TemplateRef MakeSpearTemplate() {
    static const TemplateRef spear =
        MakeTemplate("Spear", [](Node& root) { root.AddComponent<Renderable>("spear"); });
    return spear;
}

NodeHandle PlaceArrowSlits(Scene& scene) {
    NodeHandle slits = scene.CreateNode("ArrowSlits");
    for (int i = 0; i < 8; ++i) scene.CreateNode("Group" + std::to_string(i), slits);
    slits->AddComponent<ArrowSlits>()->spearTemplate = MakeSpearTemplate();
    return slits;
}

// ---- Crossbows ----

NodeHandle PlaceCrossbows(Scene& scene, NodeHandle spidersContainer) {
    NodeHandle crossbows = scene.CreateNode("Crossbows");
    for (int side = 0; side < 6; ++side) {
        const glm::vec3 out = SideDirection(side);
        const glm::vec3 along = SideLateral(side);
        NodeHandle node = scene.CreateNode("Crossbow" + std::to_string(side), crossbows);
        // Its up runs along the face: the bow turns in the plane of the face's outward direction
        // and world up, and the bolts leave 0.75 along that up, on the face's middle line.
        node->SetPosition(out * st::kCrossbowDistance + kWorldUp * st::kCrossbowHeight -
                          along * 0.75f);
        node->SetRotation(LookRotation(out, along));
        node->AddComponent<Renderable>("crossbow");
        scene.CreateNode("Bow", node)->AddComponent<Renderable>("crossbow_bow");

        auto* crossbow = node->AddComponent<Crossbow>();
        crossbow->crossbowBoltTemplate = MakeCrossbowBoltTemplate();
        crossbow->spidersContainer = spidersContainer;
        crossbow->crossbowSide = side;
        crossbow->launchRate = st::kCrossbowLaunchRate;
        crossbow->activeTime = st::kCrossbowActiveTime;
    }
    return crossbows;
}

}  // namespace hk::siege
