// Procedural poses: two-bone reach, what each rig makes of a pose and of standing, the motion
// library, and pose tables that say which motion a state plays (the engine reads nothing into a
// state's name). The game's own motions are tested with its art.

#include "platform/render/posing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/render/model.h"
#include "platform/ui/animator.h"
#include "pose_checks.h"
#include "test_models.h"
#include "test_motions.h"

namespace hk {
namespace {

// Poses small test models and reads the results off their matrices, then checks the motion library
// and the pose tables that choose a motion for a state. Most posing tests build a PoseInput with
// At, let PoseModel fill one model space matrix for each part, and find a part by its role to see
// where a foot, hand or joint ended up. Models and motions live in libraries shared by the whole
// program, so UseTestModels and UseTestMotions have to run before anything is looked up by name.
const Model& TestModel(const char* name) {
    UseTestModels();
    const Model* model = FindModel(name);
    EXPECT_NE(model, nullptr) << name;
    return *model;
}

// The two times are separate: the normalized time is how far the motion has played, and the plain
// time is the clock that standing still moves by. A null motion is allowed and means standing. The
// fields not set here keep their defaults.
PoseInput At(const Motion* motion, float normalizedTime, float time = 0.0f) {
    PoseInput in;
    in.motion = motion;
    in.normalizedTime = normalizedTime;
    in.time = time;
    return in;
}

// The sizes are asserted first, so the loop never reads past the end of the shorter pose. Matrices
// are compared column by column, with a small tolerance for rounding.
void ExpectSamePose(const std::vector<glm::mat4>& a, const std::vector<glm::mat4>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::distance(a[i][c], b[i][c]), 0.0f, 1e-5f);
    }
}

TEST(SolveTwoBoneTest, KeepsBothLengthsAndBendsTowardsThePole) {
    struct Case {
        glm::vec3 root, target, pole;
        float a, b;
    };
    // The cases cover a plain reach, a pole that gives no direction to bend in, a target too far
    // away and a target too near.
    const Case cases[] = {
        {{0, 0, 0}, {1.5f, 0, 0}, {0, 1, 0}, 1.0f, 1.0f},
        {{1, 2, 3}, {1, 2, 4}, {0, 0, -1}, 2.0f, 1.5f},     // pole along the reach: any side
        {{0, 0, 0}, {9, 0, 0}, {0, 1, 0}, 1.0f, 1.0f},      // out of reach: as far as it goes
        {{0, 0, 0}, {0, 0.01f, 0}, {1, 0, 0}, 1.0f, 0.5f},  // nearer than the lengths allow
    };
    for (const Case& c : cases) {
        glm::vec3 end;
        const glm::vec3 mid = SolveTwoBone(c.root, c.target, c.a, c.b, c.pole, &end);
        // Both bone lengths must hold in every case, even when the target cannot be met: the limb
        // may miss it but must not stretch.
        EXPECT_NEAR(glm::distance(c.root, mid), c.a, 1e-3f);
        EXPECT_NEAR(glm::distance(mid, end), c.b, 1e-3f);
        // The end can meet the target only if the distance lies between the difference and the sum
        // of the lengths. The first case has 1.5 between 0 and 2, and the second 1 between 0.5 and
        // 3.5. The third has 9, beyond 2, and the fourth 0.01, below 0.5, so those two skip this
        // check.
        if (glm::distance(c.root, c.target) < c.a + c.b &&
            glm::distance(c.root, c.target) > std::abs(c.a - c.b)) {
            EXPECT_NEAR(glm::distance(end, c.target), 0.0f, 1e-3f);
        }
    }
    glm::vec3 end;
    // Two bones of length 1 over a reach of 1.5 put the knee at x = 0.75 and about 0.66 off the
    // line. Its sign in y shows that it bends towards the pole and not away from it.
    const glm::vec3 knee = SolveTwoBone({0, 0, 0}, {1.5f, 0, 0}, 1.0f, 1.0f, {0, 1, 0}, &end);
    EXPECT_GT(knee.y, 0.0f);
}

// ---- Crawler ----

class CrawlerPoseTest : public ::testing::Test {
protected:
    // Both members refer to objects the libraries own, and making them also registers the test
    // models and motions before the test body runs.
    const Model& crawler = TestModel("test_crawler");
    const TestMotions& motions = UseTestMotions();
    std::vector<glm::mat4> pose;

