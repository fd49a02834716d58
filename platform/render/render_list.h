#pragma once
// What a frame draws, gathered from the scene without touching GL: instanced batches of library
// meshes (one batch per mesh and emission texture, however many nodes use it), shadow casters,
// camera-facing ribbons for trails and line strips, and particle billboards. The GL renderer
// turns each batch into one draw call, so tests can count draw calls without a GPU.

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/render/renderable.h"

namespace hk {

class Scene;
class Node;
class Animator;
struct Model;

struct MeshInstance {
    glm::mat4 model{1.0f};
    glm::vec4 color{1.0f};
    glm::vec4 emission{0.0f};  // rgb added light; a: shininess 0..1, or 2 for unlit
};

struct MeshBatch {
    int mesh = -1;               // index into LibraryMeshes()
    TextureRef emissionTexture;  // "_EmitTex", or none
    bool shiny = false;          // drawn with highlights (its instances' shininess above 0)
    std::vector<MeshInstance> instances;
};

/// A shadow caster: an ellipsoid (unit sphere under `model`), or a whole scenery mesh.
struct ShadowCasters {
    std::vector<glm::mat4> proxies;                        // ellipsoids standing in for small parts
    std::vector<std::pair<int, glm::mat4>> sceneryMeshes;  // meshes cast as they are
};

/// Meshes already moved into the world and coloured (far creatures), drawn in one call: per
/// vertex position, colour with occlusion, uv, pattern, emission (14 floats).
struct MovedMeshes {
    static constexpr int kFloats = 14;
    std::vector<float> vertices;
    std::vector<uint32_t> indices;
};

struct RibbonVertex {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
};

struct ParticleSprite {
    glm::vec3 position{0.0f};
    float size = 0.1f;
    glm::vec4 color{1.0f};
};

struct RenderList {
    bool hasCamera = false;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 cameraForward{0.0f, 0.0f, 1.0f};
    float tanHalfFov = 0.577f;  // of the vertical field of view, for levels of detail
    glm::vec4 background{0.5f, 0.7f, 0.9f, 1.0f};
    float time = 0.0f;
    /// Something in it moves on real time whatever the game clock does: a model posed by an
    /// animator on unscaled time (its idle motion goes on behind a stopped clock).
    bool realTime = false;

    std::vector<MeshBatch> batches;  // only those with instances
    MovedMeshes moved;
    ShadowCasters shadows;
    std::vector<RibbonVertex> ribbons;  // triangles
    std::vector<ParticleSprite> particles;

    int instanceCount() const;
    /// Draw calls the GL renderer makes for the 3D scene: sky, shadow pass, batches, ribbons,
    /// particles.
    int drawCalls() const;
};

/// Gathers render lists frame after frame (it remembers where nodes were, to pose walkers).
class RenderListBuilder {
public:
    /// Fills `out` from the scene's active nodes and its main camera.
    void Build(Scene& scene, RenderList& out);

private:
    struct Seen {
        glm::vec3 position{0.0f};
        uint64_t frame = 0;
    };
    void Visit(Scene& scene, Node& node, const glm::mat4& parentWorld, RenderList& out);
    void AddRenderable(Scene& scene, Node& node, const Renderable& r, const glm::mat4& world,
                       RenderList& out);
    MeshBatch& BatchFor(RenderList& out, int mesh, const TextureRef& texture, bool shiny);
    /// The table that poses `r`: its own when it fits the model's rig, else an empty one (every
    /// state stands). A missing or unfitting table, or a state it does not list, is reported
    /// once per model and problem.
    const PoseTable& PoseTableOf(const Node& node, const Renderable& r, const Model& model,
                                 const Animator& animator);

    struct Occluder {
        glm::vec3 base{0.0f};  // world point on the axis at the bottom
        float radius = 0.0f, height = 0.0f;
    };
    /// True when the ball is hidden from the camera behind one of last frame's occluders.
    bool Hidden(glm::vec3 center, float radius, const RenderList& list) const;

    std::vector<Occluder> occluders_, nextOccluders_;
    std::unordered_map<uint64_t, Seen> seen_;
    std::unordered_map<uint64_t, std::size_t> batchIndex_;
    std::vector<glm::mat4> pose_;
    std::vector<std::string> reportedMeshes_;
    std::vector<std::string> reportedPoses_;
    uint64_t frame_ = 0;
    float dt_ = 0.0f;
};

}  // namespace hk
