// Procedural poses: two-bone reach, each rig's motions, and pose tables that say which motion a
// state plays (the engine reads nothing into a state's name).

#include "platform/render/posing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/model.h"
#include "platform/ui/animator.h"
#include "test_models.h"

namespace hk {
namespace {

// A matrix here holds columns, so its fourth column is where the part's own origin lands in model
// space.
glm::vec3 Origin(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

// Filling the library before the lookup lets a test call this first, whatever order the tests run
// in.
const Model& TestModel(const char* name) {
    UseTestModels();
    const Model* model = FindModel(name);
    EXPECT_NE(model, nullptr) << name;
    return *model;
}

/// The index of the first part with that role.
std::size_t PartWithRole(const Model& model, int role) {
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        if (model.parts[i].role == role) return i;
    }
    // Index 0 lets the caller finish its indexing once the failure is recorded; it relies on the
    // model having at least one part.
    ADD_FAILURE() << "no part with role " << role;
    return 0;
}

// Only motion and the two times are set here. The other inputs, such as the clock and the seed,
// keep their defaults, so two calls with the same arguments describe the same pose.
PoseInput At(Motion motion, float normalizedTime, float stateTime = 0.0f) {
    PoseInput in;
    in.motion = motion;
    in.normalizedTime = normalizedTime;
    in.stateTime = stateTime;
    return in;
}

// The solver returns the middle joint and writes the far end through its last argument. Both bone
// lengths have to hold in every case, even where the target can't be met.
TEST(SolveTwoBoneTest, KeepsBothLengthsAndBendsTowardsThePole) {
    struct Case {
        glm::vec3 root, target, pole;
        float a, b;
    };
    // The first two targets can be met: 1.5 is under 1 + 1, and a distance of 1 lies between 2 -
    // 1.5 and 2 + 1.5. The third is 9 away with only 2 of bone, and the fourth is 0.01 away where
    // the bones can't fold closer than 0.5.
    const Case cases[] = {
        {{0, 0, 0}, {1.5f, 0, 0}, {0, 1, 0}, 1.0f, 1.0f},
        {{1, 2, 3}, {1, 2, 4}, {0, 0, -1}, 2.0f, 1.5f},     // pole along the reach: any side
        {{0, 0, 0}, {9, 0, 0}, {0, 1, 0}, 1.0f, 1.0f},      // out of reach: as far as it goes
        {{0, 0, 0}, {0, 0.01f, 0}, {1, 0, 0}, 1.0f, 0.5f},  // nearer than the lengths allow
    };
    for (const Case& c : cases) {
        glm::vec3 end;
        const glm::vec3 mid = SolveTwoBone(c.root, c.target, c.a, c.b, c.pole, &end);
        EXPECT_NEAR(glm::distance(c.root, mid), c.a, 1e-3f);
        EXPECT_NEAR(glm::distance(mid, end), c.b, 1e-3f);
        // The end can touch the target only if its distance lies between the difference and the
        // sum of the lengths. Outside that range only the lengths are checked.
        if (glm::distance(c.root, c.target) < c.a + c.b &&
            glm::distance(c.root, c.target) > std::abs(c.a - c.b)) {
            EXPECT_NEAR(glm::distance(end, c.target), 0.0f, 1e-3f);
        }
    }
    glm::vec3 end;
    // Two bones of length 1 spanning 1.5 put the knee at x = 0.75 and about 0.66 off the line, on
    // either side. The lengths alone accept both, so the sign of y shows that the pole picks the
    // side.
    const glm::vec3 knee = SolveTwoBone({0, 0, 0}, {1.5f, 0, 0}, 1.0f, 1.0f, {0, 1, 0}, &end);
    EXPECT_GT(knee.y, 0.0f);
}

// ---- Crawler ----

class CrawlerPoseTest : public ::testing::Test {
protected:
    // PoseModel overwrites the shared pose buffer, and Foot and Reach read whatever was posed
    // last, so a test must pose before it measures and save any value it wants to compare later.
    const Model& crawler = TestModel("test_crawler");
    std::vector<glm::mat4> pose;

