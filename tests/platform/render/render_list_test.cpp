// What a frame draws, gathered without GL: batches per mesh, levels of detail, hidden and
// inactive things, draw order, trails and lines, and how pose tables reach the models.

#include "platform/render/render_list.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/model.h"
#include "platform/render/posing.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/camera_shake.h"
#include "platform/ui/input.h"
#include "test_models.h"
#include "test_motions.h"

namespace hk {
namespace {

/// A camera looking at the origin from 20 units away along -z, on a 1280 x 720 screen.
void AddCamera(Scene& scene) {
    scene.Get<Input>().SetScreen(Screen{1280, 720, 1.0f});
    Node& cam = *scene.CreateNode("Main Camera");
    cam.tag = "MainCamera";
    // The camera looks along +z, so a greater z is further away: z = 9 is 29 units off and z = 400
    // is 420.
    cam.SetPositionAndRotation({0, 0, -20}, LookRotation({0, 0, 1}));
    cam.AddComponent<Camera>();
}

// The builder is kept for the whole test because what it saw in one build can matter in the next,
// as with occluders. The list is filled anew by each Build and describes only the latest frame.
class RenderListTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestModels();
        AddCamera(scene);
    }
    // The node is named after its mesh, and the name is not checked here, so a test can also ask
    // for a mesh that does not exist.
    Node& Add(const std::string& mesh, glm::vec3 at, float scale = 1.0f) {
        Node& n = *scene.CreateNode(mesh);
        n.SetLocalPosition(at);
        n.SetLocalScale(glm::vec3(scale));
        n.AddComponent<Renderable>(mesh);
        return n;
    }
    // Sums over all batches, because one mesh can be spread over several when their textures
    // differ.
    int InstancesOf(const std::string& meshName) const {
        int n = 0;
        for (const MeshBatch& b : list.batches) {
            if (LibraryMeshes()[static_cast<std::size_t>(b.mesh)].name == meshName)
                n += static_cast<int>(b.instances.size());
        }
        return n;
    }
    // The scene's frame must run before the gathering, so that animators, trails and camera shake
    // are up to date when the list is built.
    void Build() {
        scene.Frame(1.0f / 60.0f);
        builder.Build(scene, list);
    }
    Scene scene;
    RenderListBuilder builder;
    RenderList list;
};

TEST_F(RenderListTest, AShakingCameraDrawsFromItsShakenPlace) {
    Build();
    const glm::vec3 still = list.cameraPosition;
    const glm::mat4 view = list.view;
    auto* shake = scene.Find("Main Camera")->AddComponent<CameraShake>();
    shake->Shake(0.5f, 1.0f);
    Build();
    // The offset is read after the build, since the frame inside it is what moves the shake on. It
    // must not be zero, or the checks below would pass without any shake.
    const glm::vec3 o = shake->offset();
    ASSERT_GT(glm::length(o), 0.0f);
    EXPECT_NEAR(glm::distance(list.cameraPosition, still + o), 0.0f, 1e-5f);
    // A point seen from the shaken place moves the other way in view space.
    const glm::vec4 p(1, 2, 3, 1);
    const glm::vec3 moved = glm::vec3(list.view * p) - glm::vec3(view * p);
    // The zero in w makes this a direction, so the view matrix turns it without adding the
    // camera's position.
    const glm::vec3 expected = glm::vec3(view * glm::vec4(-o, 0.0f));
    EXPECT_NEAR(glm::distance(moved, expected), 0.0f, 1e-4f);
    EXPECT_EQ(scene.Find("Main Camera")->position(), still) << "the camera's node stays";
}

TEST_F(RenderListTest, CopiesOfAMeshShareOneBatch) {
    for (int i = 0; i < 5; ++i) Add("test_rod", {static_cast<float>(i), 0, 0});
    Add("test_block", {0, 2, 0});
    Build();
    EXPECT_EQ(InstancesOf("test_rod"), 5);
    EXPECT_EQ(InstancesOf("test_block"), 1);
    // Six nodes with two meshes between them give two batches, whatever the number of copies.
    EXPECT_EQ(list.batches.size(), 2u);
}

