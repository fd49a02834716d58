// The siege's motions on its own models: spiders climbing, striking, biting and curling up; the
// bowman's arrow showing only while he draws; the spearman's thrust; the princess's hands; the
// gates swinging. And each motion is in the library under its name, on its rig.

#include "siege/art/siege_motions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/render/model.h"
#include "platform/render/pose_checks.h"
#include "platform/render/posing.h"
#include "siege/art/siege_art.h"

namespace hk::siege {
namespace {

// Poses the siege's own models without a scene or a running clock: a motion and a time go into a
// PoseInput, PoseModel turns them into one matrix per part, and the tests read positions and
// angles back out of those matrices. Parts are found by their role, not by a fixed index, apart
// from part 0, which stands for the spider's body and the gate's leaf. Each call to PoseModel
// overwrites the vector it is given, so a value to be compared later must be copied out before the
// next pose. SiegeModel registers the art before looking a name up, so callers need no setup of
// their own.
const Model& SiegeModel(const char* name) {
    UseSiegeArt();
    const Model* model = FindModel(name);
    EXPECT_NE(model, nullptr) << name;
    return *model;
}

// Builds the input for one instant of a motion. The state time stays at zero unless given; only
// the curl is posed with one.
PoseInput At(const Motion* motion, float normalizedTime, float stateTime = 0.0f) {
    PoseInput in;
    in.motion = motion;
    in.normalizedTime = normalizedTime;
    in.stateTime = stateTime;
    return in;
}

TEST(SiegeMotionsTest, EachIsInTheLibraryUnderItsNameOnItsRig) {
    const SpiderMotions& s = UseSpiderMotions();
    const PeopleMotions& p = UsePeopleMotions();
    const GateMotions& g = UseGateMotions();
    struct Case {
        const char* name;
        const Motion* motion;
        Rig rig;
    };
    // Comparing pointers proves that the name leads to the very motion the set hands out, not to
    // an equal copy.
    const Case cases[] = {
        {"Crawl", s.crawl, Rig::Crawler},
        {"Strike", s.strike, Rig::Crawler},
        {"Bite", s.bite, Rig::Crawler},
        {"Curl", s.curl, Rig::Crawler},
        {"Stroll", p.stroll, Rig::Humanoid},
        {"Flee", p.flee, Rig::Humanoid},
        {"BowLowered", p.bowLowered, Rig::Humanoid},
        {"BowDraw", p.bowDraw, Rig::Humanoid},
        {"BowRelease", p.bowRelease, Rig::Humanoid},
        {"SpearRest", p.spearRest, Rig::Humanoid},
        {"SpearReady", p.spearReady, Rig::Humanoid},
        {"SpearThrust", p.spearThrust, Rig::Humanoid},
        {"Open", g.open, Rig::Gate},
        {"Close", g.close, Rig::Gate},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.motion, nullptr) << c.name;
        EXPECT_EQ(FindMotion(c.name), c.motion) << c.name;
        EXPECT_EQ(c.motion->rig, c.rig) << c.name;
    }
    // A second call must return the same object, since the pointers gathered above would otherwise
    // no longer be the set's own.
    EXPECT_EQ(&UseSpiderMotions(), &s) << "registered once";
}

// ---- Spiders ----

class SpiderMotionsTest : public ::testing::Test {
protected:
    const Model& spider = SiegeModel("spider_normal");
    const SpiderMotions& motions = UseSpiderMotions();
    std::vector<glm::mat4> pose;