    /// Where leg i's tibia ends (its foot), in model space.
    glm::vec3 Foot(int leg) const {
        // The leg mesh is a segment from x = 0 to x = 1, so the posed matrix has to carry the
        // bone's length as a scale. Roles run on by leg number: 0 to 3 are on the -x side from
        // front to back, 4 to 7 on the +x side.
        return glm::vec3(pose[PartWithRole(crawler, crawler_joint::kTibia + leg)] *
                         glm::vec4(1, 0, 0, 1));
    }
    // Adds up each foot's horizontal distance from the model's vertical axis. Height is left out,
    // so raising a leg straight up doesn't count as drawing it in.
    float Reach() const {
        float reach = 0.0f;
        for (int leg = 0; leg < 8; ++leg) reach += glm::length(glm::vec2(Foot(leg).x, Foot(leg).z));
        return reach;
    }
};

TEST_F(CrawlerPoseTest, CrawlingFeetStepOnTheWallAndTheCycleRepeats) {
    int planted = 0;
    // Samples one cycle at the phases 0, 0.125 and so on up to 0.875, with eight feet at each.
    for (int k = 0; k < 8; ++k) {
        PoseModel(crawler, At(Motion::Crawl, static_cast<float>(k) / 8.0f), pose);
        for (int leg = 0; leg < 8; ++leg) {
            const glm::vec3 f = Foot(leg);
            EXPECT_GE(f.y, -0.05f) << "feet never sink into the wall";
            if (std::abs(f.y) < 0.05f) ++planted;
        }
    }
    // That makes 64 samples, of which more than 32 must lie within 0.05 of the wall. The count is
    // over the whole cycle, not for each phase.
    EXPECT_GT(planted, 8 * 8 / 2) << "most feet are planted at any time";
    PoseModel(crawler, At(Motion::Crawl, 0.3f), pose);
    // A copy, because the next call writes into the same buffer. The phases 0.3 and 1.3 are one
    // whole cycle apart, so each part must land in the same place, within rounding.
    const std::vector<glm::mat4> a = pose;
    PoseModel(crawler, At(Motion::Crawl, 1.3f), pose);
    for (std::size_t i = 0; i < pose.size(); ++i) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::distance(a[i][c], pose[i][c]), 0.0f, 1e-3f);
    }
}

TEST_F(CrawlerPoseTest, CurlDrawsTheLegsInStrikeRaisesTheFrontOnesBiteLunges) {
    PoseModel(crawler, At(Motion::Crawl, 0.0f), pose);
    // The living reach and the body's resting place are saved now, before later poses replace
    // them.
    const float reachAlive = Reach();
    const glm::vec3 bodyAtRest = Origin(pose[0]);
    // Curl is sampled two seconds into the state, with the normalized time left at 0.
    PoseModel(crawler, At(Motion::Curl, 0.0f, 2.0f), pose);
    EXPECT_LT(Reach(), reachAlive * 0.6f);

    PoseModel(crawler, At(Motion::Strike, 0.45f), pose);
    // Leg 0 has the foremost hip on its side, at z = 1.8, and leg 2 sits further back at z = -0.6.
    // Their resting feet are at height 0, so the limits 2.0 and 0.5 tell a raised leg from a
    // standing one.
    EXPECT_GT(Foot(0).y, 2.0f) << "a front leg is raised to strike";
    EXPECT_LT(Foot(2).y, 0.5f) << "the middle legs hold on";

    PoseModel(crawler, At(Motion::Bite, 0.5f), pose);
    // The body is the model's first part, so pose[0] is its placement, and forward is +z.
    EXPECT_GT(Origin(pose[0]).z, bodyAtRest.z + 1.0f) << "the body lunges forward";
    EXPECT_LT(Foot(0).y, 0.5f) << "a bite keeps every foot down";
}

// ---- Humanoid ----

