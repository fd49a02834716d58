// The model library: recipes run once and only when the library is read, models keep their
// names, parts point at real meshes of one surface pattern, and a model's draw order reaches its
// meshes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model_checks.h"
#include "platform/render/model.h"
#include "platform/render/model_build.h"
#include "platform/render/renderable.h"
#include "test_models.h"

namespace hk {
namespace {

// Registers recipes with the model library and checks when they run and what they leave there. A
// recipe is a plain function that appends to the library's mesh and model lists; UseModels only
// takes note of it, and the next read, such as FindModel, runs it. The library outlives each test,
// so models added by one are still there for the next. This counter is global because a plain
// function has no other place to count its runs, and the test that expects 0 needs LazyRecipe to
// be unused before it.
int lazyRuns = 0;

void LazyRecipe(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    ++lazyRuns;
    MeshData d;
    MeshBuilder(d).Box(glm::vec3(0.0f), glm::vec3(1.0f));
    Model m = SinglePartModel(meshes, "library_test_lazy", std::move(d));
    // Set on the model alone; the library has to pass it on to the meshes, which the test below
    // checks.
    m.drawOrder = 2;
    models.push_back(std::move(m));
}

// Takes the name "cube", which the library already holds, but with a sphere's shape, so replacing
// the old model would be a real change.
void ClashingRecipe(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    MeshData d;
    MeshBuilder(d).Sphere(glm::vec3(0.0f), glm::vec3(1.0f), 0);
    models.push_back(SinglePartModel(meshes, "cube", std::move(d)));
}

// Registering the same function again has no effect, whether it is still waiting or has already
// run: three calls to UseModels lead to one run and one entry in the name list.
TEST(ModelLibraryTest, ARecipeRunsOnceWhenTheLibraryIsNextRead) {
    UseModels(LazyRecipe);
    UseModels(LazyRecipe);
    EXPECT_EQ(lazyRuns, 0) << "taking a recipe builds nothing yet";
    const Model* model = FindModel("library_test_lazy");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(lazyRuns, 1);
    UseModels(LazyRecipe);
    EXPECT_NE(FindModel("library_test_lazy"), nullptr);
    EXPECT_EQ(lazyRuns, 1);
    const std::vector<std::string> names = ModelNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "library_test_lazy"), 1);
    EXPECT_TRUE(IsKnownMesh("library_test_lazy"));
    // Its draw order is its meshes' too, which is what the render list sorts by.
    EXPECT_EQ(LibraryMeshes()[static_cast<std::size_t>(model->parts[0].mesh)].drawOrder, 2);
}

// The first model of a name wins. Comparing addresses shows that the old cube was neither replaced
// nor moved by the rejected one.
TEST(ModelLibraryTest, ASecondModelOfANameIsIgnoredWithAnError) {
    const Model* cube = FindModel("cube");
    ASSERT_NE(cube, nullptr);
    // Capture has to start before the read below, since that read, and not UseModels, runs the
    // recipe and prints the error.
    testing::internal::CaptureStderr();
    UseModels(ClashingRecipe);
    EXPECT_EQ(FindModel("cube"), cube);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("a second model named \"cube\""),
              std::string::npos);
}

TEST(ModelLibraryTest, EveryModelHasValidParts) {
    UseTestModels();
    for (const std::string& name : ModelNames()) ExpectValidModel(name);
    for (const char* shape : {"cube", "sphere", "cylinder", "quad", "test_person"})
        EXPECT_TRUE(IsKnownMesh(shape)) << shape;
    EXPECT_EQ(FindModel("teapot"), nullptr);
    EXPECT_FALSE(IsKnownMesh("teapot"));
}

// Left and right arms must point at one mesh index: the first upper arm found sets it and the next
// is compared with it.
TEST(HumanoidModelTest, PeopleShareTheirLimbMeshes) {
    UseTestModels();
    const Model& person = *FindModel("test_person");
    int thighs = 0, upperArms = 0;
    int limbMesh = -1;
    for (const ModelPart& p : person.parts) {
        if (p.role == human_joint::kThighL || p.role == human_joint::kThighR) ++thighs;
        if (p.role == human_joint::kUpperArmL || p.role == human_joint::kUpperArmR) {
            ++upperArms;
            if (limbMesh < 0) limbMesh = p.mesh;
            EXPECT_EQ(p.mesh, limbMesh) << "one upper limb mesh for arms and legs";
        }
    }
    EXPECT_EQ(thighs, 2);
    EXPECT_EQ(upperArms, 2);
    EXPECT_EQ(person.rig, Rig::Humanoid);
    const auto& meshes = LibraryMeshes();
    // Counting by name also catches a second copy that was added to the library without any part
    // using it.
    EXPECT_EQ(std::count_if(meshes.begin(), meshes.end(),
                            [](const LibraryMesh& m) { return m.name == "person/upper_limb"; }),
              1);
}

}  // namespace
}  // namespace hk