    /// Where leg i's tibia ends (its foot), in model space.
    glm::vec3 Foot(int leg) const {
        // A tibia runs along its own x axis from 0 to 1, and its matrix carries that tip to the
        // foot. The roles of the eight tibias follow one another, so the leg's number is added to
        // the first.
        return glm::vec3(pose[PartWithRole(crawler, crawler_joint::kTibia + leg)] *
                         glm::vec4(1, 0, 0, 1));
    }
};

TEST_F(CrawlerPoseTest, TheLegsReachTheFeetOfTheMotionFromTheTurnedBody) {
    PoseModel(crawler, At(nullptr, 0.0f), pose);
    const glm::vec3 bodyStanding = PoseOrigin(pose[0]);
    PoseModel(crawler, At(motions.rear, 0.0f), pose);
    // The body rises by its lift and rears about its pivot, front up.
    const glm::vec3 front = glm::vec3(pose[0] * glm::vec4(0, kCrawlerPivot.y, 3.0f, 1));
    // A body that was only lifted by 1 would leave this point at the pivot's height plus 1. The
    // further 0.5 can come only from the turn that raises the front.
    EXPECT_GT(front.y, kCrawlerPivot.y + 1.0f + 0.5f) << "the front rises over the lift";
    EXPECT_GT(PoseOrigin(pose[0]).y, bodyStanding.y);
    // The motion asks for foot 0 to be 3 higher and 1 further along z than at rest. The target is
    // in model space, so the body's own lift and turn must not be added to it.
    EXPECT_NEAR(glm::distance(Foot(0), crawler.legs[0].foot + glm::vec3(0, 3, 1)), 0.0f, 1e-3f);
    // The body has moved and turned, yet the other seven feet must be where they were. Their legs
    // have to be solved again from the new hips instead of being carried along with the body.
    for (int leg = 1; leg < 8; ++leg) {
        EXPECT_NEAR(glm::distance(Foot(leg), crawler.legs[static_cast<std::size_t>(leg)].foot),
                    0.0f, 1e-3f)
            << "leg " << leg << " stays on its rest foot";
    }
}

TEST_F(CrawlerPoseTest, StandingFeetShiftNowAndThenButNeverSink) {
    float highest = 0.0f;
    // A hundred steps of 0.05 s cover about five seconds of standing, long enough for some foot to
    // shift.
    for (int k = 0; k < 100; ++k) {
        PoseModel(crawler, At(&Stand(), 0.0f, 0.05f * static_cast<float>(k)), pose);
        for (int leg = 0; leg < 8; ++leg) {
            EXPECT_GE(Foot(leg).y, -0.05f) << "feet never sink into the wall";
            highest = std::max(highest, Foot(leg).y);
        }
    }
    // Without this check, legs that never moved at all would pass the one in the loop.
    EXPECT_GT(highest, 0.1f) << "a foot lifts now and then";
    // All three poses are taken at the same clock time, 2 s. Standing moves with the clock, so
    // poses from different times would differ even if the fallback worked.
    std::vector<glm::mat4> none;
    PoseModel(crawler, At(nullptr, 0.0f, 2.0f), none);
    PoseModel(crawler, At(&Stand(), 0.0f, 2.0f), pose);
    ExpectSamePose(none, pose);  // no motion stands
    PoseModel(crawler, At(motions.reach, 0.0f, 2.0f), pose);
    ExpectSamePose(none, pose);  // so does another rig's
}

// ---- Humanoid ----

class HumanPoseTest : public ::testing::Test {
protected:
    const Model& person = TestModel("test_person");
    const TestMotions& motions = UseTestMotions();
    std::vector<glm::mat4> pose;

    glm::vec3 PartOrigin(int role) const { return PoseOrigin(pose[PartWithRole(person, role)]); }
    /// Where a forearm ends (its hand): it runs along its -y for its length.
    glm::vec3 Hand(int forearmRole) const {
        return glm::vec3(pose[PartWithRole(person, forearmRole)] * glm::vec4(0, -1, 0, 1));
    }
};

