/*
 * Describes the siege's zombies, turrets, placements and effects as shared templates. Each
 * template sits in a function-local static, so it is set up at the first call and handed out again
 * afterwards, while the lambda inside it fills a fresh root node for each copy. The lambdas reach
 * the scene through that root, so one template can serve several scenes, and some of them raise
 * the scene's ZombieTally as they run. The order of child nodes is part of what the rules expect
 * and can't be changed freely.
 */
#include "zombies/scene/zombie_templates.h"

#include <string>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/core/layers.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/render/hit_flash.h"
#include "platform/render/posing.h"
#include "platform/ui/animator.h"
#include "zombies/art/zombie_motions.h"
#include "zombies/horde/zombie.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_feedback.h"
#include "zombies/scene/zombie_tally.h"
#include "zombies/sound/zombie_sounds.h"
#include "zombies/turrets/turret.h"

namespace hk::zombies {

namespace zt = tuning;

namespace {

// ---- Zombie ----

AnimatorGraphRef ZombieAnimations() {
    // Built once, by a lambda run on the spot; each zombie's Animator is given this same graph.
    static const AnimatorGraphRef graph = [] {
        AnimatorGraph g;
        g.name = "Zombie";
        AnimatorParameter walkStyle;
        walkStyle.name = "WalkStyle";
        walkStyle.type = ParameterType::Int;
        g.parameters = {walkStyle};
        auto walk = [](std::string name, float seconds) {
            AnimatorState s;
            // The name is copied before it is moved into the clip; the other way round the state
            // could end up with an empty name.
            s.name = name;
            s.clip.name = std::move(name);
            s.clip.length = seconds;
            s.clip.loop = true;
            return s;
        };
        g.states = {walk("Shamble", zt::kShambleCycleSeconds), walk("Limp", zt::kLimpCycleSeconds)};
        g.defaultState = "Shamble";
        auto when = [](std::string to, float style) {
            AnimatorTransition t;
            t.to = std::move(to);
            // WalkStyle 0 meets the condition for Shamble and 1 the one for Limp; with another
            // value neither holds, so neither transition is called for.
            t.conditions = {{"WalkStyle", ConditionMode::Equals, style}};
            return t;
        };
        g.transitions = {when("Shamble", 0.0f), when("Limp", 1.0f)};
        return MakeAnimatorGraph(std::move(g));
    }();
    return graph;
}

/// How the model plays each state of ZombieAnimations.
PoseTableRef ZombiePoses() {
    const ZombieMotions& m = UseZombieMotions();
    // The keys must equal the state names in ZombieAnimations, since they tie a state to its
    // motion. A state added there needs an entry here.
    static const PoseTableRef table =
        MakePoseTable(Rig::Humanoid, {{"Shamble", m.shamble}, {"Limp", m.limp}});
    return table;
}

// ---- Turrets ----

struct KindLook {
    // These point at string literals and namespace-scope tuning, which outlive the templates, so a
    // lambda can keep a plain copy of the struct.
    const char* name;
    const char* head;
    const char* barrel;
    const zt::TurretKindTuning* tuning;
};

KindLook LookOf(TurretKind kind) {
    switch (kind) {
        case TurretKind::Cannon:
            return {"Cannon", "turret_head_cannon", "turret_barrel_cannon", &zt::kCannon};
        case TurretKind::Railgun:
            return {"Railgun", "turret_head_railgun", "turret_barrel_railgun", &zt::kRailgun};
        // None, and a kind added later without a case of its own, ends up with the machine gun's
        // look below.
        case TurretKind::MachineGun:
        case TurretKind::None:
            break;
    }
    return {"MachineGun", "turret_head_machinegun", "turret_barrel_machinegun", &zt::kMachineGun};
}

TemplateRef BuildTurretTemplate(TurretKind kind) {
    const KindLook look = LookOf(kind);
    // Texture and clip are fetched once here and captured, so the copies share them; the front of
    // the list is level 0, with no band lit.
    const TextureRef unlit = MakeUpgradeTextures().front();
    const AudioClipRef shot = TurretShotClip(kind);
    return MakeTemplate(look.name, [look, unlit, shot](Node& root) {
        Scene& scene = root.scene();
        ++scene.Get<ZombieTally>().turretsBuilt;
        const zt::TurretKindTuning& tuning = *look.tuning;

        auto* turret = root.AddComponent<Turret>();
        turret->fireRate = tuning.fireRate;
        turret->damage = tuning.damage;
        turret->explosion = tuning.explosion;
        turret->punchThrough = tuning.punchThrough;

        auto* base = root.AddComponent<Renderable>("turret_base");
        base->material.shininess = zt::kTurretBaseShininess;
        base->material.SetTexture(kEmissionTexture, unlit);

        // Its shot, heard from where it stands on screen.
        auto* voice = root.AddComponent<AudioSource>(shot);
        voice->SetVolume(zt::kShotVolume);
        voice->placedOnScreen = true;
        root.AddComponent<TurretVoice>();

        auto* beam = root.AddComponent<LineStrip>();
        beam->startWidth = tuning.beamWidth;
        // The beam narrows to half its width and ends at 0.4 opacity whatever alpha the kind's
        // colour has: a width of 0.1 ends at 0.05.
        beam->endWidth = tuning.beamWidth * 0.5f;
        beam->startColor = tuning.beamColor;
        beam->endColor = glm::vec4(glm::vec3(tuning.beamColor), 0.4f);

        // The barrel hangs under the head, so turning the head carries it along. The rules find
        // both as first children, so anything else hung on the root or the head must be created
        // after them.
        NodeHandle head = scene.CreateNode("Head", root.handle());
        head->SetLocalPosition(glm::vec3(0.0f, zt::kTurretHeadLift, 0.0f));
        head->AddComponent<Renderable>(look.head)->material.shininess = zt::kTurretHeadShininess;
        NodeHandle barrel = scene.CreateNode("Barrel", head);
        barrel->SetLocalPosition(glm::vec3(0.0f, zt::kTurretBarrelLift, 0.0f));
        barrel->AddComponent<Renderable>(look.barrel)->material.shininess =
            zt::kTurretBarrelShininess;
    });
}

// ---- Effects ----

/// One burst of particles that dies out and takes its node with it.
void Burst(Node& root, const zt::BurstTuning& tuning) {
    auto* e = root.AddComponent<ParticleEmitter>();
    e->duration = 0.05f;
    // With a rate of 0, the particles come from the single burst at time 0. Lifetime and speed are
    // ranges, so that they don't move and vanish as one: 0.8 seconds and speed 5 give lifetimes of
    // 0.4 to 0.8 and speeds of 2 to 5.
    e->rateOverTime = 0.0f;
    e->bursts = {{0.0f, tuning.count}};
    e->startLifetime = {0.5f * tuning.seconds, tuning.seconds};
    e->startSpeed = {0.4f * tuning.speed, tuning.speed};
    e->startSize = {tuning.size.x, tuning.size.y};
    e->spreadAngle = 180.0f;  // every way
    e->gravityFactor = tuning.gravity;
    e->startColor = tuning.startColor;
    e->endColor = tuning.endColor;
    e->stopAction = StopAction::Destroy;
}

}  // namespace

TemplateRef MakeZombieTemplate() {
    static const TemplateRef zombie = MakeTemplate("Zombie", [](Node& root) {
        Scene& scene = root.scene();
        ++scene.Get<ZombieTally>().zombiesSpawned;
        root.SetLayer(LayerIndex("Zombies"));
        root.AddComponent<Zombie>();
        // Gravity keeps it on the ramp and blasts can throw it; it never tips over.
        auto* body = root.AddComponent<RigidBody>();
        body->mass = zt::kZombieMass;
        body->freezeRotation = true;
        // The centre is lifted by half the height, which puts the capsule's foot at the root's
        // origin: for a height of 1.8 the centre is at 0.9.
        auto* shape = root.AddComponent<CapsuleCollider>(
            zt::kZombieCapsuleRadius, zt::kZombieCapsuleHeight, 1,
            glm::vec3(0.0f, 0.5f * zt::kZombieCapsuleHeight, 0.0f));
        shape->friction = zt::kZombieFriction;
        root.AddComponent<Animator>(ZombieAnimations());
        NodeHandle model = scene.CreateNode("Model", root.handle());
        model->AddComponent<Renderable>("zombie")->pose = ZombiePoses();
        auto* flash = root.AddComponent<HitFlash>();
        flash->color = zt::kHitFlashColor;
        flash->seconds = zt::kHitFlashSeconds;
        root.AddComponent<ZombieWounds>();
    });
    return zombie;
}

TemplateRef MakeTurretTemplate(TurretKind kind) {
    // The first call prepares all three kinds, whichever is asked for. The switch below picks by
    // position, so the order here and the indices there must change together.
    static const TemplateRef turrets[] = {
        BuildTurretTemplate(TurretKind::MachineGun),
        BuildTurretTemplate(TurretKind::Cannon),
        BuildTurretTemplate(TurretKind::Railgun),
    };
    switch (kind) {
        case TurretKind::Cannon:
            return turrets[1];
        case TurretKind::Railgun:
            return turrets[2];
        case TurretKind::MachineGun:
        case TurretKind::None:
            break;
    }
    return turrets[0];
}

TemplateRef MakeTurretPlacementTemplate() {
    static const TemplateRef placement = MakeTemplate("TurretPlacement", [](Node& root) {
        // The placement's forward points at the tower's axis: out from the wall is -z.
        root.AddComponent<BoxCollider>(zt::kPlacementBoxSize,
                                       glm::vec3(0.0f, 0.0f, -zt::kPlacementBoxOut));
        // The pad must stay the only child, as the rules count on exactly one; the tap shape
        // therefore sits on the root itself.
        NodeHandle pad = root.scene().CreateNode("Pad", root.handle());
        pad->AddComponent<Renderable>("placement");
    });
    return placement;
}

TemplateRef MakeTrapPlacementTemplate() {
    static const TemplateRef trap = MakeTemplate("TrapPlacement", [](Node& root) {
        NodeHandle plate = root.scene().CreateNode("Plate", root.handle());
        auto* look = plate->AddComponent<Renderable>("trap_plate");  // lying on the ramp
        look->castShadow = false;
    });
    return trap;
}

TemplateRef MakeZombieBloodSplashTemplate() {
    static const TemplateRef splash =
        MakeTemplate("ZombieBloodSplash", [](Node& root) { Burst(root, zt::kBloodSplash); });
    return splash;
}

TemplateRef MakeZombieBloodBurstTemplate() {
    static const TemplateRef burst = MakeTemplate("ZombieBloodBurst", [](Node& root) {
        ++root.scene().Get<ZombieTally>().zombiesKilled;
        Burst(root, zt::kBloodBurst);
        NodeHandle puff = root.scene().CreateNode("DeathPuff", root.handle());
        Burst(*puff, zt::kDeathPuff);
        // Burst has just set this emitter to destroy its node, so the changes below have to follow
        // that call.
        auto* dust = puff->GetComponent<ParticleEmitter>();
        dust->stopAction = StopAction::None;  // it goes with its root
        dust->cosmetic = true;                // and never shifts the match's own draws
        root.AddComponent<KillPayLabel>();
        auto* groan = root.AddComponent<AudioSource>(ZombieDeathClip(), false, true);
        groan->SetVolume(zt::kDeathVolume);
        groan->placedOnScreen = true;
    });
    return burst;
}

TemplateRef MakeBlastTemplate() {
    static const TemplateRef blast =
        MakeTemplate("Blast", [](Node& root) { Burst(root, zt::kBlast); });
    return blast;
}

std::vector<TextureRef> MakeUpgradeTextures() {
    static const std::vector<TextureRef> textures = [] {
        std::vector<TextureRef> out;
        // The position in the list is the level, and the turret templates take the front as level
        // 0. Level 3 makes the texture named upgrade_level_3, glowing in 3 bands.
        for (int level = 0; level < zt::kUpgradeTextureCount; ++level) {
            out.push_back(MakeBandTexture("upgrade_level_" + std::to_string(level),
                                          zt::kUpgradeGlowOff, zt::kUpgradeGlowOn, level));
        }
        return out;
    }();
    return textures;
}

}  // namespace hk::zombies
