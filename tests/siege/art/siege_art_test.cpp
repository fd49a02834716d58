// The siege's models: all there and sound, creatures cheaper far away, spiders on eight legs,
// the tower drawn first and the ground last.

#include "siege/art/siege_art.h"

#include <gtest/gtest.h>

#include "platform/render/model.h"
#include "platform/render/model_checks.h"

namespace hk::siege {
namespace {

// Registers the siege's art, looks models up by name and checks the properties that drawing and
// posing lean on: sound parts, detail levels, leg rigs, shadows and draw order. Every test calls
// UseSiegeArt before its first lookup, so each can run alone or in any order. The table feeds only
// the first test; the others name the few models they concern, so a new model has to be added in
// each place that applies to it.
constexpr const char* kSiegeModels[] = {
    "tower",      "ground",      "upgrade_zone", "side_indicator", "spider_normal", "spider_fast",
    "spider_big", "spider_boss", "princess",     "bowman",         "bow",           "spearman",
    "spear",      "arrow",       "crossbow",     "crossbow_bow",   "bolt",          "oil_pot",
    "blood",      "marker",      "gate_left",    "gate_right",
};

TEST(SiegeArtTest, EveryModelIsThereWithValidParts) {
    UseSiegeArt();
    for (const char* name : kSiegeModels) ExpectValidModel(name);
}

TEST(SiegeArtTest, CreaturesHaveCheaperFarVersions) {
    UseSiegeArt();
    const auto& meshes = LibraryMeshes();
    for (const char* name : {"spider_normal", "spider_fast", "spider_big", "spider_boss", "bowman",
                             "spearman", "princess"}) {
        SCOPED_TRACE(name);
        const Model* model = FindModel(name);
        ASSERT_NE(model, nullptr);
        EXPECT_GT(model->detailRadius, 0.0f);
        int near = 0, far = 0;
        for (const ModelPart& p : model->parts) {
            if (p.mesh < 0) continue;
            near += meshes[static_cast<std::size_t>(p.mesh)].data.triangleCount();
            // A part without a far mesh counts at its full cost, so parts that never get cheaper
            // pull the two sums together.
            const int f = p.lodMesh[1] >= 0 ? p.lodMesh[1] : p.mesh;
            far += meshes[static_cast<std::size_t>(f)].data.triangleCount();
        }
        // Integer arithmetic: with 1000 triangles near, the bound is 666 and the far version may
        // have at most 665.
        EXPECT_LT(far, near * 2 / 3) << "the far version costs a good deal less";
    }
}

TEST(SiegeArtTest, SpidersStandOnTheirFeetWithEightLegs) {
    UseSiegeArt();
    for (const char* name : {"spider_normal", "spider_fast", "spider_big", "spider_boss"}) {
        const Model* model = FindModel(name);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->rig, Rig::Crawler) << name;
        ASSERT_EQ(model->legs.size(), 8u) << name;
        for (const LegRig& leg : model->legs) {
            EXPECT_FLOAT_EQ(leg.foot.y, 0.0f) << name;
            // The leg can reach its foot.
            EXPECT_LT(glm::distance(leg.hip, leg.foot), leg.femur + leg.tibia) << name;
        }
        for (const ModelPart& p : model->parts) {
            // Legs are too thin to shadow well at a distance: the body's shadow stands for them.
            EXPECT_EQ(p.castsShadow, p.role == crawler_joint::kBody) << name;
        }
    }
}

TEST(SiegeArtTest, TheTowerIsDrawnFirstAndTheGroundLast) {
    UseSiegeArt();
    struct Case {
        const char* name;
        int drawOrder;
        bool sceneryShadow;
    };
    // Lower numbers come first here: tower 0, the zone and bowman 1, ground 2.
    for (const Case& c : {Case{"tower", 0, true}, Case{"ground", 2, false},
                          Case{"upgrade_zone", 1, true}, Case{"bowman", 1, false}}) {
        const Model* model = FindModel(c.name);
        ASSERT_NE(model, nullptr) << c.name;
        EXPECT_EQ(model->drawOrder, c.drawOrder) << c.name;
        EXPECT_EQ(model->sceneryShadow, c.sceneryShadow) << c.name;
    }
    // The loop has already asserted that the tower exists, so this lookup can be dereferenced.
    EXPECT_GT(FindModel("tower")->occluder.x, 0.0f) << "what climbs behind it is not drawn";
}

}  // namespace
}  // namespace hk::siege
