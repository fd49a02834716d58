// The zombie defence's models: all there and sound, the tower drawn first, the zombie a person.

#include "zombies/art/zombie_art.h"

#include <gtest/gtest.h>

#include "platform/render/model.h"
#include "platform/render/model_checks.h"

namespace hk::zombies {
namespace {

// Both tests call UseZombieArt before they look a model up by name, so either can run alone. The
// first puts twelve names through ExpectValidModel, and the second reads a few drawing and rig
// settings straight off the models.
TEST(ZombieArtTest, EveryModelIsThereWithValidParts) {
    UseZombieArt();
    for (const char* name :
         {"zombie_tower", "ramp", "placement", "door", "zombie", "turret_base",
          "turret_head_machinegun", "turret_barrel_machinegun", "turret_head_cannon",
          "turret_barrel_cannon", "turret_head_railgun", "turret_barrel_railgun"}) {
        ExpectValidModel(name);
    }
}

TEST(ZombieArtTest, TheTowerAndRampShadowTheirShapeAndTheZombieIsAPerson) {
    UseZombieArt();
    EXPECT_EQ(FindModel("zombie_tower")->drawOrder, 0);
    EXPECT_TRUE(FindModel("zombie_tower")->sceneryShadow);
    EXPECT_TRUE(FindModel("ramp")->sceneryShadow);
    // The turret base is the counterexample: the setting belongs to each model, so one switched on
    // for all of them fails here.
    EXPECT_FALSE(FindModel("turret_base")->sceneryShadow);
    const Model& zombie = *FindModel("zombie");
    EXPECT_EQ(zombie.rig, Rig::Humanoid);
    EXPECT_GT(zombie.detailRadius, 0.0f);
}

}  // namespace
}  // namespace hk::zombies
