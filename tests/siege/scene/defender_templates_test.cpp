// The defenders' templates and placements: the layout the rules expect of each, the animation
// graphs behind the rules' parameters, and the projectiles' bodies.

#include "siege/scene/defender_templates.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "siege/art/siege_art.h"
#include "siege/defenders/arrow.h"
#include "siege/defenders/arrow_slits.h"
#include "siege/defenders/bowman.h"
#include "siege/defenders/crossbow.h"
#include "siege/defenders/crossbow_bolt.h"
#include "siege/defenders/spearman.h"
#include "siege/defenders/upgrade_zone.h"
#include "siege/match/tower_side.h"
#include "siege/scene/tuning.h"

namespace hk::siege {
namespace {

// Builds the defenders' templates and placements in a scene of the test's own and checks the parts
// that other code finds by name, index or type. Copy makes a live node from a template; the tests
// then read its components, with Has and State looking into the animator's graph. Where behaviour
// over time counts, as with the bowman's triggers or the blood, the test steps the scene in frames
// of 0.02 s. The placement tests call the functions that put whole groups into the scene and
// compare them with the tower's side directions.
class DefenderTemplates : public ::testing::Test {
protected:
    Scene scene;
    // The node belongs to the scene, so the reference is good only while the scene keeps it; a
    // test whose node destroys itself holds a handle instead.
    Node& Copy(const TemplateRef& t) {
        return *scene.Instantiate(t, glm::vec3(0.0f, 24.5f, 7.6f), kIdentity);
    }
    // The first parameter of that name decides, so one of the right name but the wrong type counts
    // as missing.
    static bool Has(const Animator& a, const char* name, ParameterType type) {
        for (const AnimatorParameter& p : a.graph().parameters) {
            if (p.name == name) return p.type == type;
        }
        return false;
    }
    // Points into the animator's own graph and is null when no state has the name.
    static const AnimatorState* State(const Animator& a, const char* name) {
        for (const AnimatorState& s : a.graph().states) {
            if (s.name == name) return &s;
        }
        return nullptr;
    }
};

TEST_F(DefenderTemplates, TheZoneHasItsIndicatorFirstAndEmptyCounts) {
    Node& zone = Copy(MakeUpgradeZoneTemplate());
    EXPECT_EQ(zone.name, "UpgradeZone");
    ASSERT_GE(zone.childCount(), 1);
    // The indicator is reached by index, so a child added in front of it would break this.
    EXPECT_EQ(zone.child(0)->GetComponent<Renderable>()->mesh, "side_indicator");
    EXPECT_EQ(zone.GetComponent<Renderable>()->mesh, "upgrade_zone");
    const UpgradeZone& z = *zone.GetComponent<UpgradeZone>();
    // The template functions are called anew for the comparison, so it holds only while repeated
    // calls give references that compare equal.
    EXPECT_EQ(z.bowmanTemplate, MakeBowmanTemplate());
    EXPECT_EQ(z.spearmanTemplate, MakeSpearmanTemplate());
    EXPECT_EQ(z.numberOfBowmen, 0);
    EXPECT_EQ(z.numberOfSpearmen, 0);
    EXPECT_EQ(z.fireRateUpgradeLevel, 0);
    EXPECT_EQ(z.damageUpgradeLevel, 0);
}

TEST_F(DefenderTemplates, TheBowmanWalksInAliveWithItsBowSoundAndAnimations) {
    Node& node = Copy(MakeBowmanTemplate());
    const Bowman& bowman = *node.GetComponent<Bowman>();
    EXPECT_FALSE(bowman.isActive);
    EXPECT_TRUE(bowman.isAlive);
    EXPECT_EQ(bowman.arrowTemplate, MakeArrowTemplate());
    EXPECT_EQ(bowman.bloodTemplate, MakeBowmanBloodTemplate());
    ASSERT_TRUE(bowman.bowTransform);
    // The parent must be this copy's node: a bow still pointing into the template would not move
    // with the bowman.
    EXPECT_EQ(bowman.bowTransform->parent(), node.handle());
    EXPECT_EQ(node.child(0)->GetComponent<Renderable>()->mesh, "bowman");
    EXPECT_TRUE(node.GetComponent<AudioSource>()->clip());

    const Animator& animator = *node.GetComponent<Animator>();
    EXPECT_TRUE(Has(animator, "FiringSpeed", ParameterType::Float));
    for (const char* trigger : {"NockArrow", "FireArrow", "Idle"}) {
        EXPECT_TRUE(Has(animator, trigger, ParameterType::Trigger)) << trigger;
    }
    // Both halves of a shot take their playback speed from the one parameter, so a change of
    // firing rate speeds up nocking and release together.
    EXPECT_EQ(State(animator, "Nock")->speedParameter, "FiringSpeed");
    EXPECT_EQ(State(animator, "Fire")->speedParameter, "FiringSpeed");
}

TEST_F(DefenderTemplates, TheBowmansAnimationsFollowItsTriggers) {
    Node& node = Copy(MakeBowmanTemplate());
    Animator& animator = *node.GetComponent<Animator>();
    scene.Frame(0.02f);
    node.GetComponent<Bowman>()->isActive = true;
    EXPECT_TRUE(animator.IsInState("Idle"));
    animator.SetTrigger("NockArrow");
    scene.Frame(0.02f);
    EXPECT_TRUE(animator.IsInState("Nock"));
    // A shot: the release, then the next arrow nocked once the release has played.
    animator.SetTrigger("FireArrow");
    // Both triggers are set before the same frame. From Nock only FireArrow may act, and NockArrow
    // has to stay set while the release plays, so that it can lead back to Nock afterwards.
    animator.SetTrigger("NockArrow");
    scene.Frame(0.02f);
    EXPECT_TRUE(animator.IsInState("Fire"));
    // Twenty frames make 0.4 s, so the release must be over within that time at the default firing
    // speed.
    for (int i = 0; i < 20; ++i) scene.Frame(0.02f);
    EXPECT_TRUE(animator.IsInState("Nock"));
    // The step back to Nock used the trigger up; left set, it would cut the next release short.
    EXPECT_FALSE(animator.GetTrigger("NockArrow"));
    // "Idle" is used up even when it comes in the idle state, so it never lingers.
    animator.SetTrigger("Idle");
    scene.Frame(0.02f);
    EXPECT_TRUE(animator.IsInState("Idle"));
    // Set again while already idle. A trigger left over from here would pull the bowman out of his
    // next Nock, as the step above shows.
    animator.SetTrigger("Idle");
    scene.Frame(0.02f);
    EXPECT_FALSE(animator.GetTrigger("Idle"));
}

TEST_F(DefenderTemplates, TheSpearmansThrustRaisesAttackReachedOnce) {
    Node& node = Copy(MakeSpearmanTemplate());
    EXPECT_TRUE(node.GetComponent<Spearman>());
    EXPECT_EQ(node.child(0)->GetComponent<Renderable>()->mesh, "spearman");
    const Animator& animator = *node.GetComponent<Animator>();
    EXPECT_TRUE(Has(animator, "AttackSpeed", ParameterType::Float));
    EXPECT_TRUE(Has(animator, "Ready", ParameterType::Bool));
    EXPECT_TRUE(Has(animator, "Attack", ParameterType::Trigger));
    const AnimatorState* attack = State(animator, "Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_EQ(attack->speedParameter, "AttackSpeed");
    // A single event in the clip means that one playing of the thrust can land only once.
    ASSERT_EQ(attack->clip.events.size(), 1u);
    EXPECT_EQ(attack->clip.events[0].operation, "AttackReached");
    // The event lies strictly inside the clip, so the thrust is neither instant nor lost at the
    // very end.
    EXPECT_GT(attack->clip.events[0].time, 0.0f);
    EXPECT_LT(attack->clip.events[0].time, attack->clip.length);
    // At "AttackSpeed" 2 the thrust lands before a spider's quicker blow.
    EXPECT_LT(attack->clip.events[0].time / 2.0f, tuning::kSpiderAttack1BlowSeconds);
}

TEST_F(DefenderTemplates, TheArrowIsASmallFastBodyWithATrail) {
    Node& node = Copy(MakeArrowTemplate());
    // Spiders know a projectile by "Arrow" in its node's name, so renaming the template would stop
    // its hits.
    EXPECT_NE(node.name.find("Arrow"), std::string::npos);
    const RigidBody& body = *node.GetComponent<RigidBody>();
    EXPECT_FALSE(body.isKinematic);
    EXPECT_FALSE(body.useGravity);
    // A small body at high speed can pass right through a target between two physics steps;
    // continuous collision tests the way between them.
    EXPECT_TRUE(body.continuousCollision);
    EXPECT_LT(body.mass, 0.1f);
    const auto* head = node.GetComponent<SphereCollider>();
    ASSERT_NE(head, nullptr);
    // Asking for the base type counts shapes of any kind, so a second collider of another type
    // would show up here too.
    EXPECT_EQ(node.GetComponents<Collider>().size(), 1u);  // the spider removes the one shape
    EXPECT_FALSE(head->isTrigger);
    const Arrow& arrow = *node.GetComponent<Arrow>();
    // The arrow's reference must lead to the trail on this copy, not to the one in the template.
    EXPECT_EQ(arrow.tr.get(), node.GetComponent<Trail>());
    EXPECT_EQ(node.GetComponent<Renderable>()->mesh, "arrow");
}

TEST_F(DefenderTemplates, TheBoltHurtsLikeAnArrowAndRemovesItself) {
    Node& node = Copy(MakeCrossbowBoltTemplate());
    EXPECT_NE(node.name.find("Arrow"), std::string::npos);  // so a spider takes the hit
    EXPECT_TRUE(node.GetComponent<CrossbowBolt>());
    // The bolt carries an Arrow component beside its own, and the damage is set there, so the hit
    // goes the same way as an arrow's with a different amount.
    EXPECT_FLOAT_EQ(node.GetComponent<Arrow>()->damage, tuning::kBoltDamage);
    EXPECT_TRUE(node.GetComponent<RigidBody>()->continuousCollision);
    EXPECT_EQ(node.GetComponents<Collider>().size(), 1u);
    EXPECT_EQ(node.GetComponent<Renderable>()->mesh, "bolt");
}

TEST_F(DefenderTemplates, TheBowmansBloodCriesAndRemovesItself) {
    // Held by handle rather than through Copy, because the node is gone by the end: the handle
    // then tests false, where a reference would dangle.
    NodeHandle blood = scene.Instantiate(MakeBowmanBloodTemplate(), glm::vec3(0.0f), kIdentity);
    EXPECT_TRUE(blood->GetComponent<AudioSource>()->playOnAwake);
    EXPECT_EQ(blood->GetComponent<ParticleEmitter>()->stopAction, StopAction::Destroy);
    scene.Frame(0.02f);
    EXPECT_TRUE(blood->GetComponent<AudioSource>()->isPlaying());
    // With the frame before, this makes 2.02 s, in which the particles must end and their stop
    // action destroy the node.
    for (int i = 0; i < 100; ++i) scene.Frame(0.02f);
    EXPECT_FALSE(blood);
}

TEST_F(DefenderTemplates, TheSpearStopsNothing) {
    Node& spear = Copy(MakeSpearTemplate());
    EXPECT_EQ(spear.GetComponent<Renderable>()->mesh, "spear");
    // With neither a shape nor a body the spear takes no part in collisions, so its kills have to
    // come from code and not from contact.
    EXPECT_TRUE(spear.GetComponents<Collider>().empty());
    EXPECT_FALSE(spear.GetComponent<RigidBody>());
}

TEST_F(DefenderTemplates, EveryMeshNameIsInTheLibrary) {
    UseSiegeArt();
    for (const TemplateRef& t :
         {MakeUpgradeZoneTemplate(), MakeBowmanTemplate(), MakeSpearmanTemplate(),
          MakeArrowTemplate(), MakeCrossbowBoltTemplate(), MakeSpearTemplate()}) {
        // The copies lie on top of one another, which does no harm here since no frame is stepped.
        Copy(t);
    }
    PlaceCrossbows(scene, scene.CreateNode("Spiders"));
    // One walk over the whole scene also reaches child nodes, such as the zone's indicator and the
    // crossbows' bows, which a check of the top nodes would miss.
    scene.ForEachNode([](Node& n) {
        for (Renderable* r : n.GetComponents<Renderable>()) {
            EXPECT_TRUE(IsKnownMesh(r->mesh)) << r->mesh;
        }
    });
}

// ---- Placements ----

TEST_F(DefenderTemplates, TheArrowSlitsHaveTheirEightGroups) {
    NodeHandle slits = PlaceArrowSlits(scene);
    EXPECT_EQ(slits->childCount(), 8);
    EXPECT_EQ(slits->GetComponent<ArrowSlits>()->spearTemplate, MakeSpearTemplate());
}

TEST_F(DefenderTemplates, OneCrossbowUnderEachPlatformShootsDownItsFace) {
    NodeHandle spiders = scene.CreateNode("Spiders");
    NodeHandle crossbows = PlaceCrossbows(scene, spiders);
    ASSERT_EQ(crossbows->childCount(), 6);
    for (int side = 0; side < 6; ++side) {
        SCOPED_TRACE(side);
        // Children are placed in order of side, so the index and the stored crossbowSide must
        // agree.
        Node& node = *crossbows->child(side);
        const Crossbow& crossbow = *node.GetComponent<Crossbow>();
        EXPECT_EQ(crossbow.crossbowSide, side);
        EXPECT_EQ(crossbow.spidersContainer, spiders);
        EXPECT_GT(crossbow.launchRate, 0.0f);
        EXPECT_GT(crossbow.activeTime, 0.0f);  // it stays on
        EXPECT_EQ(node.child(0)->GetComponent<Renderable>()->mesh, "crossbow_bow");
        // Its turning plane holds the face's outward direction and world up, and its bolts
        // leave from the face's middle line.
        EXPECT_NEAR(glm::dot(node.up(), SideDirection(side)), 0.0f, 1e-5f);
        // Being at right angles to both the outward direction and world up, the node's up axis
        // lies along the face's lateral, one way or the other. Turning about it swings the aim up
        // and down the face, never sideways.
        EXPECT_NEAR(glm::dot(node.up(), kWorldUp), 0.0f, 1e-5f);
        // Bolts start 0.75 along the turning axis, so the crossbow itself sits 0.75 to the side of
        // the middle line to bring the launch point onto it.
        const glm::vec3 launch = node.position() + node.up() * 0.75f;
        EXPECT_NEAR(glm::dot(launch, SideLateral(side)), 0.0f, 1e-4f);
        EXPECT_GT(glm::dot(launch, SideDirection(side)), 8.5f);  // off the face
    }
}

}  // namespace
}  // namespace hk::siege
