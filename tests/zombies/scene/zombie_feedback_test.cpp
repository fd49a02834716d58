// What the player sees of hits and kills: a hurt zombie flashes, a killed one leaves a puff of
// dust and its pay floating up on the overlay; none of it touches the rules' own fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/physics/particle_emitter.h"
#include "platform/render/hit_flash.h"
#include "platform/render/renderable.h"
#include "platform/ui/floating_label.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_feedback.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turrets_controller.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

// Puts one living zombie into a match that has no placements, for the tests to hurt or remove by
// hand. The burst template is set before the zombie joins, so that a removal has something to
// spawn. The frames in the constructor run the scene once before the zombie exists and once with
// it, so each test starts from a zombie the match has already seen.
class ZombieFeedbackTest : public ::testing::Test {
protected:
    ZombieFeedbackTest() {
        MatchSetup setup;
        setup.placements = false;
        setup.zombieTemplate = MakeZombieTemplate();
        m.Build(setup);
        m.walkers->bloodExplosionTemplate = MakeZombieBloodBurstTemplate();
        m.Frame();
        zombie = m.scene.Instantiate(MakeZombieTemplate(), glm::vec3(0.0f, 30.0f, -16.0f),
                                     kIdentity, m.zombiesNode);
        zombie->GetComponent<Zombie>()->health = 5.0f;
        m.walkers->AddZombie(zombie);
        m.Frame();
    }
    float Glow() {
        // The flash shows in the emission's alpha on the model child, not on the zombie's root
        // node.
        return zombie->FindChild("Model")->GetComponent<Renderable>()->material.emission.a;
    }
    ZombieMatch m;
    NodeHandle zombie;
};

TEST_F(ZombieFeedbackTest, AHurtZombieFlashesAndAWholeOneDoesNot) {
    m.Frames(3);
    EXPECT_EQ(Glow(), 0.0f);
    // This is a copy of the fields taken before the hit, so later frames can't change it.
    const nlohmann::json before = FieldsOf(*zombie->GetComponent<Zombie>());
    // Only the field is lowered, from 5 to 3, with no turret and no call to report a hit. The
    // flash therefore has to come from the drop in health itself.
    zombie->GetComponent<Zombie>()->health -= 2.0f;  // a turret's hit
    m.Frame();
    EXPECT_GT(Glow(), 0.5f);
    m.Frames(10);
    EXPECT_EQ(Glow(), 0.0f) << "a flash is short";
    nlohmann::json after = FieldsOf(*zombie->GetComponent<Zombie>());
    // The test changed health itself, so the old value is put back before comparing. Any other
    // field that differs would then fail the test.
    after["health"] = before["health"];
    EXPECT_EQ(after, before) << "the zombie's own fields are the rules' alone";
}

