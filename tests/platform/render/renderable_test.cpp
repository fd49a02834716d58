/*
 * Checks the data that drawable nodes carry, apart from the gathering of a frame. Materials keep
 * textures by name and textures are plain pixels in memory, so those tests read results back
 * directly. Trails change only as the scene's frames run, so their tests move a node, step the
 * scene and count the points left. Line strips are set and read by index, with no scene at all.
 */
#include "platform/render/renderable.h"

#include <gtest/gtest.h>

#include "platform/core/node.h"
#include "platform/core/scene.h"

namespace hk {
namespace {

TEST(MaterialTest, TexturePropertiesAreSetReplacedAndRemovedByName) {
    Material m;
    auto a = MakeSolidTexture("a", glm::vec4(1.0f));
    auto b = MakeSolidTexture("b", glm::vec4(0.0f));
    m.SetTexture(kEmissionTexture, a);
    m.SetTexture("_Other", b);
    EXPECT_EQ(m.GetTexture(kEmissionTexture), a);
    m.SetTexture(kEmissionTexture, b);
    EXPECT_EQ(m.GetTexture(kEmissionTexture), b);
    // Setting a name again replaces its entry, so two names leave two entries.
    EXPECT_EQ(m.textures.size(), 2u);
    m.SetTexture(kEmissionTexture, nullptr);
    EXPECT_FALSE(m.HasTexture(kEmissionTexture));
    EXPECT_EQ(m.GetTexture("_Other"), b);
}

TEST(MaterialTest, EachRenderableOwnsItsMaterial) {
    Scene scene;
    Node& n1 = *scene.CreateNode("a");
    Node& n2 = *scene.CreateNode("b");
    auto* r1 = n1.AddComponent<Renderable>("turret_base");
    auto* r2 = n2.AddComponent<Renderable>("turret_base");
    // Assignment has to copy: the texture set on r2 next must not show up on r1.
    r2->material = r1->material;
    r2->material.SetTexture(kEmissionTexture, MakeSolidTexture("lit", glm::vec4(1.0f)));
    EXPECT_FALSE(r1->material.HasTexture(kEmissionTexture));
}

TEST(TextureTest, BandTextureLightsOneBandPerLevelFromTheBottom) {
    const glm::vec4 off(0, 0, 0, 1), on(1, 1, 1, 1);
    // Counts runs of lit rows rather than the rows themselves, so a band's thickness doesn't
    // matter. It reads the first byte of each row's first pixel, at four bytes a pixel.
    auto count = [](const TextureRef& t) {
        int lit = 0;
        bool inBand = false;
        for (int y = 0; y < t->height; ++y) {
            const bool l = t->rgba[static_cast<std::size_t>(y * t->width * 4)] > 128;
            if (l && !inBand) ++lit;
            inBand = l;
        }
        return lit;
    };
    for (int bands : {0, 1, 3, 6}) {
        EXPECT_EQ(count(MakeBandTexture("t", off, on, bands)), bands) << bands;
    }
    auto three = MakeBandTexture("t", off, on, 3);
    // Rows run from the top down, so this one is seven from the bottom edge, inside the lowest
    // band.
    const auto bottomRow = static_cast<std::size_t>((three->height - 7) * three->width * 4);
    EXPECT_GT(three->rgba[bottomRow], 128) << "bands fill from the bottom";
}

TEST(TrailTest, RecordsWhileEmittingAndForgetsOldPoints) {
    Scene scene;
    Node& n = *scene.CreateNode("Arrow");
    auto* trail = n.AddComponent<Trail>();
    // Three frames of 0.02 seconds keep all three points, while the ten later ones last 0.2
    // seconds, twice the limit.
    trail->time = 0.1f;
    for (int i = 0; i < 3; ++i) {
        n.SetLocalPosition(glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
        scene.Frame(0.02f);
    }
    EXPECT_EQ(trail->points().size(), 3u);
    trail->emitting = false;
    for (int i = 0; i < 10; ++i) scene.Frame(0.02f);
    EXPECT_TRUE(trail->points().empty()) << "points older than `time` go";
}

TEST(TrailTest, StandingStillAddsNoPoints) {
    Scene scene;
    Node& n = *scene.CreateNode("Arrow");
    auto* trail = n.AddComponent<Trail>();
    trail->time = 10.0f;
    // The first frame records where the node is; the other four find it in the same place.
    for (int i = 0; i < 5; ++i) scene.Frame(0.02f);
    EXPECT_EQ(trail->points().size(), 1u);
}

TEST(LineStripTest, TwoPointsSetByIndexAndBadIndexesRefused) {
    LineStrip line;
    line.SetPosition(1, glm::vec3(0, 0, 5));
    // Indexes 2 and -1 are ignored and leave both ends as they were, and reading index 7 gives
    // zero.
    line.SetPosition(2, glm::vec3(9));
    line.SetPosition(-1, glm::vec3(9));
    EXPECT_EQ(line.GetPosition(0), glm::vec3(0));
    EXPECT_EQ(line.GetPosition(1), glm::vec3(0, 0, 5));
    EXPECT_EQ(line.GetPosition(7), glm::vec3(0));
}

}  // namespace
}  // namespace hk