TEST_F(HumanPoseTest, TheArmsReachTheHandsOfTheMotionInTheTorsosFrame) {
    PoseModel(person, At(motions.reach, 0.0f), pose);
    const glm::mat4& torso = pose[PartWithRole(person, human_joint::kTorso)];
    // The torso is scaled by its part's scale; its frame's origin and axes are the hips'.
    const glm::vec3 hips = PartOrigin(human_joint::kHips);
    // The hand targets are offsets from the hips. The torso's own matrix cannot be used to place
    // them, because its scale would stretch the offsets.
    EXPECT_NEAR(glm::distance(Hand(human_joint::kForearmL), hips + test_motions::kReachLeft), 0.0f,
                0.02f);
    EXPECT_NEAR(glm::distance(Hand(human_joint::kForearmR), hips + test_motions::kReachRight), 0.0f,
                0.02f);
    EXPECT_NEAR(PoseOrigin(torso).y, kHumanHipHeight, 0.02f) << "breathing barely moves the hips";
    // A hidden part keeps its place in the pose, so the indices of the other parts hold. Its
    // all-zero matrix squeezes the mesh to nothing.
    EXPECT_EQ(pose[PartWithRole(person, human_joint::kHeldRight)], glm::mat4(0.0f))
        << "a hidden held mesh is drawn nowhere";
    EXPECT_NE(pose[PartWithRole(person, human_joint::kHeldLeft)], glm::mat4(0.0f));
}

TEST_F(HumanPoseTest, StandingBreathesAndStepsOnlyWhileTheNodeMoves) {
    float lowest = 10.0f, highest = -10.0f, stride = 0.0f;
    // Each step poses the same moment twice, first still and then moving. The hips are measured on
    // the still pose only, so the stride cannot add to the breath's range.
    for (int k = 0; k < 60; ++k) {
        PoseInput in = At(&Stand(), 0.0f, 0.05f * static_cast<float>(k));
        PoseModel(person, in, pose);
        lowest = std::min(lowest, PartOrigin(human_joint::kHips).y);
        highest = std::max(highest, PartOrigin(human_joint::kHips).y);
        EXPECT_NEAR(PartOrigin(human_joint::kShinL).z, PartOrigin(human_joint::kShinR).z, 1e-4f)
            << "standing still, the knees stay side by side";
        // Only the speed differs from the pose before, so whatever parts the knees now must come
        // from it.
        in.moveSpeed = 1.0f;
        PoseModel(person, in, pose);
        stride = std::max(stride, std::abs(PartOrigin(human_joint::kShinL).z -
                                           PartOrigin(human_joint::kShinR).z));
    }
    EXPECT_GT(highest - lowest, 0.01f) << "the breath lifts the hips";
    EXPECT_LT(highest - lowest, 0.03f);
    EXPECT_GT(stride, 0.1f) << "moving, the feet step";
}

TEST(HumanoidWalkTest, FeetAlternateAndTheRightOneCanDrag) {
    struct Step {
        float left = 0.0f, right = 0.0f;  // the highest each foot lifts over a cycle
    };
    // Samples the walk at 40 moments of one second and keeps the highest point of each foot, so
    // the two kinds of walk can be compared by two numbers each.
    auto steps = [](float drag) {
        Step s;
        for (int k = 0; k < 40; ++k) {
            HumanoidPose p;
            PoseInput in;
            in.time = static_cast<float>(k) / 40.0f;
            const float phase = HumanoidWalk(in, p, 1.0f, 0.4f, 0.1f, drag);
            // The phase handed back is the time plus a fixed offset hashed from zero, and it is
            // not wrapped: it keeps growing with time.
            EXPECT_NEAR(phase, in.time + Hash01(0), 1e-6f);
            // A planted foot is at a height of about 0.09, so 0.095 is just clear of the ground.
            // Both feet above it at once would be a jump and not a walk.
            EXPECT_FALSE(p.footL.y > 0.095f && p.footR.y > 0.095f) << "one foot is down";
            s.left = std::max(s.left, p.footL.y);
            s.right = std::max(s.right, p.footR.y);
        }
        return s;
    };
    const Step even = steps(0.0f), dragging = steps(0.7f);
    EXPECT_NEAR(even.left, even.right, 0.01f);
    EXPECT_NEAR(dragging.left, even.left, 1e-6f);
    // The planted height of 0.09 is taken off both sides, so only the lift is compared. If an even
    // step reached 0.19, a lift of 0.10, the dragging foot would have to stay below 0.14.
    EXPECT_LT(dragging.right - 0.09f, (even.right - 0.09f) * 0.5f);
}