TEST(HumanPoseTest, TheRightHandsMeshShowsOnlyWhileTheBowIsDrawn) {
    const Model& person = TestModel("test_person");
    std::vector<glm::mat4> pose;
    const std::size_t arrow = PartWithRole(person, human_joint::kHeldRight);
    struct Case {
        Motion motion;
        float t;
        bool shown;
    };
    for (const Case& c :
         {Case{Motion::BowDraw, 0.5f, true}, Case{Motion::BowLowered, 0.5f, false},
          Case{Motion::BowRelease, 0.0f, true}, Case{Motion::BowRelease, 0.5f, false}}) {
        PoseModel(person, At(c.motion, c.t), pose);
        // An ordinary placement has 1 in this corner of the matrix. A 0 there is how the test
        // recognises a part that is not shown.
        EXPECT_EQ(pose[arrow][3][3] != 0.0f, c.shown) << MotionName(c.motion) << " at " << c.t;
    }
}

TEST(HumanPoseTest, ASpearThrustReachesForwardAndComesBack) {
    const Model& person = TestModel("test_person");
    std::vector<glm::mat4> pose;
    const std::size_t spear = PartWithRole(person, human_joint::kHeldRight);
    // Each call poses the model afresh and returns a plain number, so two calls can share one
    // buffer within a comparison.
    auto reach = [&](float t) {
        PoseModel(person, At(Motion::SpearThrust, t), pose);
        return Origin(pose[spear]).z;
    };
    EXPECT_GT(reach(0.55f), reach(0.0f) + 0.2f);
    // The clip has to end close to where it began, so the spear doesn't stay thrust out.
    EXPECT_NEAR(reach(1.0f), reach(0.0f), 0.05f);
}

TEST(HumanPoseTest, EachMotionHoldsTheHandsItsOwnWay) {
    // Where the left hand is, relative to the head, in each motion.
    const Model& person = TestModel("test_person");
    std::vector<glm::mat4> pose;
    const std::size_t head = PartWithRole(person, human_joint::kHead);
    const std::size_t forearm = PartWithRole(person, human_joint::kForearmL);
    // Taking the head's position away leaves how the arm is held, without the body's own rise,
    // fall or lean.
    auto hand = [&](Motion motion, float stateTime = 0.0f) {
        PoseModel(person, At(motion, 0.3f, stateTime), pose);
        // A forearm runs along its -y for its length.
        return glm::vec3(pose[forearm] * glm::vec4(0, -1, 0, 1)) - Origin(pose[head]);
    };
    const glm::vec3 strolling = hand(Motion::Stroll);
    EXPECT_GT(hand(Motion::Flee).y, strolling.y + 0.2f) << "fleeing, the hands go up";
    EXPECT_GT(hand(Motion::Shamble).z, strolling.z + 0.3f) << "shambling, they reach out in front";
    // Here the head's own height matters, not the hand's offset from it, so the pose is read
    // directly, two seconds into the fall.
    PoseModel(person, At(Motion::Fall, 0.0f, 2.0f), pose);
    EXPECT_LT(Origin(pose[head]).y, 0.5f) << "fallen, the head is near the ground";
}

// ---- Gate, spinner, static ----

TEST(GatePoseTest, TheLeafSwingsOpenOverTheClipAndShutWhenClosing) {
    const Model& gate = TestModel("test_gate");
    std::vector<glm::mat4> pose;
    // Turning by an angle about y sends the x axis to (cos, 0, -sin), so atan2(-z, x) gives the
    // angle back. At 105 degrees x is about -0.26 and z about -0.97.
    auto angle = [&](Motion motion, float t) {
        PoseModel(gate, At(motion, t), pose);
        const glm::vec3 x = glm::vec3(pose[0][0]);
        return glm::degrees(std::atan2(-x.z, x.x));
    };
    EXPECT_NEAR(angle(Motion::Open, 0.0f), 0.0f, 0.01f);
    // The absolute value leaves open which way the leaf swings; only how far it opens is fixed.
    EXPECT_NEAR(std::abs(angle(Motion::Open, 1.0f)), 105.0f, 0.01f);
    EXPECT_NEAR(std::abs(angle(Motion::Close, 1.0f)), 0.0f, 0.01f);
    EXPECT_NEAR(angle(Motion::Stand, 0.7f), 0.0f, 0.01f);
}

