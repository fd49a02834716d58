// What the player sees of hits and kills: a hurt zombie flashes, a killed one leaves a puff of
// dust and its pay floating up on the overlay; none of it touches the rules' own fields.

#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "platform/physics/particle_emitter.h"
#include "platform/render/hit_flash.h"
#include "platform/render/renderable.h"
#include "platform/ui/floating_label.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/turrets/turret.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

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
        return zombie->FindChild("Model")->GetComponent<Renderable>()->material.emission.a;
    }
    ZombieMatch m;
    NodeHandle zombie;
};

TEST_F(ZombieFeedbackTest, AHurtZombieFlashesAndAWholeOneDoesNot) {
    m.Frames(3);
    EXPECT_EQ(Glow(), 0.0f);
    const nlohmann::json before = FieldsOf(*zombie->GetComponent<Zombie>());
    zombie->GetComponent<Zombie>()->health -= 2.0f;  // a turret's hit
    m.Frame();
    EXPECT_GT(Glow(), 0.5f);
    m.Frames(10);
    EXPECT_EQ(Glow(), 0.0f) << "a flash is short";
    nlohmann::json after = FieldsOf(*zombie->GetComponent<Zombie>());
    after["health"] = before["health"];
    EXPECT_EQ(after, before) << "the zombie's own fields are the rules' alone";
}

TEST_F(ZombieFeedbackTest, AKillLeavesAPuffAndItsPayFloatingUp) {
    const glm::vec3 at = zombie->position();
    m.walkers->RemoveZombie(zombie);
    m.Frame();
    NodeHandle burst = m.scene.Find("ZombieBloodBurst");
    ASSERT_TRUE(burst);
    NodeHandle puff = burst->FindChild("DeathPuff");
    ASSERT_TRUE(puff);
    const ParticleEmitter& dust = *puff->GetComponent<ParticleEmitter>();
    EXPECT_TRUE(dust.cosmetic) << "the dust draws none of the match's numbers";
    EXPECT_GT(dust.particleCount(), 0);

    NodeHandle label = m.scene.Find("FloatingLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->parent(), m.scene.Find("KillPays")) << "under the overlay's panels";
    EXPECT_EQ(label->GetComponent<UiText>()->text, "+5");
    EXPECT_GT(label->GetComponent<FloatingLabel>()->worldPoint.y, at.y + 1.8f) << "over its head";
    m.Frames(90);
    EXPECT_FALSE(label);
    EXPECT_FALSE(burst) << "the effects end and remove themselves";
}

TEST_F(ZombieFeedbackTest, TurretsSoundTheirShotsAndZombiesTheirEnd) {
    auto owned = std::make_unique<SilentAudioBackend>();
    SilentAudioBackend& sound = *owned;
    m.scene.Get<AudioSystem>().SetBackend(std::move(owned));
    NodeHandle turret =
        m.scene.Instantiate(MakeTurretTemplate(TurretKind::Cannon), glm::vec3(0.0f, 40.0f, -15.0f),
                            kIdentity, NodeHandle());
    m.Frame();
    const int before = sound.voiceCount();
    Turret& t = *turret->GetComponent<Turret>();
    t.timeSinceLastShot = 2.0f;
    m.Frame();
    EXPECT_EQ(sound.voiceCount(), before) << "no shot, no sound";
    t.timeSinceLastShot = 0.0f;  // as a shot leaves it
    m.Frame();
    EXPECT_EQ(sound.voiceCount(), before + 1) << "the shot's own voice";

    m.walkers->RemoveZombie(zombie);
    m.Frame();
    const AudioSource& groan = *m.scene.Find("ZombieBloodBurst")->GetComponent<AudioSource>();
    EXPECT_TRUE(groan.isPlaying());
    EXPECT_TRUE(groan.placedOnScreen);
}

TEST(ZombieSelectionTest, TheSelectedPlacementIsRingedInTheColourOfWhatItOffers) {
    Scene scene;
    BuildZombiesScene(scene);
    scene.Frame(kDt);
    GameController& match = *scene.Find("ZombieDefence")->GetComponent<GameController>();
    Node& marker = *scene.Find("SelectionMarker");
    const Renderable& ring = *marker.GetComponent<Renderable>();
    EXPECT_FALSE(ring.visible) << "nothing selected";

    Node& placements = *match.tower->FindChild("Placements");
    NodeHandle pad;
    for (int i = 0; i < placements.childCount() && !pad; ++i) {
        if (placements.child(i)->name == "TurretPlacement") pad = placements.child(i);
    }
    ASSERT_TRUE(pad);
    match.Select(pad);
    scene.Frame(kDt);
    EXPECT_TRUE(ring.visible);
    EXPECT_LT(glm::distance(marker.position(), pad->position()), 1e-4f);
    EXPECT_LT(Angle(marker.forward(), pad->forward()), 0.01f) << "in the wall's plane";
    const glm::vec4 build = ring.material.color;

    match.SpawnMachineGun();  // 150 credits at the start: it stands, and the selection clears
    scene.Frame(kDt);
    EXPECT_FALSE(ring.visible);
    match.Select(pad);  // now it holds a turret: the upgrade panel's
    scene.Frame(kDt);
    EXPECT_TRUE(ring.visible);
    EXPECT_NE(ring.material.color, build);
}

}  // namespace
}  // namespace hk::zombies