TEST_F(ZombieFeedbackTest, AKillLeavesAPuffAndItsPayFloatingUp) {
    // The position is copied now because the zombie's node is destroyed once it is removed, and
    // its handle must not be followed afterwards.
    const glm::vec3 at = zombie->position();
    m.walkers->RemoveZombie(zombie);
    m.Frame();
    NodeHandle burst = m.scene.Find("ZombieBloodBurst");
    ASSERT_TRUE(burst);
    NodeHandle puff = burst->FindChild("DeathPuff");
    ASSERT_TRUE(puff);
    // This reference points into the burst's own child, so it may be used only until the long run
    // of frames below, which ends with the burst gone.
    const ParticleEmitter& dust = *puff->GetComponent<ParticleEmitter>();
    EXPECT_TRUE(dust.cosmetic) << "the dust draws none of the match's numbers";
    EXPECT_GT(dust.particleCount(), 0);

    NodeHandle label = m.scene.Find("FloatingLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parent(), m.scene.Find("KillPays")) << "under the overlay's panels";
    EXPECT_EQ(label->GetComponent<UiText>()->text, "+5");
    // With the feet at height 30, the label's point must lie above 31.8.
    EXPECT_GT(label->GetComponent<FloatingLabel>()->worldPoint.y, at.y + 1.8f) << "over its head";
    // The handles are kept across these frames on purpose: a handle tests false once its node is
    // gone, which is how the cleanup is seen.
    m.Frames(90);
    EXPECT_FALSE(label);
    EXPECT_FALSE(burst) << "the effects end and remove themselves";
}

TEST_F(ZombieFeedbackTest, TurretsSoundTheirShotsAndZombiesTheirEnd) {
    auto owned = std::make_unique<SilentAudioBackend>();
    // The reference is taken before the pointer is moved away. The audio system owns the backend
    // from then on, and the test only reads its voice count.
    SilentAudioBackend& sound = *owned;
    m.scene.Get<AudioSystem>().SetBackend(std::move(owned));
    NodeHandle turret =
        m.scene.Instantiate(MakeTurretTemplate(TurretKind::Cannon), glm::vec3(0.0f, 40.0f, -15.0f),
                            kIdentity, NodeHandle());
    m.Frame();
    // The count is compared with this baseline rather than with zero, so voices that began earlier
    // don't matter.
    const int before = sound.voiceCount();
    Turret& t = *turret->GetComponent<Turret>();
    // The turret was not handed over with AddTurret, so the test sets the shot clock by hand. A
    // clock standing at 2 must stay silent, and its fall to 0 below must start exactly one voice.
    t.timeSinceLastShot = 2.0f;
    m.Frame();
    EXPECT_EQ(sound.voiceCount(), before) << "no shot, no sound";
    t.timeSinceLastShot = 0.0f;  // as a shot leaves it
    m.Frame();
    EXPECT_EQ(sound.voiceCount(), before + 1) << "the shot's own voice";

    m.walkers->RemoveZombie(zombie);
    m.Frame();
    // The groan is played by the burst, not by the zombie, whose own node is already gone and
    // could not carry a sound to its end.
    const AudioSource& groan = *m.scene.Find("ZombieBloodBurst")->GetComponent<AudioSource>();
    EXPECT_TRUE(groan.isPlaying());
    EXPECT_TRUE(groan.placedOnScreen);
}

TEST(ZombieSelectionTest, TheSelectedPlacementIsRingedInTheColourOfWhatItOffers) {
    Scene scene;
    // The whole scene is built here instead of using the fixture, because the fixture's match has
    // no placements to select.
    BuildZombiesScene(scene);
    scene.Frame(kDt);
    GameController& match = *scene.Find("ZombieDefence")->GetComponent<GameController>();
    Node& marker = *scene.Find("SelectionMarker");
    // The same marker and ring are watched throughout. Selecting and clearing switch its
    // visibility, so the reference stays good across the frames.
    const Renderable& ring = *marker.GetComponent<Renderable>();
    EXPECT_FALSE(ring.visible) << "nothing selected";

    Node& placements = *match.tower->FindChild("Placements");
    NodeHandle pad;
    for (int i = 0; i < placements.childCount() && !pad; ++i) {
        // Placements also holds children of other kinds, so the name decides, and the search stops
        // at the first match.
        if (placements.child(i)->name == "TurretPlacement") pad = placements.child(i);
    }
    ASSERT_TRUE(pad);
    match.Select(pad);
    scene.Frame(kDt);
    EXPECT_TRUE(ring.visible);
    EXPECT_LT(glm::distance(marker.position(), pad->position()), 1e-4f);
    EXPECT_LT(Angle(marker.forward(), pad->forward()), 0.01f) << "in the wall's plane";
    // The colour is copied, since the ring's material changes when the pad is selected again.
    const glm::vec4 build = ring.material.color;

    match.SpawnMachineGun();  // 150 credits at the start: it stands, and the selection clears
    scene.Frame(kDt);
    EXPECT_FALSE(ring.visible);
    match.Select(pad);  // now it holds a turret: the upgrade panel's
    scene.Frame(kDt);
    EXPECT_TRUE(ring.visible);
    // It is the same pad and the same ring as before, so the new colour can come only from the
    // turret now standing there.
    EXPECT_NE(ring.material.color, build);
}

}  // namespace
}  // namespace hk::zombies

