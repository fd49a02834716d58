/*
 * Makes the spider and blood splash templates. A template here is a name plus a build function
 * that runs on every copy, adding components and child nodes to its root, with the numbers taken
 * from the tuning of its kind. The four kinds share one layout, one animator graph, one pose table
 * and the sound clips, and differ in name, mesh, speed, health and scale. Shared pieces live in
 * function statics, made at first use and kept for the rest of the program.
 */
#include "siege/scene/spider_templates.h"

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/render/hit_flash.h"
#include "platform/render/posing.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "siege/art/siege_motions.h"
#include "siege/scene/siege_feedback.h"
#include "siege/scene/tuning.h"
#include "siege/sound/siege_sounds.h"
#include "siege/spiders/spider.h"

namespace hk::siege {

namespace st = tuning;

namespace {

// ---- Animations ----

AnimatorGraphRef SpiderAnimations() {
    // One graph serves every kind; the pace differs through "walkingSpeed", which scales the Walk
    // state. At a boss's 0.5 the 0.8 s cycle lasts 1.6 s.
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "Spider";
        g.parameters = {
            MakeParameter("walkingSpeed", ParameterType::Float, 1.0f),
            MakeParameter("isDead", ParameterType::Bool),
            MakeParameter("AttackType", ParameterType::Int),
            MakeParameter("Attack", ParameterType::Trigger),
        };
        g.states = {
            MakeState("Walk", st::kSpiderWalkCycleSeconds, true, {}, "walkingSpeed"),
            MakeState("Attack1", st::kSpiderAttack1Seconds, false,
                      {{st::kSpiderAttack1BlowSeconds, "InflictDamage"}}),
            MakeState("Attack2", st::kSpiderAttack2Seconds, false,
                      {{st::kSpiderAttack2BlowSeconds, "InflictDamage"}}),
            MakeState("Death", st::kSpiderDeathSeconds, false),
        };
        g.defaultState = "Walk";
        // An empty source name stands for any state. An attack needs the trigger and a matching
        // AttackType together, so a trigger with type 0 starts neither. Attacks start only from
        // Walk and lead back to it without a condition, while nothing leads out of Death.
        g.transitions = {
            // Death first: it wins over an attack about to start.
            MakeTransition("", "Death", {{"isDead", ConditionMode::If, 0.0f}}),
            MakeTransition(
                "Walk", "Attack1",
                {{"Attack", ConditionMode::If, 0.0f}, {"AttackType", ConditionMode::Equals, 1.0f}}),
            MakeTransition(
                "Walk", "Attack2",
                {{"Attack", ConditionMode::If, 0.0f}, {"AttackType", ConditionMode::Equals, 2.0f}}),
            MakeTransition("Attack1", "Walk", {}, true),
            MakeTransition("Attack2", "Walk", {}, true),
        };
        return MakeAnimatorGraph(std::move(g));
    }();
    return graph;
}

/// How the model plays each state of SpiderAnimations.
PoseTableRef SpiderPoses() {
    // The names in the table must match the graph's states, so a state renamed there has to be
    // renamed here too.
    const SpiderMotions& m = UseSpiderMotions();
    static const PoseTableRef table = MakePoseTable(
        Rig::Crawler,
        {{"Walk", m.crawl}, {"Attack1", m.strike}, {"Attack2", m.bite}, {"Death", m.curl}});
    return table;
}

// ---- Sounds ----

AudioClipRef ArrowHitClip() {
    static const AudioClipRef clip = SiegeEffectClip(SiegeEffect::ArrowHit);
    return clip;
}

AudioClipRef DeathClip() {
    static const AudioClipRef clip = SiegeEffectClip(SiegeEffect::SpiderDeath);
    return clip;
}

// ---- Templates ----

const st::SpiderKindTuning& TuningOf(SpiderKind kind) {
    // There is no default label, so a compiler can warn when a new kind is left out. Normal, and
    // any value outside the enum, falls through to the last return.
    switch (kind) {
        case SpiderKind::Fast:
            return st::kFastSpider;
        case SpiderKind::Big:
            return st::kBigSpider;
        case SpiderKind::Boss:
            return st::kBossSpider;
        case SpiderKind::Normal:
            break;
    }
    return st::kNormalSpider;
}

// SiegeTally reads the kind back from these names: without "Fast", "Big" or "Boss" in it, a kind
// would be counted as normal.
const char* NameOf(SpiderKind kind) {
    switch (kind) {
        case SpiderKind::Fast:
            return "FastSpider";
        case SpiderKind::Big:
            return "BigSpider";
        case SpiderKind::Boss:
            return "BossSpider";
        case SpiderKind::Normal:
            break;
    }
    return "Spider";
}

const char* MeshOf(SpiderKind kind) {
    switch (kind) {
        case SpiderKind::Fast:
            return "spider_fast";
        case SpiderKind::Big:
            return "spider_big";
        case SpiderKind::Boss:
            return "spider_boss";
        case SpiderKind::Normal:
            break;
    }
    return "spider_normal";
}

// Tuning, mesh name and splash template are captured by value, since the build function runs long
// after this call has returned.
TemplateRef BuildSpiderTemplate(SpiderKind kind) {
    const st::SpiderKindTuning tuning = TuningOf(kind);
    const std::string mesh = MeshOf(kind);
    TemplateRef blood = MakeBloodSplashTemplate();
    return MakeTemplate(NameOf(kind), [tuning, mesh, blood](Node& root) {
        Scene& scene = root.scene();
        root.SetLocalScale(glm::vec3(tuning.scale));
        root.SetLayer(LayerIndex("Spiders"));

        auto* spider = root.AddComponent<Spider>();
        spider->speed = tuning.speed;
        spider->health = tuning.health;
        spider->bloodSplashTemplate = blood;
        spider->canAttack = true;

        // Placed by the manager every frame while alive; a free falling body once dead.
        auto* body = root.AddComponent<RigidBody>();
        body->isKinematic = true;
        body->useGravity = false;
        body->mass = st::kSpiderMass;
        body->continuousCollision = false;
        // The 2 picks the z axis, the spider's forward, so the capsule lies along the body. Shape
        // sizes are in the node's own scale.
        root.AddComponent<CapsuleCollider>(st::kSpiderCapsuleRadius, st::kSpiderCapsuleHeight, 2,
                                           glm::vec3(0.0f, st::kSpiderCapsuleLift, 0.0f));
        // With the root's scale, a radius of 7 becomes 0.98 world units on a normal spider (0.14)
        // and 2.1 on a boss (0.3).
        root.AddComponent<SphereCollider>(st::kSpiderSphereRadius);
        root.AddComponent<Animator>(SpiderAnimations());
        // Heard from where they are on screen.
        root.AddComponent<AudioSource>(ArrowHitClip())->placedOnScreen = true;
        auto* flash = root.AddComponent<HitFlash>();
        flash->color = st::kHitFlashColor;
        flash->seconds = st::kHitFlashSeconds;
        root.AddComponent<SpiderWounds>();

        // Child 0: the model, posed from the root's animator.
        NodeHandle model = scene.CreateNode("Model", root.handle());
        model->AddComponent<Renderable>(mesh)->pose = SpiderPoses();
        // Child 1 -> 0 -> 0: the point on the back that bowmen aim at.
        NodeHandle armature = scene.CreateNode("Armature", root.handle());
        // The children are found by index, so the order of these CreateNode calls is part of the
        // layout: a node made earlier under the root would shift the model, the aim point and the
        // death sound.
        NodeHandle torso = scene.CreateNode("Torso", armature);
        NodeHandle aim = scene.CreateNode("Aim", torso);
        // Scaled by the root as well: 3 becomes 0.42 units above the feet of a normal spider and
        // 0.9 on a boss.
        aim->SetLocalPosition(glm::vec3(0.0f, st::kSpiderAimLift, 0.0f));
        // Child 2: the death sound.
        NodeHandle voice = scene.CreateNode("DeathSound", root.handle());
        // A source on its own node leaves the root with just the arrow-hit source, so looking up
        // either one is unambiguous.
        voice->AddComponent<AudioSource>(DeathClip())->placedOnScreen = true;
    });
}

}  // namespace