    /// Where leg i's tibia ends (its foot), in model space.
    glm::vec3 Foot(int leg) const {
        // The tibia roles run on from kTibia in leg order. The foot is one unit along the part's
        // own x axis, and the w of 1 lets the matrix's translation apply.
        return glm::vec3(pose[PartWithRole(spider, crawler_joint::kTibia + leg)] *
                         glm::vec4(1, 0, 0, 1));
    }
    // Sums the eight feet's horizontal distances from the model's origin. Height is left out, so
    // lifting a foot straight up does not change the result, while drawing it in does.
    float Reach() const {
        float reach = 0.0f;
        for (int leg = 0; leg < 8; ++leg) reach += glm::length(glm::vec2(Foot(leg).x, Foot(leg).z));
        return reach;
    }
};

TEST_F(SpiderMotionsTest, CrawlingFeetStepOnTheWallAndTheCycleRepeats) {
    // Eight moments of the cycle times eight legs give 64 samples, of which at least 33 must lie
    // within 0.05 of the wall.
    int planted = 0;
    for (int k = 0; k < 8; ++k) {
        PoseModel(spider, At(motions.crawl, static_cast<float>(k) / 8.0f), pose);
        for (int leg = 0; leg < 8; ++leg) {
            const glm::vec3 f = Foot(leg);
            EXPECT_GE(f.y, -0.05f) << "feet never sink into the wall";
            if (std::abs(f.y) < 0.05f) ++planted;
        }
    }
    EXPECT_GT(planted, 8 * 8 / 2) << "most feet are planted at any time";
    // The two times are exactly one cycle apart, so every matrix must match. The first pose is
    // copied because the second call refills the same vector.
    PoseModel(spider, At(motions.crawl, 0.3f), pose);
    const std::vector<glm::mat4> a = pose;
    PoseModel(spider, At(motions.crawl, 1.3f), pose);
    for (std::size_t i = 0; i < pose.size(); ++i) {
        // Indexing a glm matrix gives a column, so this compares the rotation, scale and
        // translation of each part column by column.
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(glm::distance(a[i][c], pose[i][c]), 0.0f, 1e-3f);
    }
}

TEST_F(SpiderMotionsTest, CurlDrawsTheLegsInStrikeRaisesTheFrontOnesBiteLunges) {
    PoseModel(spider, At(motions.crawl, 0.0f), pose);
    const float reachAlive = Reach();
    const glm::vec3 bodyAtRest = PoseOrigin(pose[0]);
    // The curl is posed two seconds into its state with the normalized time still at zero, so the
    // legs must be drawn in without any help from the latter.
    PoseModel(spider, At(motions.curl, 0.0f, 2.0f), pose);
    EXPECT_LT(Reach(), reachAlive * 0.6f);

    PoseModel(spider, At(motions.strike, 0.45f), pose);
    EXPECT_GT(Foot(0).y, 2.0f) << "a front leg is raised to strike";
    EXPECT_LT(Foot(2).y, 0.5f) << "the middle legs hold on";

    // The body's place was saved from the crawl pose above, as the pose vector has been refilled
    // twice since.
    PoseModel(spider, At(motions.bite, 0.5f), pose);
    EXPECT_GT(PoseOrigin(pose[0]).z, bodyAtRest.z + 1.0f) << "the body lunges forward";
    EXPECT_LT(Foot(0).y, 0.5f) << "a bite keeps every foot down";
}

// ---- People ----

TEST(PeopleMotionsTest, TheNockedArrowShowsOnlyWhileTheBowIsDrawn) {
    const Model& bowman = SiegeModel("bowman");
    const PeopleMotions& m = UsePeopleMotions();
    std::vector<glm::mat4> pose;
    const std::size_t arrow = PartWithRole(bowman, human_joint::kHeldRight);
    struct Case {
        const Motion* motion;
        float t;
        bool shown;
    };
    // The release is tried at both ends of the change: the arrow is still there at its first
    // instant and gone by halfway.
    for (const Case& c : {Case{m.bowDraw, 0.5f, true}, Case{m.bowLowered, 0.5f, false},
                          Case{m.bowRelease, 0.0f, true}, Case{m.bowRelease, 0.5f, false}}) {
        PoseModel(bowman, At(c.motion, c.t), pose);
        // The corner element is 1 in an ordinary transform. A zero there marks a part that is not
        // shown.
        EXPECT_EQ(pose[arrow][3][3] != 0.0f, c.shown) << c.motion->name << " at " << c.t;
    }
}

TEST(PeopleMotionsTest, ASpearThrustReachesForwardAndComesBack) {
    const Model& spearman = SiegeModel("spearman");
    const PeopleMotions& m = UsePeopleMotions();
    std::vector<glm::mat4> pose;
    const std::size_t spear = PartWithRole(spearman, human_joint::kHeldRight);
    // Returns a plain number, so two calls can be compared although both write to the same pose
    // vector.
    auto reach = [&](float t) {
        PoseModel(spearman, At(m.spearThrust, t), pose);
        return PoseOrigin(pose[spear]).z;
    };
    EXPECT_GT(reach(0.55f), reach(0.0f) + 0.2f);
    EXPECT_NEAR(reach(1.0f), reach(0.0f), 0.05f);
    PoseModel(spearman, At(m.spearReady, 0.5f), pose);
    EXPECT_NEAR(PoseOrigin(pose[spear]).z, reach(0.0f), 0.05f) << "ready is the thrust's start";
}

TEST(PeopleMotionsTest, FleeingThePrincessThrowsHerHandsUp) {
    // Where the left hand is, relative to the head, strolling and fleeing.
    const Model& princess = SiegeModel("princess");
    const PeopleMotions& m = UsePeopleMotions();
    std::vector<glm::mat4> pose;
    const std::size_t head = PartWithRole(princess, human_joint::kHead);
    const std::size_t forearm = PartWithRole(princess, human_joint::kForearmL);
    // Measuring from the head takes out any movement of the whole body, so only the arm's own lift
    // counts.
    auto hand = [&](const Motion* motion) {
        PoseModel(princess, At(motion, 0.3f), pose);
        // A forearm runs along its -y for its length.
        return glm::vec3(pose[forearm] * glm::vec4(0, -1, 0, 1)) - PoseOrigin(pose[head]);
    };
    EXPECT_GT(hand(m.flee).y, hand(m.stroll).y + 0.2f) << "fleeing, the hands go up";
}

// ---- Gates ----

TEST(GateMotionsTest, TheLeafSwingsOpenOverTheClipAndShutWhenClosing) {
    const Model& gate = SiegeModel("gate_left");
    const GateMotions& m = UseGateMotions();
    std::vector<glm::mat4> pose;
    // Reads the turn about the vertical from where the leaf's x axis points. A turn of 90 degrees
    // sends that axis to (0, 0, -1), and atan2(1, 0) gives 90 back.
    auto angle = [&](const Motion* motion, float t) {
        PoseModel(gate, At(motion, t), pose);
        const glm::vec3 x = glm::vec3(pose[0][0]);
        return glm::degrees(std::atan2(-x.z, x.x));
    };
    EXPECT_NEAR(angle(m.open, 0.0f), 0.0f, 0.01f);
    // The sign, which tells the way the leaf swings, is dropped here; only the size of the opening
    // is fixed.
    EXPECT_NEAR(std::abs(angle(m.open, 1.0f)), 105.0f, 0.01f);
    EXPECT_NEAR(std::abs(angle(m.close, 0.0f)), 105.0f, 0.01f);
    EXPECT_NEAR(std::abs(angle(m.close, 1.0f)), 0.0f, 0.01f);
    // A steady swing would stand at 26.25 degrees a quarter of the way through, so an eased start
    // must be below that.
    EXPECT_LT(std::abs(angle(m.open, 0.25f)), 105.0f * 0.25f) << "eased out of the frame";
}

}  // namespace
}  // namespace hk::siege