TEST(SpinnerPoseTest, TurnsWithTheClock) {
    const Model& spinner = TestModel("test_spinner");
    std::vector<glm::mat4> pose;
    // Only the clock is set. Half a second has to give 60 degrees, which is 120 degrees a second.
    PoseInput in;
    in.time = 0.5f;
    PoseModel(spinner, in, pose);
    const glm::vec3 x = glm::vec3(pose[0][0]);
    EXPECT_NEAR(glm::degrees(std::atan2(-x.z, x.x)), 60.0f, 0.01f);
}

TEST(StaticPoseTest, PartsSitAtTheirRestPlacement) {
    const Model& rod = TestModel("test_rod");
    std::vector<glm::mat4> pose;
    PoseModel(rod, PoseInput{}, pose);
    ASSERT_EQ(pose.size(), rod.parts.size());
    // Exact equality, with no tolerance: the part's placement must be the identity itself.
    for (const glm::mat4& m : pose) EXPECT_EQ(m, glm::mat4(1.0f));
}

// ---- Pose tables ----

TEST(PoseTableTest, MotionsBelongToTheirRigs) {
    struct Case {
        Rig rig;
        Motion motion;
        bool has;
    };
    const Case cases[] = {
        {Rig::Crawler, Motion::Crawl, true},  {Rig::Crawler, Motion::Stand, true},
        {Rig::Crawler, Motion::Flee, false},  {Rig::Humanoid, Motion::SpearThrust, true},
        {Rig::Humanoid, Motion::Bite, false}, {Rig::Gate, Motion::Open, true},
        {Rig::Gate, Motion::BowDraw, false},  {Rig::Static, Motion::Stand, true},
        {Rig::Spinner, Motion::Crawl, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RigHasMotion(c.rig, c.motion), c.has)
            << RigName(c.rig) << " " << MotionName(c.motion);
    }
}

TEST(PoseTableTest, AMotionOfAnotherRigOrASecondRowIsDroppedWithAnError) {
    testing::internal::CaptureStderr();
    // Four rows go in and two survive. Run asks for a motion the crawler lacks, and the second
    // Walk is refused so that the first one, Crawl, stands. Bad rows cost an error on stderr but
    // not the table.
    const PoseTableRef table = MakePoseTable(Rig::Crawler, {{"Walk", Motion::Crawl},
                                                            {"Run", Motion::Flee},
                                                            {"Walk", Motion::Curl},
                                                            {"Die", Motion::Curl}});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("no motion Flee for the state \"Run\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"Walk\" is listed twice"), std::string::npos) << errors;
    ASSERT_EQ(table->states.size(), 2u);
    EXPECT_EQ(*table->Find("Walk"), Motion::Crawl);
    EXPECT_EQ(table->Find("Run"), nullptr);
    EXPECT_EQ(*table->Find("Die"), Motion::Curl);
}

TEST(PoseTableTest, AStatePlaysWhatTheTableSaysWhateverItsName) {
    // Names that once meant something to the engine ("Death", "Attack2") mean nothing now.
    AnimatorGraph g;
    g.name = "Names";
    g.states = {MakeState("Death", 1.0f, true), MakeState("Attack2", 1.0f, true),
                MakeState("Idle", 1.0f, true)};
    Scene scene;
    auto* animator = scene.CreateNode("Crawler")->AddComponent<Animator>(MakeAnimatorGraph(g));
    const PoseTableRef table =
        MakePoseTable(Rig::Crawler, {{"Death", Motion::Crawl}, {"Attack2", Motion::Curl}});
    struct Case {
        const char* state;
        Motion motion;
    };
    // Idle has no row in the table, so it falls back to Stand.
    for (const Case& c : {Case{"Death", Motion::Crawl}, Case{"Attack2", Motion::Curl},
                          Case{"Idle", Motion::Stand}}) {
        // Stops at a refused state, since the next line would otherwise check the motion of the
        // state before it.
        ASSERT_TRUE(animator->Play(c.state));
        EXPECT_EQ(PoseInputFrom(*animator, *table, 0.0f).motion, c.motion) << c.state;
    }
}

}  // namespace
}  // namespace hk