namespace hk::zombies {
namespace {

/// The lowest turret placements of a real scene, in the order they climb.
std::vector<NodeHandle> TurretPlacements(GameController& match) {
    Node& placements = *match.tower->FindChild("Placements");
    std::vector<NodeHandle> out;
    for (int i = 0; i < placements.childCount(); ++i) {
        // Child order is kept, so index 0 is the lowest turret placement.
        if (placements.child(i)->name == "TurretPlacement") out.push_back(placements.child(i));
    }
    return out;
}

TEST(ZombieRangeTest, TheOutlineBoundsTheStretchOfRampBelowWithinTheTurretsReach) {
    Scene scene;
    BuildZombiesScene(scene);
    scene.Frame(kDt);
    GameController& match = *scene.Find("ZombieDefence")->GetComponent<GameController>();
    const std::vector<NodeHandle> pads = TurretPlacements(match);
    // The loop below steps by 11 and so checks nine pads, 0 to 88. The odd step alternates between
    // even and odd indices.
    ASSERT_EQ(pads.size(), 90u);
    // Every placement's: the spirals climb together, so each sees the same stretch below it.
    for (size_t p = 0; p < pads.size(); p += 11) {
        SCOPED_TRACE(pads[p]->position().y);
        // Outline wants the turret's root, not the pad. No turret is built here, so its place is
        // worked out by stepping back from the pad against its forward direction.
        const glm::vec3 root = pads[p]->position() - kTurretStandOff * pads[p]->forward();
        const std::vector<glm::vec3> loop = RangeMarker::Outline(root);
        // Without a least size, an empty or tiny outline would slip through the checks made on
        // each point.
        ASSERT_GE(loop.size(), 40u);
        float nearest = 1e9f, farthest = 0.0f;
        for (const glm::vec3& q : loop) {
            // On the ramp, between its wall and its rim, below the turret.
            const float radius = glm::length(glm::vec2(q.x, q.z));
            EXPECT_GE(radius, tuning::kTowerRadius - 1e-3f);
            EXPECT_LE(radius, tuning::kRampOuterRadius + 1e-3f);
            const float below = root.y - q.y;
            EXPECT_GT(below, 0.0f);
            EXPECT_LT(below, 7.2f) << "the turn just below, not one further down";
            // Each point's zombie is at the edge of the reach, or inside it along the rim and
            // the wall.
            const float reach =
                glm::distance(q + glm::vec3(0.0f, kZombieAimLift - 0.06f, 0.0f), root);
            // Reach is measured to the aim point of a zombie standing there, not to the outline
            // point, which is why q is shifted upwards first.
            EXPECT_LE(reach, kTurretRange + 1e-2f);
            nearest = std::min(nearest, reach);
            farthest = std::max(farthest, reach);
        }
        EXPECT_NEAR(farthest, kTurretRange, 0.02f) << "its ends are where the reach ends";
        // Together the two bounds rule out a plain arc at the limit: with a range of 10, some
        // point must touch 10 while another comes nearer than 9.
        EXPECT_LT(nearest, kTurretRange - 1.0f);
    }
    // Out of any ramp's reach (high above the top end): nothing to outline.
    EXPECT_TRUE(RangeMarker::Outline(glm::vec3(0.0f, 80.0f, -15.0f)).empty());
}

TEST(ZombieRangeTest, ItShowsForTheSelectionAndGoesWithIt) {
    Scene scene;
    BuildZombiesScene(scene);
    scene.Frame(kDt);
    GameController& match = *scene.Find("ZombieDefence")->GetComponent<GameController>();
    const RangeMarker& marker = *scene.Find("RangeMarker")->GetComponent<RangeMarker>();
    EXPECT_EQ(marker.shown(), 0) << "nothing selected";
    const NodeHandle pad = TurretPlacements(match)[0];
    match.Select(pad);
    scene.Frame(kDt);
    EXPECT_GT(marker.shown(), 0);
    match.SpawnMachineGun();
    scene.Frame(kDt);
    EXPECT_EQ(marker.shown(), 0) << "the build clears the selection";
    match.Select(pad);  // its turret, for an upgrade
    scene.Frame(kDt);
    // A placement starts with one child of its own, so the turret built on it is child 1. Its real
    // root is used here instead of a computed one.
    const glm::vec3 root = pad->child(1)->position();
    // The marker shows one piece for each outline point, so the counts must agree exactly.
    EXPECT_EQ(marker.shown(), static_cast<int>(RangeMarker::Outline(root).size()));
    match.Select({});
    scene.Frame(kDt);
    EXPECT_EQ(marker.shown(), 0);
}

}  // namespace
}  // namespace hk::zombies
