// An arrow on its own: the trail that shows its damage, its five-second life and the trail's
// stop.

#include "siege/defenders/arrow.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/render/renderable.h"
#include "siege/scene/defender_templates.h"

namespace hk::siege {
namespace {

// One row of the damage table. Width is 0.05 per point of damage, and green and blue fall by one
// ninth for each point above 1: damage 3.5 gives 0.175 wide and 1 - 2.5 / 9 = 0.722.
struct TrailCase {
    const char* name;
    float damage;
    float width;
    float greenAndBlue;
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const TrailCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrowTrail : public ::testing::TestWithParam<TrailCase> {};

TEST_P(ArrowTrail, WidthAndColourFollowTheDamage) {
    const TrailCase& c = GetParam();
    Scene scene;
    NodeHandle node = scene.Instantiate(MakeArrowTemplate(), glm::vec3(0.0f), kIdentity);
    // Damage goes in before the first frame, because the arrow's set-up runs in that frame and the
    // trail is read right after it.
    node->GetComponent<Arrow>()->damage = c.damage;
    scene.Frame(0.02f);
    const Trail& trail = *node->GetComponent<Arrow>()->tr;
    EXPECT_NEAR(trail.startWidth, c.width, 1e-5f);
    // Both ends carry the same colour, so the tint does not fade along the trail.
    for (const glm::vec4& color : {trail.startColor, trail.endColor}) {
        EXPECT_FLOAT_EQ(color.r, 1.0f);
        EXPECT_NEAR(color.g, c.greenAndBlue, 1e-3f);
        EXPECT_NEAR(color.b, c.greenAndBlue, 1e-3f);
        EXPECT_FLOAT_EQ(color.a, 1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ArrowTrail,
                         ::testing::Values(TrailCase{"White", 1.0f, 0.05f, 1.0f},
                                           TrailCase{"Level10", 3.5f, 0.175f, 0.722f},
                                           TrailCase{"PureRed", 10.0f, 0.5f, 0.0f},
                                           TrailCase{"PastRedIsNotClamped", 19.0f, 0.95f, -1.0f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ArrowLife, RemovesItselfFiveSecondsAfterItsSetUp) {
    Scene scene;
    NodeHandle node = scene.Instantiate(MakeArrowTemplate(), glm::vec3(0.0f), kIdentity);
    scene.Frame(0.1f);  // set-up at game time 0.1
    // These 49 frames bring the clock to about 5.0, only 4.9 seconds after the set-up, so the
    // arrow must still be there. Two more frames pass 5.1, the second leaving room for rounding in
    // the summed times.
    for (int i = 0; i < 49; ++i) scene.Frame(0.1f);
    EXPECT_TRUE(node);
    scene.Frame(0.1f);
    scene.Frame(0.1f);
    EXPECT_FALSE(node);
}

TEST(ArrowLife, StopTrailStopsEmittingAndKeepsTheRest) {
    Scene scene;
    NodeHandle node = scene.Instantiate(MakeArrowTemplate(), glm::vec3(0.0f), kIdentity);
    scene.Frame(0.02f);
    Arrow& arrow = *node->GetComponent<Arrow>();
    EXPECT_TRUE(arrow.tr->emitting);
    arrow.StopTrail();
    EXPECT_FALSE(arrow.tr->emitting);
    // The width for damage 1, which shows that stopping leaves the trail's look alone.
    EXPECT_FLOAT_EQ(arrow.tr->startWidth, 0.05f);
    // Nothing is expected after this second call: the check is that it returns with a null trail.
    arrow.tr = nullptr;
    arrow.StopTrail();  // an arrow without a trail has nothing to stop
}

}  // namespace
}  // namespace hk::siege
