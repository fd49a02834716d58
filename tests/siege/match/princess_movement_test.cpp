// The princess: her walk about the tower top, her blood while a spider stands on her, and her
// reset for a new match.

#include "siege/match/princess_movement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "fields_of.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "test_steps.h"

namespace hk::siege {
namespace {

class PrincessMovementTest : public ::testing::Test {
protected:
    PrincessMovementTest() {
        blood = MakeTemplate("Blood", [this](Node&) { bloodTimes.push_back(scene.clock().time); });
        princess = scene.CreateNode("Princess");
        princess->SetLocalPosition(glm::vec3(0.0f, 27.5f, 0.0f));
        movement = princess->AddComponent<PrincessMovement>();
        movement->bloodTemplate = blood;
        scene.Frame(kFrame);  // set-up: her heading is drawn
    }
    glm::vec3 Direction() {
        const auto d = FieldsOf(*movement)["direction"];
        return {d[0].get<float>(), d[1].get<float>(), d[2].get<float>()};
    }
    bool IsDead() { return FieldsOf(*movement)["isDead"].get<bool>(); }

    Scene scene{7};
    TemplateRef blood;
    std::vector<float> bloodTimes;  // game time of every blood effect
    NodeHandle princess;
    PrincessMovement* movement = nullptr;
};

TEST_F(PrincessMovementTest, SetUpFacesAHorizontalHeading) {
    const glm::vec3 d = Direction();
    EXPECT_FLOAT_EQ(d.y, 0.0f);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
    // She faced it at set-up and has walked one frame since, turning at most 3 degrees.
    EXPECT_LE(Angle(princess->forward(), d), 180.0f * kFrame + 0.01f);
}

TEST_F(PrincessMovementTest, WalksLevelAtHerSpeedAndTurnsAtMostHalfATurnPerSecond) {
    struct Case {
        float speed;
        glm::vec3 start;
    };
    // Far from home the pull is strong, so the heading has to turn as fast as it may.
    for (const Case& c : {Case{1.0f, {0.0f, 27.5f, 0.0f}}, Case{3.0f, {4.0f, 27.5f, -3.0f}},
                          Case{3.0f, {-5.0f, 27.5f, 5.0f}}}) {
        SCOPED_TRACE(c.speed);
        movement->speed = c.speed;
        princess->SetPosition(c.start);
        for (int frame = 0; frame < 120; ++frame) {
            const glm::vec3 before = princess->position();
            const glm::vec3 heading = princess->forward();
            scene.Frame(kFrame);
            EXPECT_NEAR(glm::distance(princess->position(), before), c.speed * kFrame, 1e-4f);
            EXPECT_NEAR(princess->position().y, 27.5f, 1e-4f);
            EXPECT_LE(Angle(heading, princess->forward()), 180.0f * kFrame + 0.01f);
        }
    }
}

TEST_F(PrincessMovementTest, FarFromHomeSheTurnsAFullHalfTurnPerSecond) {
    // 30 out behind her home point the pull dwarfs the wobble; she faces square to it.
    const glm::vec3 d = Direction();
    for (float dt : {1.0f / 60.0f, 0.1f}) {
        SCOPED_TRACE(dt);
        princess->SetPosition(-30.0f * d + glm::vec3(0.0f, 27.5f, 0.0f));
        princess->SetRotation(LookRotation(glm::cross(kWorldUp, d), kWorldUp));
        const glm::vec3 heading = princess->forward();
        scene.Frame(dt);
        EXPECT_NEAR(Angle(heading, princess->forward()), 180.0f * dt, 0.01f);
        EXPECT_GT(glm::dot(princess->forward(), d), glm::dot(heading, d));  // towards home
    }
}

TEST_F(PrincessMovementTest, OnTheAxisSheSteersAlongHerDirection) {
    princess->SetPosition(glm::vec3(0.0f, 27.5f, 0.0f));
    princess->SetRotation(LookRotation(Direction(), kWorldUp));
    scene.Frame(kFrame);
    // Only the wobble, a tenth of the pull, can bend the heading off her direction.
    EXPECT_LT(Angle(princess->forward(), Direction()), 5.8f);
}

TEST_F(PrincessMovementTest, KeepsCirclingNearHerHomePoint) {
    const glm::vec3 home = 3.0f * Direction() + glm::vec3(0.0f, 27.5f, 0.0f);
    float farthest = 0.0f;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        scene.Frame(kFrame);
        farthest = std::max(farthest, glm::distance(princess->position(), home));
    }
    // She starts on the axis, 3 from home; the pull grows with the distance, so she never strays.
    EXPECT_LT(farthest, 3.5f);
}

TEST_F(PrincessMovementTest, DeathStopsHerAndBleedsAtMostEveryQuarterSecond) {
    const glm::vec3 where = princess->position();
    for (int frame = 0; frame < 90; ++frame) {
        movement->Death();
        scene.Frame(kFrame);
    }
    EXPECT_TRUE(IsDead());
    EXPECT_EQ(princess->position(), where);
    // 1.5 s of calls: blood at once, then after each 0.25 s block.
    ASSERT_EQ(bloodTimes.size(), 6u);
    for (size_t i = 1; i < bloodTimes.size(); ++i) {
        const float gap = bloodTimes[i] - bloodTimes[i - 1];
        EXPECT_GE(gap, 0.25f - 1e-4f);
        EXPECT_LT(gap, 0.25f + 2.0f * kFrame);
    }
}

TEST_F(PrincessMovementTest, WithoutABloodEffectDeathStillStopsHer) {
    movement->bloodTemplate = nullptr;
    const glm::vec3 where = princess->position();
    movement->Death();
    scene.Frame(kFrame);
    EXPECT_TRUE(IsDead());
    EXPECT_EQ(princess->position(), where);
    EXPECT_FALSE(FieldsOf(*movement)["canSpawnBlood"].get<bool>());  // the block runs all the same
}

TEST_F(PrincessMovementTest, BloodAppearsAboveHerWithHerRotation) {
    NodeHandle created;
    movement->bloodTemplate =
        MakeTemplate("Blood", [&created](Node& root) { created = root.handle(); });
    movement->Death();
    ASSERT_TRUE(created);
    EXPECT_LT(glm::distance(created->position(), princess->position() + kWorldUp), 1e-5f);
    EXPECT_EQ(created->parent(), nullptr);
    EXPECT_LT(AngleBetween(created->rotation(), princess->rotation()), 0.01f);
}

TEST_F(PrincessMovementTest, ResetWalksOnFromWhereSheStoppedWithHerOldDirection) {
    const glm::vec3 direction = Direction();
    movement->Death();
    scene.Frame(kFrame);
    const glm::vec3 where = princess->position();
    movement->Reset();
    EXPECT_FALSE(IsDead());
    scene.Frame(kFrame);
    EXPECT_EQ(Direction(), direction);
    EXPECT_NEAR(glm::distance(princess->position(), where), movement->speed * kFrame, 1e-4f);
}

TEST_F(PrincessMovementTest, ResetAllowsBloodAtOnceEvenWhileTheBlockWasPending) {
    movement->Death();
    princess->SetActive(false);  // hidden at the game over: the block's routine stops with her
    scene.Frame(kFrame);
    princess->SetActive(true);
    movement->Reset();
    movement->Death();
    EXPECT_EQ(bloodTimes.size(), 2u);
}

}  // namespace
}  // namespace hk::siege