// ---- Gate, spinner, static ----

TEST(GatePoseTest, TheLeafOpensAsFarAsThePoseSaysAndStandsShut) {
    const Model& gate = TestModel("test_gate");
    const TestMotions& motions = UseTestMotions();
    std::vector<glm::mat4> pose;
    // The first column is where the leaf's x axis points. A turn by an angle about y takes that
    // axis to (cos, 0, -sin), so the arc tangent of -z and x gives the angle back in degrees.
    auto angle = [&](const Motion* motion, float t) {
        PoseModel(gate, At(motion, t), pose);
        const glm::vec3 x = glm::vec3(pose[0][0]);
        return glm::degrees(std::atan2(-x.z, x.x));
    };
    EXPECT_NEAR(angle(motions.swing, 0.0f), 0.0f, 0.01f);
    // The sign is dropped because the test fixes how far the leaf opens, not to which side. Half
    // the time gives half the angle, 52.5 of 105 degrees.
    EXPECT_NEAR(std::abs(angle(motions.swing, 1.0f)), 105.0f, 0.01f);
    EXPECT_NEAR(std::abs(angle(motions.swing, 0.5f)), 52.5f, 0.01f);
    EXPECT_NEAR(angle(&Stand(), 0.7f), 0.0f, 0.01f);
}

TEST(SpinnerPoseTest, TurnsWithTheClock) {
    const Model& spinner = TestModel("test_spinner");
    std::vector<glm::mat4> pose;
    PoseInput in;
    in.time = 0.5f;
    PoseModel(spinner, in, pose);
    const glm::vec3 x = glm::vec3(pose[0][0]);
    // Sixty degrees after half a second is a rate of 120 degrees a second. No motion is set, so
    // the turn comes from the clock alone.
    EXPECT_NEAR(glm::degrees(std::atan2(-x.z, x.x)), 60.0f, 0.01f);
}

TEST(StaticPoseTest, PartsSitAtTheirRestPlacement) {
    const Model& rod = TestModel("test_rod");
    std::vector<glm::mat4> pose;
    PoseModel(rod, PoseInput{}, pose);
    ASSERT_EQ(pose.size(), rod.parts.size());
    // The rod's parts have no offset, turn or scale at rest, so the matrices must be the identity
    // exactly, with no tolerance.
    for (const glm::mat4& m : pose) EXPECT_EQ(m, glm::mat4(1.0f));
}

// ---- The motion library ----

TEST(MotionLibraryTest, MotionsAreFoundByNameWithTheirRigsAndStandComesFirst) {
    const TestMotions& motions = UseTestMotions();
    struct Case {
        const char* name;
        const Motion* motion;
        Rig rig;
    };
    for (const Case& c :
         {Case{"Stand", &Stand(), Rig::Static}, Case{"TestRear", motions.rear, Rig::Crawler},
          Case{"TestReach", motions.reach, Rig::Humanoid},
          Case{"TestSwing", motions.swing, Rig::Gate}}) {
        // Pointers are compared, not contents: a lookup must give the registered object itself,
        // since pose tables and inputs refer to motions by address.
        EXPECT_EQ(FindMotion(c.name), c.motion) << c.name;
        EXPECT_EQ(c.motion->name, c.name);
        EXPECT_EQ(c.motion->rig, c.rig) << c.name;
    }
    EXPECT_EQ(FindMotion("Nothing"), nullptr);
    ASSERT_FALSE(Motions().empty());
    EXPECT_EQ(Motions().front(), &Stand());
}

