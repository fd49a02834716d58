// The arrow slits' spear traps: 160 spears in eight staggered wall groups round the axis, each
// thrusting out along its own direction on a random phase.

#include "siege/defenders/arrow_slits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "fields_of.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "siege/scene/defender_templates.h"

namespace hk::siege {
namespace {

// Places the slits in a scene, runs one frame so that the spears are made, and compares what the
// component then holds with positions worked out by hand. The component's rest positions and
// phases are read through its dumped fields, and they run parallel to the spear nodes in creation
// order: group by group, 20 to a group. The thrust formula is first checked by itself as a
// function of time and phase, and then together with the nodes over many frames. Tests that move
// the slits or their groups do so before the first frame, to show that the rest positions ignore
// the nodes' own placement.
constexpr float kPi = 3.14159265f;

glm::vec3 Vec(const nlohmann::json& j) {
    return glm::vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
}

// Setup only places the slits. Each test calls Start itself, which leaves it room to move the
// nodes beforehand.
class ArrowSlitsTest : public ::testing::Test {
protected:
    Scene scene{11};
    NodeHandle slits;
    ArrowSlits* traps = nullptr;

    void SetUp() override {
        slits = PlaceArrowSlits(scene);
        traps = slits->GetComponent<ArrowSlits>();
    }
    void Start() { scene.Frame(0.02f); }
    // Walks the groups and their children in order, so that entry k here belongs to entry k of the
    // rest positions and phases.
    std::vector<NodeHandle> Spears() const {
        std::vector<NodeHandle> out;
        for (int g = 0; g < slits->childCount(); ++g) {
            Node& group = *slits->child(g);
            for (int i = 0; i < group.childCount(); ++i) out.push_back(group.child(i));
        }
        return out;
    }
    // Returns a copy of the resting places in world space, as the component holds them, whatever
    // the spear nodes are doing at that moment.
    std::vector<glm::vec3> RestPositions() {
        const nlohmann::json fields = FieldsOf(*traps);
        std::vector<glm::vec3> out;
        for (const auto& p : fields["spearsStartPosition"]) out.push_back(Vec(p));
        return out;
    }
    std::vector<float> Phases() {
        return FieldsOf(*traps)["spearsAttackDelays"].get<std::vector<float>>();
    }
};

TEST_F(ArrowSlitsTest, MakesTwentySpearsInEachOfEightGroups) {
    Start();
    for (int g = 0; g < 8; ++g) EXPECT_EQ(slits->child(g)->childCount(), 20) << "group " << g;
    const nlohmann::json fields = FieldsOf(*traps);
    EXPECT_EQ(fields["spearsTransforms"].size(), 160u);
    EXPECT_EQ(fields["spearsStartPosition"].size(), 160u);
    EXPECT_EQ(fields["spearsAttackDelays"].size(), 160u);
    ASSERT_EQ(fields["spearsTimeSinceAttack"].size(), 160u);
    for (const auto& t : fields["spearsTimeSinceAttack"]) EXPECT_EQ(t.get<float>(), 0.0f);
}

// One row of neighbouring spears: the world positions expected from firstSpear onwards, and the
// unit direction they all point in.
struct RowCase {
    const char* name;
    int group;
    int firstSpear;  // index within the group
    std::vector<glm::vec3> positions;
    glm::vec3 outward;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

// The parameter comes in through WithParamInterface because the fixture already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class ArrowSlitsRows : public ArrowSlitsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(ArrowSlitsRows, SpearsRestInTheirSlitsPointingOut) {
    const RowCase& c = GetParam();
    Start();
    const std::vector<glm::vec3> rest = RestPositions();
    Node& group = *slits->child(c.group);
    for (size_t k = 0; k < c.positions.size(); ++k) {
        SCOPED_TRACE("spear " + std::to_string(k));
        // The second spear of the case Group1SecondRowOfThree has group 1, firstSpear 2 and k 1,
        // so its index is 20 + 2 + 1 = 23.
        const size_t index = static_cast<size_t>(c.group * 20 + c.firstSpear) + k;
        EXPECT_LT(glm::distance(rest[index], c.positions[k]), 1e-4f);
        const Node& spear = *group.child(c.firstSpear + static_cast<int>(k));
        EXPECT_LT(glm::distance(spear.forward(), c.outward), 1e-5f);
    }
}

// Rows are 5 apart, from 21.25 down to -13.75, which makes eight. Rows of three and two alternate,
// giving 4 * 3 + 4 * 2 = 20 spears, and the last row of group 0 starts at index 18. Group 1 begins
// with a row of two instead, which staggers it against its neighbour. Each group is turned 45
// degrees further round the axis, hence the factor 0.70710678: the first spear of group 1 stands
// at about x -6.36, z -4.95.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowSlitsRows,
    ::testing::Values(
        RowCase{"Group0TopRowOfThree",
                0,
                0,
                {{-2.0f, 21.25f, -8.0f}, {0.0f, 21.25f, -8.0f}, {2.0f, 21.25f, -8.0f}},
                {0.0f, 0.0f, -1.0f}},
        RowCase{"Group0SecondRowOfTwo",
                0,
                3,
                {{-1.0f, 16.25f, -8.0f}, {1.0f, 16.25f, -8.0f}},
                {0.0f, 0.0f, -1.0f}},
        RowCase{"Group0BottomRowOfTwo",
                0,
                18,
                {{-1.0f, -13.75f, -8.0f}, {1.0f, -13.75f, -8.0f}},
                {0.0f, 0.0f, -1.0f}},
        RowCase{"Group1TopRowOfTwo",
                1,
                0,
                {{-1.0f * 0.70710678f - 8.0f * 0.70710678f, 21.25f,
                  1.0f * 0.70710678f - 8.0f * 0.70710678f},
                 {1.0f * 0.70710678f - 8.0f * 0.70710678f, 21.25f,
                  -1.0f * 0.70710678f - 8.0f * 0.70710678f}},
                {-0.70710678f, 0.0f, -0.70710678f}},
        RowCase{"Group1SecondRowOfThree",
                1,
                2,
                {{-2.0f * 0.70710678f - 8.0f * 0.70710678f, 16.25f,
                  2.0f * 0.70710678f - 8.0f * 0.70710678f},
                 {-8.0f * 0.70710678f, 16.25f, -8.0f * 0.70710678f},
                 {2.0f * 0.70710678f - 8.0f * 0.70710678f, 16.25f,
                  -2.0f * 0.70710678f - 8.0f * 0.70710678f}},
                {-0.70710678f, 0.0f, -0.70710678f}},
        RowCase{"Group2OnTheMinusXSide",
                2,
                0,
                {{-8.0f, 21.25f, 2.0f}, {-8.0f, 21.25f, 0.0f}, {-8.0f, 21.25f, -2.0f}},
                {-1.0f, 0.0f, 0.0f}},
        RowCase{"Group4OnThePlusZSide",
                4,
                0,
                {{2.0f, 21.25f, 8.0f}, {0.0f, 21.25f, 8.0f}, {-2.0f, 21.25f, 8.0f}},
                {0.0f, 0.0f, 1.0f}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ArrowSlitsTest, RestPositionsDependOnlyOnTheAxisNotOnTheNodes) {
    slits->SetPosition(glm::vec3(30.0f, -5.0f, 12.0f));
    slits->SetRotation(AngleAxis(70.0f, kWorldUp));
    slits->child(3)->SetLocalPosition(glm::vec3(4.0f, 4.0f, 4.0f));
    Start();
    const std::vector<glm::vec3> rest = RestPositions();
    EXPECT_LT(glm::distance(rest[0], glm::vec3(-2.0f, 21.25f, -8.0f)), 1e-4f);
    // Index 40 is the first spear of group 2, after two groups of 20.
    EXPECT_LT(glm::distance(rest[40], glm::vec3(-8.0f, 21.25f, 2.0f)), 1e-4f);
    for (const glm::vec3& p : rest) {
        // The wall is flat, so spears off its middle lie slightly further out than 8: an offset of
        // 1 gives about 8.06 and an offset of 2 about 8.25, both within the tolerance.
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.z * p.z), 8.0f, 0.6f);  // every one in the wall
    }
}

TEST_F(ArrowSlitsTest, PhasesAreDrawnOnceAcrossTheWholeTurn) {
    Start();
    const std::vector<float> phases = Phases();
    // Both start outside the range a phase may have, so the first phase replaces them.
    float lo = 10.0f;
    float hi = -1.0f;
    for (float p : phases) {
        EXPECT_GE(p, 0.0f);
        EXPECT_LE(p, 2.0f * kPi);
        lo = std::min(lo, p);
        hi = std::max(hi, p);
    }
    EXPECT_LT(lo, 0.5f);  // scattered over the turn, not bunched
    EXPECT_GT(hi, 2.0f * kPi - 0.5f);
    scene.Frame(0.02f);
    // Another frame must leave the phases exactly as they were; drawing them again would make the
    // spears jump.
    EXPECT_EQ(Phases(), phases);
}

// A time and a phase, with the distance the spear should then stand out from its rest position.
struct ThrustCase {
    const char* name;
    float t;
    float phase;
    float reach;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const ThrustCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrowSlitsThrust : public ::testing::TestWithParam<ThrustCase> {};

TEST_P(ArrowSlitsThrust, FollowsTheEighthPowerOfTheCosine) {
    const ThrustCase& c = GetParam();
    EXPECT_NEAR(ArrowSlits::Thrust(c.t, c.phase), c.reach, 1e-4f);
}

// At phase zero the values follow 1.5 times the eighth power of cos(2t). The even power makes the
// cosine's negative half a thrust as well, so the peak returns every quarter turn of t. For the
// last case cos(0.4102928) is about 0.917, its eighth power 0.5, and the reach 0.75.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArrowSlitsThrust,
    ::testing::Values(ThrustCase{"PhaseZeroFullyOutAtZero", 0.0f, 0.0f, 1.5f},
                      ThrustCase{"AgainAQuarterTurnLater", kPi / 2.0f, 0.0f, 1.5f},
                      ThrustCase{"AndTwoLater", kPi, 0.0f, 1.5f},
                      ThrustCase{"RestingWhenTheCosineIsZero", kPi / 4.0f, 0.0f, 0.0f},
                      ThrustCase{"PhaseShiftsIt", 0.0f, kPi / 2.0f, 0.0f},
                      ThrustCase{"HalfOutAboutAFifthOfASecondFromThePeak", 0.2051464f, 0.0f,
                                 0.75f}),
    [](const auto& p) { return std::string(p.param.name); });

// The steps cover about 27 seconds, some 17 thrusts. The bounds have no tolerance, so even
// rounding may not carry a spear past them.
TEST(ArrowSlitsThrustRange, NeverInsideTheSlitNorBeyondItsReach) {
    for (int i = 0; i < 2000; ++i) {
        const float reach = ArrowSlits::Thrust(0.0137f * static_cast<float>(i), 1.1f);
        EXPECT_GE(reach, 0.0f);
        EXPECT_LE(reach, 1.5f);
    }
}

// The spears are moved through their group's world-to-local, worked out once a frame: each must
// stand where SetPosition would put it, to the bit, with the groups turned and moved as they like.
TEST_F(ArrowSlitsTest, EverySpearMovesAlongItsForwardByTheClock) {
    slits->SetPosition(glm::vec3(30.0f, -5.0f, 12.0f));
    slits->SetRotation(AngleAxis(70.0f, kWorldUp));
    slits->SetLocalScale(glm::vec3(1.2f));  // uniform: a lossy scale under a turn is no pose
    slits->child(3)->SetLocalPosition(glm::vec3(4.0f, 4.0f, 4.0f));
    slits->child(5)->SetLocalRotation(AngleAxis(-20.0f, glm::vec3(0.2f, 1.0f, 0.1f)));
    Start();
    const std::vector<glm::vec3> rest = RestPositions();
    const std::vector<float> phases = Phases();
    const std::vector<NodeHandle> spears = Spears();
    ASSERT_EQ(spears.size(), 160u);
    for (int frame = 0; frame < 40; ++frame) {
        scene.Frame(0.05f);
        // Read after the frame has run, so it is the time the spears were just moved by.
        const float t = scene.clock().time;
        // Group order, row order and offset order are the creation order.
        for (size_t k = 0; k < spears.size(); ++k) {
            // The direction is the node's own, with the turns of the slits and its group in it,
            // while the rest position stays fixed to the axis.
            const glm::vec3 expected =
                rest[k] + spears[k]->forward() * ArrowSlits::Thrust(t, phases[k]);
            // The world position is worked back through the parents and picks up rounding, so it
            // gets a tolerance. The local position below is what was stored and must match
            // exactly, so even regrouping the sum in expected could change its last bits and fail
            // the test.
            EXPECT_LT(glm::distance(spears[k]->position(), expected), 1e-4f) << "spear " << k;
            const glm::vec3 local = spears[k]->parent()->InverseTransformPoint(expected);
            const glm::vec3 stored = spears[k]->localPosition();
            EXPECT_TRUE(local.x == stored.x && local.y == stored.y && local.z == stored.z)
                << "spear " << k;
        }
    }
}

TEST_F(ArrowSlitsTest, AStoppedClockAllButFreezesTheSpears) {
    Start();
    const std::vector<NodeHandle> spears = Spears();
    const glm::vec3 before = spears[5]->position();
    // One second of frames advances the game by only 0.0001 seconds. A spear at its fastest moves
    // about 5.3 units a second, so it shifts by roughly 0.0005, well under the limit.
    scene.clock().timeScale = 0.0001f;
    for (int i = 0; i < 60; ++i) scene.Frame(1.0f / 60.0f);
    EXPECT_LT(glm::distance(spears[5]->position(), before), 0.01f);
}

TEST(ArrowSlitsWithoutGroups, ASlitsNodeWithTooFewChildrenStillMakesItsSpears) {
    Scene scene;
    NodeHandle node = scene.CreateNode("ArrowSlits");
    scene.CreateNode("Group0", node);
    // The template is set by hand before the first frame, as this node does not come from
    // PlaceArrowSlits and its spears are made from it.
    node->AddComponent<ArrowSlits>()->spearTemplate = MakeSpearTemplate();
    scene.Frame(0.02f);
    EXPECT_EQ(node->child(0)->childCount(), 20);
    // The one group there takes its 20 spears, and the 140 of the other seven groups hang directly
    // from the slits node beside it.
    EXPECT_EQ(node->childCount(), 1 + 140);
}

}  // namespace
}  // namespace hk::siege