// The kind is used as an index, so the array must list the kinds in the enum's order. The first
// call builds all four templates, whichever kind is asked for.
TemplateRef MakeSpiderTemplate(SpiderKind kind) {
    static const TemplateRef templates[] = {
        BuildSpiderTemplate(SpiderKind::Normal),
        BuildSpiderTemplate(SpiderKind::Fast),
        BuildSpiderTemplate(SpiderKind::Big),
        BuildSpiderTemplate(SpiderKind::Boss),
    };
    return templates[static_cast<int>(kind)];
}

TemplateRef MakeBloodSplashTemplate() {
    static const TemplateRef splash = MakeTemplate("BloodSplash", [](Node& root) {
        auto* drops = root.AddComponent<ParticleEmitter>();
        drops->duration = 0.05f;
        drops->rateOverTime = 0.0f;
        // With the steady rate at zero, this burst at time 0 is the whole splash: 24 drops at
        // once, living 0.3 to 0.6 s and leaving at 1.6 to 4 units a second.
        drops->bursts = {{0.0f, st::kBloodSplashDrops}};
        drops->startLifetime = {0.5f * st::kBloodSplashSeconds, st::kBloodSplashSeconds};
        drops->startSpeed = {0.4f * st::kBloodSplashSpeed, st::kBloodSplashSpeed};
        drops->startSize = {0.06f, 0.16f};
        drops->spreadAngle = 180.0f;  // every way
        drops->gravityFactor = 1.0f;
        drops->startColor = glm::vec4(0.45f, 0.02f, 0.02f, 1.0f);
        // Alpha runs down to zero, so the drops fade out instead of vanishing at the end of their
        // life.
        drops->endColor = glm::vec4(0.25f, 0.0f, 0.0f, 0.0f);
        // Each splash is a node of its own; without this, spent ones would pile up in the scene
        // with every hit.
        drops->stopAction = StopAction::Destroy;
    });
    return splash;
}

}  // namespace hk::siege