TEST(MotionLibraryTest, ASecondMotionUnderATakenNameIsRefusedAndTheFirstStays) {
    const TestMotions& motions = UseTestMotions();
    // Counted after the test motions are in, so the two refused registrations below are all that
    // could change it.
    const std::size_t before = Motions().size();
    testing::internal::CaptureStderr();
    // The name is tried with another rig's pose function. Had it replaced the first motion, the
    // rig checked below would no longer be Humanoid.
    const Motion& again = RegisterMotion("TestReach", &test_motions::Swing);
    const Motion& stand = RegisterMotion("Stand", &test_motions::Rear);
    const std::string errors = testing::internal::GetCapturedStderr();
    // A refused registration still returns a usable motion: the one that already holds the name.
    EXPECT_EQ(&again, motions.reach);
    EXPECT_EQ(again.rig, Rig::Humanoid);
    EXPECT_EQ(&stand, &Stand());
    EXPECT_NE(errors.find("\"TestReach\" is there already"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"Stand\" is there already"), std::string::npos) << errors;
    EXPECT_EQ(Motions().size(), before);
}

// ---- Pose tables ----

TEST(PoseTableTest, MotionsBelongToTheirRigs) {
    const TestMotions& m = UseTestMotions();
    struct Case {
        Rig rig;
        const Motion* motion;
        bool has;
    };
    // Stand is registered under the Static rig, yet the crawler has it too. The other motions
    // count only for the rig they were made for.
    const Case cases[] = {
        {Rig::Crawler, m.rear, true},   {Rig::Crawler, &Stand(), true},
        {Rig::Crawler, m.reach, false}, {Rig::Humanoid, m.reach, true},
        {Rig::Humanoid, m.rear, false}, {Rig::Gate, m.swing, true},
        {Rig::Gate, m.reach, false},    {Rig::Static, &Stand(), true},
        {Rig::Spinner, m.rear, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RigHasMotion(c.rig, *c.motion), c.has) << RigName(c.rig) << " " << c.motion->name;
    }
}

TEST(PoseTableTest, AMotionOfAnotherRigNoneOrASecondRowIsDroppedWithAnError) {
    const TestMotions& m = UseTestMotions();
    testing::internal::CaptureStderr();
    // Three of the five rows are dropped: Run names a humanoid motion, the second Walk repeats a
    // state, and Hop has no motion. Walk keeps its first motion, and Die, which comes after the
    // bad rows, is still taken.
    const PoseTableRef table = MakePoseTable(Rig::Crawler, {{"Walk", m.rear},
                                                            {"Run", m.reach},
                                                            {"Walk", &Stand()},
                                                            {"Hop", nullptr},
                                                            {"Die", &Stand()}});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("no motion TestReach for the state \"Run\""), std::string::npos)
        << errors;
    EXPECT_NE(errors.find("no motion (none) for the state \"Hop\""), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"Walk\" is listed twice"), std::string::npos) << errors;
    ASSERT_EQ(table->states.size(), 2u);
    EXPECT_EQ(table->Find("Walk"), m.rear);
    // A dropped row leaves no trace in the table, so its state is looked up like one that was
    // never listed.
    EXPECT_EQ(table->Find("Run"), nullptr);
    EXPECT_EQ(table->Find("Die"), &Stand());
}

TEST(PoseTableTest, AStatePlaysWhatTheTableSaysWhateverItsName) {
    // Names that once meant something to the engine ("Death", "Attack2") mean nothing now.
    const TestMotions& m = UseTestMotions();
    AnimatorGraph g;
    g.name = "Names";
    // Idle is in the graph but gets no row in the table, so the last case can show what a state
    // without a motion gives.
    g.states = {MakeState("Death", 1.0f, true), MakeState("Attack2", 1.0f, true),
                MakeState("Idle", 1.0f, true)};
    Scene scene;
    auto* animator = scene.CreateNode("Crawler")->AddComponent<Animator>(MakeAnimatorGraph(g));
    const PoseTableRef table =
        MakePoseTable(Rig::Crawler, {{"Death", m.rear}, {"Attack2", &Stand()}});
    struct Case {
        const char* state;
        const Motion* motion;
    };
    for (const Case& c :
         {Case{"Death", m.rear}, Case{"Attack2", &Stand()}, Case{"Idle", nullptr}}) {
        // The state has to be entered before the input is read, because PoseInputFrom looks up the
        // state the animator is in at that moment.
        ASSERT_TRUE(animator->Play(c.state));
        EXPECT_EQ(PoseInputFrom(*animator, *table, 0.0f).motion, c.motion) << c.state;
    }
}

}  // namespace
}  // namespace hk