TEST_F(RenderListTest, HiddenInactiveAndUnknownDrawNothing) {
    Add("test_rod", {0, 0, 0}).GetComponent<Renderable>()->visible = false;
    Node& parent = *scene.CreateNode("Parent");
    Node& child = *scene.CreateNode("Child", parent.handle());
    child.AddComponent<Renderable>("test_block");
    // The parent is switched off, not the child that draws, so this checks that being inactive is
    // passed down.
    parent.SetActive(false);
    Add("teapot", {0, 0, 0});
    Build();
    EXPECT_TRUE(list.batches.empty());
    EXPECT_EQ(list.instanceCount(), 0);
}

TEST_F(RenderListTest, EmissionTexturesSplitBatchesAndMaterialsStayPerNode) {
    auto lit = MakeSolidTexture("lit", glm::vec4(1.0f));
    Add("test_block", {0, 0, 0})
        .GetComponent<Renderable>()
        ->material.SetTexture(kEmissionTexture, lit);
    // The second block has the same mesh and differs in colour and texture. The colour is stored
    // with the instance, so it needs no batch of its own; the emission texture belongs to the
    // batch and does.
    Add("test_block", {2, 0, 0}).GetComponent<Renderable>()->material.color = glm::vec4(1, 0, 0, 1);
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
    Add("test_crawler", {0, 0, 0}, 0.13f);    // near: full detail, instanced
    Add("test_crawler", {0, 0, 400}, 0.13f);  // far: moved on the CPU
    Build();
    EXPECT_EQ(InstancesOf("test_crawler/body"), 1);
    // The far crawler must not turn up as instances of its coarser meshes either: its triangles go
    // into the moved batch instead.
    EXPECT_EQ(InstancesOf("test_crawler/body_lod1") + InstancesOf("test_crawler/body_lod2"), 0);
    EXPECT_FALSE(list.moved.indices.empty());
    // The vertices are one flat array of floats, so its length must be a whole number of vertices.
    EXPECT_EQ(list.moved.vertices.size() % MovedMeshes::kFloats, 0u);
}

TEST_F(RenderListTest, CreaturesBehindAnOccluderAreNotDrawn) {
    Add("test_pillar", {0, -20, 0});
    Build();                                 // the pillar is seen once before it hides anything
    Add("test_crawler", {0, 0, 9}, 0.13f);   // straight behind the pillar
    Add("test_crawler", {0, 0, -9}, 0.13f);  // in front of it
    // The same builder has already seen the pillar, so it can now hide what stands behind it. Seen
    // from z = -20, the crawler at z = 9 is past the pillar and the one at z = -9 is before it,
    // which leaves one body.
    Build();
    EXPECT_EQ(InstancesOf("test_crawler/body"), 1);
}

TEST_F(RenderListTest, TrailsAndLineStripsBecomeRibbons) {
    Node& arrow = Add("test_rod", {0, 0, 0});
    auto* trail = arrow.AddComponent<Trail>();
    // Ten seconds is far longer than these few frames, so no point of the trail runs out while
    // they are counted.
    trail->time = 10.0f;
    for (int i = 0; i < 4; ++i) {
        arrow.SetLocalPosition(glm::vec3(static_cast<float>(i), 0.0f, 0.0f));
        Build();
    }
    // Four places give four points and so three segments, each of six vertices: 18 in all.
    EXPECT_EQ(list.ribbons.size(), 3u * 6u) << "three segments of two triangles";
    Node& beam = *scene.CreateNode("Beam");
    auto* line = beam.AddComponent<LineStrip>();
    // The trail is stopped and emptied, so that ribbons counted from here on can only come from
    // the line strip.
    trail->emitting = false;
    trail->Clear();
    Build();
    EXPECT_TRUE(list.ribbons.empty()) << "a line strip at the origin draws nothing";
    // Moving one end gives the strip a length: a single segment of two triangles.
    line->SetPosition(1, {0, 0, 5});
    Build();
    EXPECT_EQ(list.ribbons.size(), 6u);
}

TEST_F(RenderListTest, OccludersComeFirstAndShadowTheirOwnShape) {
    // The rod is added before the pillar, so finding the pillar in the first batch shows that the
    // order comes from sorting and not from the order of adding.
    Add("test_rod", {0, 0, 0});
    Add("test_pillar", {0, -40, 30});
    Build();
    ASSERT_EQ(list.batches.size(), 2u);
    EXPECT_EQ(LibraryMeshes()[static_cast<std::size_t>(list.batches[0].mesh)].name, "test_pillar");
    ASSERT_EQ(list.shadows.sceneryMeshes.size(), 1u) << "the pillar casts its own shape";
    EXPECT_EQ(list.shadows.proxies.size(), 1u) << "the rod casts an ellipsoid";
}

