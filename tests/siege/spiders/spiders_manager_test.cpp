// The spiders manager's pass over a real match: the climb along the waypoints, the snap onto the
// princess, the end of the match, the sphere's radius, the cool-down and the clean-up.

#include "siege/spiders/spiders_manager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fields_of.h"
#include "platform/core/math.h"
#include "platform/core/routine_scheduler.h"
#include "siege/match/tower_side.h"
#include "siege/spiders/siege_match_fixture.h"
#include "test_steps.h"

namespace hk::siege {
namespace {

bool PrincessIsDead(SiegeMatch& match) {
    return FieldsOf(*match.princess->GetComponent<PrincessMovement>())["isDead"].get<bool>();
}

// ---- Moving along the waypoints ----

// A path up a wall and across: W0 (0,0,10), W1 (0,10,10), W2 (0,10,0.2... see each case), and
// the princess's point last. One frame of 0.02 s at speed 50 is a step of 1.
struct MoveCase {
    const char* name;
    glm::vec3 start;
    std::vector<glm::vec3> waypoints;  // the princess's is appended
    int index;
    float speed;
    glm::vec3 end;
    int indexAfter;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class SpiderMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SpiderMove, OneFrame) {
    const MoveCase& c = GetParam();
    SiegeMatch match;
    std::vector<glm::vec3> path = c.waypoints;
    path.push_back(match.princessPosition());
    Spider* spider = match.AddSpider(c.start, path, c.index);
    spider->speed = c.speed;
    match.scene.Frame(kStepFrame);
    ExpectNear(spider->node().position(), c.end);
    EXPECT_EQ(spider->targetWayPointIndex, c.indexAfter);
    EXPECT_FALSE(spider->hasReachedPrincess);
}

const std::vector<glm::vec3> kWall = {{0, 0, 10}, {0, 10, 10}, {0, 10, 5}};

INSTANTIATE_TEST_SUITE_P(
    Rules, SpiderMove,
    ::testing::Values(
        // b: the whole step fits before the waypoint.
        MoveCase{"StepsTowardsTheWaypoint", {0, -5, 10}, kWall, 0, 50.0f, {0, -4, 10}, 0},
        MoveCase{"StepOfExactlyTheRestLandsOnIt", {0, -1, 10}, kWall, 0, 50.0f, {0, 0, 10}, 0},
        MoveCase{"SpeedZeroStaysPut", {0, -1, 10}, kWall, 0, 0.0f, {0, -1, 10}, 0},
        // c: the leftover goes on along the next segment.
        MoveCase{
            "LeftoverCarriesOntoTheNextSegment", {0, -0.5f, 10}, kWall, 0, 50.0f, {0, 0.5f, 10}, 1},
        MoveCase{"LeftoverTurnsTheCorner", {0, 9.75f, 10}, kWall, 1, 50.0f, {0, 10, 9.25f}, 2},
        // A leftover longer than the next segment overshoots its waypoint.
        MoveCase{"LeftoverOvershootsAShortSegment",
                 {0, -0.5f, 10},
                 {{0, 0, 10}, {0, 0.2f, 10}, {0, 5, 10}},
                 0,
                 50.0f,
                 {0, 0.5f, 10},
                 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpiderMove, OvershotWaypointIsWalkedBackTo) {
    SiegeMatch match;
    Spider* spider = match.AddSpider(
        {0, -0.5f, 10}, {{0, 0, 10}, {0, 0.2f, 10}, {0, 5, 10}, match.princessPosition()});
    spider->speed = 50.0f;
    match.scene.Frame(kStepFrame);  // overshoots W1 by 0.3
    spider->speed = 5.0f;           // a step of 0.1: back towards W1
    match.scene.Frame(kStepFrame);
    ExpectNear(spider->node().position(), {0, 0.4f, 10});
    EXPECT_EQ(spider->targetWayPointIndex, 1);
}

TEST(SpiderMove, ClimbsAPathToTheEndWithTheStepsItsSpeedAllows) {
    SiegeMatch match;
    Spider* spider =
        match.AddSpider({0, -10, 10}, {{0, 0, 10}, {0, 10, 10}, match.princessPosition()});
    spider->speed = 5.0f;  // 0.1 per frame; 10 + 10 + the way to the princess
    const float toPrincess = glm::length(match.princessPosition() - glm::vec3(0, 10, 10));
    const int frames = static_cast<int>((20.0f + toPrincess - 0.5f) / 0.1f) + 2;
    for (int i = 0; i < frames && !spider->hasReachedPrincess; ++i) match.scene.Frame(kStepFrame);
    EXPECT_TRUE(spider->hasReachedPrincess);
    ExpectNear(spider->node().position(), match.princessPosition());
}

// ---- Reaching the princess ----

struct SpiderReachCase {
    const char* name;
    float distance;  // from the princess, straight below her
    float speed;     // step = speed * 0.02
    bool reached;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const SpiderReachCase& c, std::ostream* os) {
    *os << c.name;
}

class SpiderReach : public ::testing::TestWithParam<SpiderReachCase> {};

TEST_P(SpiderReach, SnapsOntoHerWithinHalfAUnitOrOneStep) {
    const SpiderReachCase& c = GetParam();
    SiegeMatch match;
    const glm::vec3 p = match.princessPosition();
    Spider* spider = match.AddSpider(p - glm::vec3(0, c.distance, 0), {{0, -50, 10}, p}, 1);
    spider->speed = c.speed;
    match.scene.Frame(kStepFrame);
    EXPECT_EQ(spider->hasReachedPrincess, c.reached);
    EXPECT_EQ(PrincessIsDead(match), c.reached);
    if (c.reached) {
        ExpectNear(spider->node().position(), p);
    } else {
        ExpectNear(spider->node().position(),
                   p - glm::vec3(0, c.distance - c.speed * kStepFrame, 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SpiderReach,
    ::testing::Values(SpiderReachCase{"WithinHalfAUnitEvenWithAShortStep", 0.4f, 5.0f, true},  // a
                      SpiderReachCase{"WithinOneStep", 0.6f, 50.0f, true},                     // d
                      SpiderReachCase{"FartherThanBothWalksOn", 0.6f, 5.0f, false},            // b
                      SpiderReachCase{"StandingStillWithinHalfAUnit", 0.3f, 0.0f, true}),      // a
    [](const auto& param) { return std::string(param.param.name); });

TEST(SpiderReach, FirstSpiderEndsTheMatchAfterFiveSeconds) {
    SiegeMatch match;
    const glm::vec3 p = match.princessPosition();
    Spider* spider = match.AddSpider(p - glm::vec3(0, 0.2f, 0), {{0, -50, 10}, p}, 1, 3);
    AudioSource* scream = match.princess->GetComponent<AudioSource>();
    match.scene.Frame(kStepFrame);
    EXPECT_TRUE(spider->hasReachedPrincess);
    EXPECT_TRUE(scream->isPlaying());
    EXPECT_GE(scream->pitch(), 0.9f);
    EXPECT_LE(scream->pitch(), 1.1f);
    EXPECT_NE(FieldsOf(*match.manager)["cr"].get<uint64_t>(), 0u);

    match.Run(4.9f);
    EXPECT_EQ(match.controller->currentGameState, GameState::Playing);
    match.Run(0.2f);
    EXPECT_EQ(match.controller->currentGameState, GameState::Over);
}

TEST(SpiderReach, TwoInOneFrameBothKillOnlyTheFirstStartsTheEnd) {
    SiegeMatch match;
    const glm::vec3 p = match.princessPosition();
    Spider* first = match.MakeSpider(p - glm::vec3(0, 0.2f, 0), {{0, -50, 10}, p}, 1, 2);
    Spider* second = match.MakeSpider(p - glm::vec3(0, 0.3f, 0), {{0, -50, 10}, p}, 1, 4);
    match.Hand(first);
    match.Hand(second);
    const size_t routinesBefore = match.scene.routines().liveCount();
    const float pitchBefore = match.princess->GetComponent<AudioSource>()->pitch();
    match.scene.Frame(kStepFrame);
    EXPECT_TRUE(first->hasReachedPrincess);
    EXPECT_TRUE(second->hasReachedPrincess);
    // One end sequence (the delayed game over and the camera's climb it starts) and the
    // princess's one blood pause: a second end sequence would make five.
    EXPECT_EQ(match.scene.routines().liveCount(), routinesBefore + 3);
    EXPECT_NE(match.princess->GetComponent<AudioSource>()->pitch(), pitchBefore);

    // Later frames on her call Death again but start nothing new.
    const uint64_t cr = FieldsOf(*match.manager)["cr"].get<uint64_t>();
    match.scene.Frame(kStepFrame);
    EXPECT_EQ(FieldsOf(*match.manager)["cr"].get<uint64_t>(), cr);
    EXPECT_EQ(match.scene.routines().liveCount(), routinesBefore + 3);
}

TEST(SpiderReach, KillingTheSpiderOnHerDoesNotStopTheEnd) {
    SiegeMatch match;
    const glm::vec3 p = match.princessPosition();
    Spider* spider = match.AddSpider(p, {{0, -50, 10}, p}, 1);
    match.scene.Frame(kStepFrame);
    ASSERT_TRUE(spider->hasReachedPrincess);
    spider->KilledBySpear();
    match.Run(5.1f);
    EXPECT_EQ(match.controller->currentGameState, GameState::Over);
}

TEST(SpiderReach, ResetStopsThePendingEnd) {
    SiegeMatch match;
    const glm::vec3 p = match.princessPosition();
    match.AddSpider(p, {{0, -50, 10}, p}, 1);
    match.scene.Frame(kStepFrame);
    match.manager->Reset();
    EXPECT_TRUE(match.manager->spiders.empty());
    EXPECT_EQ(FieldsOf(*match.manager)["cr"].get<uint64_t>(), 0u);
    match.Run(5.1f);
    EXPECT_EQ(match.controller->currentGameState, GameState::Playing);
}

// ---- Steering ----

TEST(SpiderSteer, TurnsAtMostHalfATurnPerSecondAndEndsBellyToTheWall) {
    SiegeMatch match;
    // Side 1's face looks along +z; its spider climbs from the foot of the face.
    const glm::vec3 d = SideDirection(1);
    Spider* spider = match.AddSpider(8.0f * d - 40.0f * kWorldUp,
                                     {8.0f * d + 24.5f * kWorldUp, match.princessPosition()}, 0, 1);
    spider->speed = 1.0f;
    for (int i = 0; i < 100; ++i) {
        const glm::quat before = spider->node().rotation();
        match.scene.Frame(kStepFrame);
        ASSERT_LE(AngleBetween(before, spider->node().rotation()), 180.0f * kStepFrame + 0.01f);
    }
    ExpectNear(spider->node().forward(), kWorldUp);
    ExpectNear(spider->node().up(), d);
}

TEST(SpiderSteer, OnThePrincessItLosesItsRollAndKeepsItsHeading) {
    SiegeMatch match;
    const glm::vec3 p = match.princessPosition();
    Spider* spider = match.AddSpider(p, {{0, -50, 10}, p}, 1);
    match.scene.Frame(kStepFrame);
    ASSERT_TRUE(spider->hasReachedPrincess);
    const glm::vec3 heading = Normalized(glm::vec3(1, 1, 0));
    spider->node().SetRotation(LookRotation(heading, glm::vec3(0, 0, 1)));  // rolled on its side
    match.Run(2.0f);
    ExpectNear(spider->node().forward(), heading);
    EXPECT_NEAR(spider->node().right().y, 0.0f, 1e-3f);
    EXPECT_GT(spider->node().up().y, 0.0f);
}

TEST(SpiderSteer, OnItsWaypointExactlyItKeepsItsTurnUntilItHasAWayToFace) {
    SiegeMatch match;
    // Standing still on W0 of the face of side 1, facing up it, belly to the wall.
    const glm::vec3 d = SideDirection(1);
    const glm::vec3 w0 = 8.0f * d;
    Spider* spider = match.AddSpider(w0, {w0, w0 + 24.5f * kWorldUp, match.princessPosition()});
    spider->speed = 0.0f;
    const glm::quat climbing = LookRotation(kWorldUp, d);
    spider->node().SetRotation(climbing);
    match.scene.Frame(kStepFrame);
    EXPECT_LT(AngleBetween(spider->node().rotation(), climbing), 0.01f);
}

// The manager passes over a turn that would come out as last frame's; a turn written from
// elsewhere (far off or within a step of where it was), a turned face or a new up hint between
// frames must still be steered from. The spider stands on its face's origin, so that turning the
// face leaves it where it is.
TEST(SpiderSteer, WhatChangedBetweenFramesIsSteeredFrom) {
    struct Case {
        const char* name;
        void (*change)(Spider&);
    };
    const Case cases[] = {
        {"nothing", [](Spider&) {}},
        {"its turn written far off",
         [](Spider& s) { s.node().SetRotation(AngleAxis(40.0f, glm::vec3(1, 0, 0))); }},
        {"its turn written within a step",
         [](Spider& s) {
             s.node().SetRotation(AngleAxis(0.5f, glm::vec3(1, 0, 0)) * s.node().rotation());
         }},
        {"its face turned within a step",
         [](Spider& s) { s.node().parent()->SetLocalRotation(AngleAxis(0.5f, kWorldUp)); }},
        {"its up hint changed", [](Spider& s) { s.toOutsideAndUp = glm::vec3(1, 0, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SiegeMatch match;
        const glm::vec3 d = SideDirection(1);
        const glm::vec3 top = 8.0f * d + 24.5f * kWorldUp;
        const glm::vec3 origin = match.spidersContainer->child(1)->position();
        Spider* spider = match.AddSpider(origin, {top, match.princessPosition()}, 0, 1);
        spider->speed = 0.0f;
        match.Run(2.0f);  // turned to face the waypoint, where it stays
        c.change(*spider);
        const Node& n = spider->node();
        const glm::quat facing =
            LookRotation(Normalized(top - n.position()), spider->toOutsideAndUp);
        const glm::quat expected = RotateTowards(n.rotation(), facing, 180.0f * kStepFrame);
        match.scene.Frame(kStepFrame);
        EXPECT_LT(AngleBetween(n.rotation(), expected), 0.01f);
    }
}

// ---- Sphere radius ----

struct RadiusCase {
    float height;
    float radius;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const RadiusCase& c, std::ostream* os) {
    *os << "height " << c.height << " radius " << c.radius;
}

class SpiderRadius : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(SpiderRadius, ShrinksFromSevenOnTheGroundToFiveOnTheFace) {
    SiegeMatch match;
    Spider* spider =
        match.AddSpider({0, GetParam().height, 10}, {{0, 30, 10}, match.princessPosition()});
    spider->speed = 0.0f;
    match.scene.Frame(kStepFrame);
    EXPECT_NEAR(spider->sphereCollider->radius, GetParam().radius, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Heights, SpiderRadius,
                         ::testing::Values(RadiusCase{-60.0f, 7.0f}, RadiusCase{-40.0f, 7.0f},
                                           RadiusCase{-30.0f, 6.5f}, RadiusCase{-20.0f, 6.0f},
                                           RadiusCase{-5.0f, 5.25f}, RadiusCase{0.0f, 5.0f},
                                           RadiusCase{20.0f, 5.0f}));

// ---- Cool-down ----

TEST(SpiderCoolDown, CanAttackAgainAfterTwoSecondsAliveOrDead) {
    for (bool dead : {false, true}) {
        SiegeMatch match;
        Spider* spider = match.AddSpider({0, 0, 10}, {{0, 30, 10}, match.princessPosition()});
        spider->speed = 0.0f;
        if (dead) {
            spider->SpiderDeath();
            spider->rb->isKinematic = true;  // hold it where it is
        }
        spider->canAttack = false;
        spider->timeSinceAttack = 0.0f;
        match.Run(1.75f, 0.25f);
        EXPECT_FALSE(spider->canAttack) << "dead " << dead;
        EXPECT_FLOAT_EQ(spider->timeSinceAttack, 1.75f);
        match.scene.Frame(0.25f);
        EXPECT_TRUE(spider->canAttack) << "dead " << dead;
        EXPECT_FLOAT_EQ(spider->timeSinceAttack, 0.0f);
    }
}

// ---- Skipping, stopping, clearing ----

TEST(SpidersManager, SpiderWithoutBodyOnlyFollowsThePrincess) {
    SiegeMatch match;
    Spider* spider = match.AddSpider({0, -5, 10}, {{0, 0, 10}, {0, 0, 0}});
    spider->rb = nullptr;
    spider->speed = 50.0f;
    spider->canAttack = false;
    match.scene.Frame(kStepFrame);
    ExpectNear(spider->node().position(), {0, -5, 10});
    EXPECT_FLOAT_EQ(spider->timeSinceAttack, 0.0f);
    ExpectNear(spider->waypoints.back(), match.princessPosition());
}

TEST(SpidersManager, NothingHappensWhileTheMatchIsOver) {
    SiegeMatch match;
    Spider* walker = match.MakeSpider({0, -5, 10}, {{0, 0, 10}, {0, 0, 0}});
    walker->speed = 50.0f;
    walker->canAttack = false;
    Spider* fallen = match.MakeSpider({0, -50, 10}, {{0, 0, 10}, {0, 0, 0}});
    fallen->SpiderDeath();
    fallen->rb->isKinematic = true;
    match.controller->currentGameState = GameState::Over;
    match.Hand(walker);
    match.Hand(fallen);
    match.Run(2.0f);
    ExpectNear(walker->node().position(), {0, -5, 10});
    EXPECT_FLOAT_EQ(walker->timeSinceAttack, 0.0f);
    ExpectNear(walker->waypoints.back(), {0, 0, 0});
    EXPECT_TRUE(fallen->nodeHandle());
    EXPECT_TRUE(match.Listed(fallen));
}

TEST(SpidersManager, DeadSpiderBelowTheWorldGoesOneSecondLater) {
    SiegeMatch match;
    Spider* spider = match.AddSpider({0, -46, 10}, {{0, 0, 10}, {0, 0, 0}});
    spider->SpiderDeath();
    spider->rb->isKinematic = true;  // hold it just below the line
    NodeHandle node = spider->nodeHandle();
    match.scene.Frame(kStepFrame);  // the manager sees it below -45
    match.Run(0.9f);
    EXPECT_TRUE(node);
    EXPECT_TRUE(match.Listed(spider));
    match.Run(0.2f);
    EXPECT_FALSE(node);
    match.scene.Frame(kStepFrame);
    EXPECT_FALSE(match.Listed(spider));
}

TEST(SpidersManager, DeadSpiderAboveTheLineStays) {
    SiegeMatch match;
    Spider* spider = match.AddSpider({0, -44, 10}, {{0, 0, 10}, {0, 0, 0}});
    spider->SpiderDeath();
    spider->rb->isKinematic = true;
    match.Run(3.0f);
    EXPECT_TRUE(spider->nodeHandle());
    EXPECT_TRUE(match.Listed(spider));
}

TEST(SpidersManager, DestroyedSpidersLeaveTheListInOrder) {
    SiegeMatch match;
    std::vector<Spider*> mine;
    for (int i = 0; i < 4; ++i) {
        mine.push_back(
            match.MakeSpider({0, -5.0f - static_cast<float>(i), 10}, {{0, 0, 10}, {0, 0, 0}}));
    }
    for (Spider* spider : mine) match.Hand(spider);
    match.scene.Destroy(mine[1]->nodeHandle());
    match.scene.Destroy(mine[2]->nodeHandle());
    match.scene.Frame(kStepFrame);  // destroyed at the frame's end
    match.scene.Frame(kStepFrame);  // dropped by the next pass
    std::vector<Spider*> left;
    for (const Ref<Spider>& s : match.manager->spiders) {
        if (s.get() == mine[0] || s.get() == mine[3]) left.push_back(s.get());
    }
    EXPECT_EQ(left, (std::vector<Spider*>{mine[0], mine[3]}));
    for (const Ref<Spider>& s : match.manager->spiders) EXPECT_TRUE(s);
}

}  // namespace
}  // namespace hk::siege
