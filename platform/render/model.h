#pragma once
// The model library: named models made of rigid parts, which content recipes put in (UseModels)
// and renderables name. Parts that repeat (legs, limbs) share one mesh, tinted and scaled per
// part, so the renderer can draw each shared mesh for all models in one instanced call.

#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/mesh.h"

namespace hk {

/// How a model is posed (see posing.h): at rest, on eight legs, as a person, as a swinging gate
/// leaf, or turning about its up axis.
enum class Rig { Static, Crawler, Humanoid, Gate, Spinner };

struct ModelPart {
    int mesh = -1;                   // index into LibraryMeshes()
    int parent = -1;                 // index of the parent part, -1 for the model's root
    glm::vec3 offset{0.0f};          // rest position in the parent part's frame
    glm::quat rotation{1, 0, 0, 0};  // rest rotation in the parent part's frame
    glm::vec3 scale{1.0f};           // applied to this part's mesh only, not to children
    glm::vec4 tint{1.0f};            // multiplies the vertex colours of a shared mesh
    int role = 0;  // which joint the rig drives (crawler_joint, human_joint; a gate leaf 0 or 1)
    /// Simpler meshes for far away (levels 1 and 2 of detail); -1 keeps `mesh`.
    std::array<int, 2> lodMesh{-1, -1};
    /// A simpler outline for the shadow map; -1 casts `mesh` (scenery) or an ellipsoid.
    int shadowMesh = -1;
    bool castsShadow = true;  // off for parts whose shadow another part's outline already casts
};

/// One leg of a crawler: where it joins the body, where its foot rests, its two segment lengths.
struct LegRig {
    glm::vec3 hip{0.0f};
    glm::vec3 foot{0.0f};
    float femur = 1.0f;
    float tibia = 1.0f;
    float thickness = 0.3f;
};

struct Model {
    std::string name;
    Rig rig = Rig::Static;
    float stride = 1.0f;  // distance covered per walk cycle, model units
    std::vector<ModelPart> parts;
    std::vector<LegRig> legs;   // for Rig::Crawler, indexed like the leg parts
    glm::vec3 boundsMin{0.0f};  // of the rest pose, for culling and shadow proxies
    glm::vec3 boundsMax{0.0f};
    float detailRadius = 0.0f;  // model units; above 0, far copies use their parts' lodMesh
    /// A vertical cylinder inside the model that hides what is behind it (radius, bottom, top in
    /// model units; radius 0 for none): what stands behind a tower is not drawn.
    glm::vec3 occluder{0.0f};
    /// 0 drawn before the rest (large occluders such as a tower), 2 after it (a ground that
    /// most of the scene covers), else 1.
    int drawOrder = 1;
    /// Casts its own shape into the shadow map (large scenery); other models' parts cast
    /// ellipsoids round their meshes.
    bool sceneryShadow = false;
};

struct LibraryMesh {
    std::string name;  // "cube", "door/pattern2", "person/upper_limb", ...
    MeshData data;
    SurfacePattern pattern = SurfacePattern::None;  // of all its faces
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    int drawOrder = 1;  // its model's
};

// ---- The library: named models that content puts in ----

/// Builds a set of models and the meshes they use. Part mesh indices are into `meshes`, which
/// is the library's own list (meshes other recipes added are there to share).
using ModelRecipe = void (*)(std::vector<LibraryMesh>& meshes, std::vector<Model>& models);

/// Puts a recipe's models in the library. The recipe runs once, when the library is next looked
/// into; later calls with the same recipe do nothing. A scene's content calls it as it builds.
void UseModels(ModelRecipe recipe);
/// Every mesh of every model in use (the built-in shapes' first); the list only ever grows, so
/// the renderer uploads what is new.
const std::vector<LibraryMesh>& LibraryMeshes();
/// The model of that name, or nullptr when no recipe in use makes one.
const Model* FindModel(std::string_view name);
/// The names of every model in the library, in the order they were added.
std::vector<std::string> ModelNames();

// ---- Rig joint roles ----

/// A crawler is modelled with its feet on the node's y = 0 plane, its back towards +y and its head
/// towards +z.
namespace crawler_joint {
// Legs are numbered 0..7: left 0..3 front to back, right 4..7.
inline constexpr int kBody = 0;
inline constexpr int kFemur = 100;  // + leg index
inline constexpr int kTibia = 200;  // + leg index
}  // namespace crawler_joint

/// Height of a person's hip joint above the feet, world units.
inline constexpr float kHumanHipHeight = 0.95f;

namespace human_joint {
inline constexpr int kHips = 0;
inline constexpr int kTorso = 1;
inline constexpr int kHead = 2;
inline constexpr int kUpperArmL = 3;
inline constexpr int kForearmL = 4;
inline constexpr int kUpperArmR = 5;
inline constexpr int kForearmR = 6;
inline constexpr int kThighL = 7;
inline constexpr int kShinL = 8;
inline constexpr int kThighR = 9;
inline constexpr int kShinR = 10;
inline constexpr int kHeldLeft = 11;   // a shield, a lantern
inline constexpr int kHeldRight = 12;  // a sword, a torch
inline constexpr int kSkirt = 13;
}  // namespace human_joint

// ---- For recipes ----

/// Adds a mesh to the library and gives its index.
int AddLibraryMesh(std::vector<LibraryMesh>& meshes, std::string name, MeshData data);
/// The index of the mesh of that name, or -1.
int FindLibraryMesh(const std::vector<LibraryMesh>& meshes, std::string_view name);

}  // namespace hk
