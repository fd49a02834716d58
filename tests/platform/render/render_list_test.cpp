// What a frame draws, gathered without GL: batches per mesh, levels of detail, hidden and
// inactive things, trails and lines, and draw calls that do not grow with the spider count.

#include "platform/render/render_list.h"

#include <gtest/gtest.h>

#include "content/siege/art/siege_art.h"
#include "content/zombies/art/zombie_art.h"

#include <string>

#include "content/showcase_scene.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/model.h"
#include "platform/ui/camera.h"
#include "platform/ui/input.h"

namespace hk {
namespace {

// The game's art these cases draw on.
const bool kArtInUse = (UseSiegeArt(), UseZombieArt(), true);

/// A scene with a camera looking at the origin from 20 units away along -z.
class RenderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.Get<Input>().SetScreen(Screen{1280, 720, 1.0f});
        Node& cam = *scene.CreateNode("Main Camera");
        cam.tag = "MainCamera";
        cam.SetPositionAndRotation({0, 0, -20}, LookRotation({0, 0, 1}));
        cam.AddComponent<Camera>();
    }
    Node& Add(const std::string& mesh, glm::vec3 at, float scale = 1.0f) {
        Node& n = *scene.CreateNode(mesh);
        n.SetLocalPosition(at);
        n.SetLocalScale(glm::vec3(scale));
        n.AddComponent<Renderable>(mesh);
        return n;
    }
    int InstancesOf(const std::string& meshName) const {
        int n = 0;
        for (const MeshBatch& b : list.batches) {
            if (LibraryMeshes()[static_cast<std::size_t>(b.mesh)].name == meshName)
                n += static_cast<int>(b.instances.size());
        }
        return n;
    }
    void Build() {
        scene.Frame(1.0f / 60.0f);
        builder.Build(scene, list);
    }
    Scene scene;
    RenderListBuilder builder;
    RenderList list;
};

TEST_F(RenderListTest, CopiesOfAMeshShareOneBatch) {
    for (int i = 0; i < 5; ++i) Add("arrow", {static_cast<float>(i), 0, 0});
    Add("bolt", {0, 2, 0});
    Build();
    EXPECT_EQ(InstancesOf("arrow"), 5);
    EXPECT_EQ(InstancesOf("bolt"), 1);
    EXPECT_EQ(list.batches.size(), 2u);
}

TEST_F(RenderListTest, HiddenInactiveAndUnknownDrawNothing) {
    Add("arrow", {0, 0, 0}).GetComponent<Renderable>()->visible = false;
    Node& parent = *scene.CreateNode("Parent");
    Node& child = *scene.CreateNode("Child", parent.handle());
    child.AddComponent<Renderable>("bolt");
    parent.SetActive(false);
    Add("teapot", {0, 0, 0});
    Build();
    EXPECT_TRUE(list.batches.empty());
    EXPECT_EQ(list.instanceCount(), 0);
}

TEST_F(RenderListTest, EmissionTexturesSplitBatchesAndMaterialsStayPerNode) {
    auto lit = MakeSolidTexture("lit", glm::vec4(1.0f));
    Add("turret_base", {0, 0, 0})
        .GetComponent<Renderable>()
        ->material.SetTexture(kEmissionTexture, lit);
    Add("turret_base", {2, 0, 0}).GetComponent<Renderable>()->material.color =
        glm::vec4(1, 0, 0, 1);
    Build();
    ASSERT_EQ(list.batches.size(), 2u);
    int textured = 0;
    for (const MeshBatch& b : list.batches) {
        if (b.emissionTexture == lit) ++textured;
        if (!b.emissionTexture) {
            EXPECT_EQ(b.instances.front().color, glm::vec4(1, 0, 0, 1));
        }
    }
    EXPECT_EQ(textured, 1);
}

TEST_F(RenderListTest, FarCreaturesAreMovedIntoOneBatchNearOnesStayInstanced) {
    Add("spider_normal", {0, 0, 0}, 0.13f);    // near: full detail, instanced
    Add("spider_normal", {0, 0, 400}, 0.13f);  // far: moved on the CPU
    Build();
    EXPECT_EQ(InstancesOf("spider_normal/body"), 1);
    EXPECT_EQ(InstancesOf("spider_normal/body_lod1") + InstancesOf("spider_normal/body_lod2"), 0);
    EXPECT_FALSE(list.moved.indices.empty());
    EXPECT_EQ(list.moved.vertices.size() % MovedMeshes::kFloats, 0u);
}

TEST_F(RenderListTest, CreaturesBehindTheTowerAreNotDrawn) {
    Add("tower", {0, -20, 0});
    Build();                                  // the tower is seen once before it hides anything
    Add("spider_normal", {0, 0, 9}, 0.13f);   // straight behind the tower
    Add("spider_normal", {0, 0, -9}, 0.13f);  // in front of it
    Build();
    EXPECT_EQ(InstancesOf("spider_normal/body"), 1);
}

TEST_F(RenderListTest, TrailsAndLineStripsBecomeRibbons) {
    Node& arrow = Add("arrow", {0, 0, 0});
    auto* trail = arrow.AddComponent<Trail>();
    trail->time = 10.0f;
    for (int i = 0; i < 4; ++i) {
        arrow.SetLocalPosition(glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
        Build();
    }
    EXPECT_EQ(list.ribbons.size(), 3u * 6u) << "three segments of two triangles";
    Node& beam = *scene.CreateNode("Turret");
    auto* line = beam.AddComponent<LineStrip>();
    trail->emitting = false;
    trail->Clear();
    Build();
    EXPECT_TRUE(list.ribbons.empty()) << "a line strip at the origin draws nothing";
    line->SetPosition(1, {0, 0, 5});
    Build();
    EXPECT_EQ(list.ribbons.size(), 6u);
}

TEST(RenderListShowcaseTest, DrawCallsStayFlatAsSpidersMultiply) {
    int calls[2] = {0, 0};
    const int counts[2] = {30, 1000};
    for (int k = 0; k < 2; ++k) {
        Scene scene(3);
        ShowcaseOptions o;
        o.spiders = counts[k];
        BuildShowcaseScene(scene, o);
        RenderListBuilder builder;
        RenderList list;
        for (int f = 0; f < 3; ++f) {
            scene.Frame(1.0f / 60.0f);
            builder.Build(scene, list);
        }
        calls[k] = list.drawCalls();
    }
    EXPECT_LT(calls[1], 60);
    EXPECT_LE(calls[1] - calls[0], 4) << "only a few more meshes appear, never one per spider";
}

}  // namespace
}  // namespace hk