/// A crawler whose animator plays `state`, posed by `table`.
Node& AddCrawler(Scene& scene, const char* state, PoseTableRef table) {
    // The animator sits on the outer node and the model on its child, so the renderable has to
    // find its animator further up. The chosen state is the graph's default, so it plays without a
    // call to Play.
    AnimatorGraph g;
    g.name = "TestCrawler";
    g.states = {MakeState("Walk", 1.0f, true), MakeState("Lunge", 1.0f, true)};
    g.defaultState = state;
    Node& n = *scene.CreateNode("Crawler");
    n.SetLocalScale(glm::vec3(0.13f));
    n.AddComponent<Animator>(MakeAnimatorGraph(std::move(g)));
    scene.CreateNode("Model", n.handle())->AddComponent<Renderable>("test_crawler")->pose =
        std::move(table);
    return n;
}

TEST_F(RenderListTest, TheTablesMotionPosesTheModelAndProblemsAreReportedOnce) {
    struct Case {
        const char* state;
        PoseTableRef table;
        const char* error;     // "" for none
        const Motion* motion;  // what the model plays
    };
    const TestMotions& motions = UseTestMotions();
    const PoseTableRef crawl = MakePoseTable(Rig::Crawler, {{"Walk", motions.rear}});
    // The first case is sound and plays its motion without an error. The others have a state with
    // no row, no table at all, and a table for another rig; each of them is reported and falls
    // back to standing.
    const Case cases[] = {
        {"Walk", crawl, "", motions.rear},
        {"Lunge", crawl, "no motion in its pose table for the animator state \"Lunge\"", &Stand()},
        {"Walk", nullptr, "has no pose table for the Crawler rig", &Stand()},
        {"Walk", MakePoseTable(Rig::Humanoid, {{"Walk", motions.reach}}),
         "has a pose table for the Humanoid rig, but its model is on the Crawler rig", &Stand()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state + std::string(" ") + c.error);
        // Each case gets its own scene and builder, so a report made in one cannot silence the
        // same report in another.
        Scene posed;
        AddCamera(posed);
        RenderListBuilder fresh;
        Node& n = AddCrawler(posed, c.state, c.table);
        testing::internal::CaptureStderr();
        // Two frames are built, so an error reported every frame would show up twice. They also
        // carry the clock to 0.5 s, away from the motion's start.
        for (int f = 0; f < 2; ++f) {
            posed.Frame(0.25f);
            fresh.Build(posed, list);
        }
        const std::string errors = testing::internal::GetCapturedStderr();
        const std::string::size_type at = errors.find(c.error);
        EXPECT_NE(at, std::string::npos) << errors;
        if (*c.error) {
            EXPECT_EQ(errors.find(c.error, at + 1), std::string::npos) << "once";
        } else {
            EXPECT_EQ(errors, "");
        }

        // The instances are the model posed by that motion.
        const Animator& animator = *n.GetComponent<Animator>();
        // Puts together by hand the input the builder should have used. The seed comes from the
        // child that holds the model, not from the node with the animator.
        PoseInput in;
        in.motion = c.motion;
        in.normalizedTime = animator.normalizedTime();
        in.stateTime = animator.stateTime();
        in.time = posed.clock().time;
        in.seed = n.child(0)->handle().id().index;
        std::vector<glm::mat4> pose;
        const Model& model = *FindModel("test_crawler");
        PoseModel(model, in, pose);
        // The crawler stands at the origin without a turn and its child adds nothing, so the world
        // matrix is the scale alone.
        const glm::mat4 world = glm::scale(glm::mat4(1.0f), glm::vec3(0.13f));
        bool found = false;
        for (const MeshBatch& b : list.batches) {
            if (b.mesh != model.parts[1].mesh) continue;  // the legs
            ASSERT_FALSE(b.instances.empty());
            // The pose is in model space, so the world matrix goes on its left.
            const glm::mat4 expected = world * pose[1];
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(glm::distance(b.instances[0].model[k], expected[k]), 0.0f, 1e-4f);
            found = true;
        }
        // Without this, a list that held no legs at all would skip every comparison and pass.
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace hk
