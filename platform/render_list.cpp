/*
 * Turns the live scene into a flat render list, so that drawing needs no access to nodes or
 * components. Build clears the list, copies the main camera's matrices and then walks the active
 * node tree from the roots, with Visit handing each node's world matrix down to its children.
 * Renderables are posed part by part and grouped into batches by mesh and emission texture, while
 * their shadow casters go into separate lists. Trails, lines and particles become world-space
 * vertices and sprites. The builder keeps positions from earlier builds to work out walking speed,
 * so one builder should serve successive frames of the same scene.
 */
#include "platform/render_list.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/animator.h"
#include "platform/camera.h"
#include "platform/log.h"
#include "platform/model.h"
#include "platform/node.h"
#include "platform/particle_emitter.h"
#include "platform/posing.h"
#include "platform/scene.h"

namespace hk {

namespace {

// Puts the slot's generation in the high 32 bits and its index in the low ones, so a new node in a
// reused slot gets its own entry in seen_. Generation 2 with index 5 gives 0x200000005.
uint64_t Key(const Node& node) {
    const SlotId id = node.handle().id();
    return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}

// Applied to a point, this scales first, then rotates, then translates. Another order would shear
// rotated nodes or scale their offset from the parent.
glm::mat4 LocalMatrix(const Node& n) {
    return glm::translate(glm::mat4(1.0f), n.localPosition) * glm::mat4_cast(n.localRotation) *
           glm::scale(glm::mat4(1.0f), n.localScale);
}

/// Scenery large enough to cast its real shape; everything else casts an ellipsoid.
bool CastsRealShadow(const Model& m) {
    // Matches model names exactly, so renaming one of these models in the library turns its shadow
    // into ellipsoids.
    return m.name == "tower" || m.name == "zombie_tower" || m.name == "ramp" ||
           m.name == "upgrade_zone";
}

/// The animator that poses a renderable: on its node, or the nearest ancestor's.
const Animator* PosingAnimator(const Node& node) {
    // The search starts at the node itself, so its own animator wins over one higher up. Without
    // any, AddRenderable poses the model by scene time alone.
    for (const Node* n = &node; n; n = n->parent().get()) {
        if (const Animator* a = n->GetComponent<Animator>()) return a;
    }
    return nullptr;
}

/// A camera-facing strip through `points`, width and colour per point, as triangles.
void Ribbon(const std::vector<glm::vec3>& points, const std::vector<float>& widths,
            const std::vector<glm::vec4>& colors, glm::vec3 eye, std::vector<RibbonVertex>& out) {
    if (points.size() < 2) return;
    std::vector<glm::vec3> sides(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The direction at a point runs from its previous to its next neighbour, which smooths the
        // bends. The two end points have one neighbour and use themselves for the other.
        const glm::vec3 a = points[i == 0 ? 0 : i - 1];
        const glm::vec3 b = points[i + 1 < points.size() ? i + 1 : i];
        glm::vec3 along = b - a;
        const glm::vec3 toEye = eye - points[i];
        glm::vec3 side = glm::cross(along, toEye);
        const float len = glm::length(side);
        // Half the width goes to either side of the point. Where the strip runs straight at the
        // eye, or neighbours coincide, the cross product vanishes and the strip narrows to nothing
        // there instead of dividing by zero.
        sides[i] = len > 1e-8f ? side / len * (widths[i] * 0.5f) : glm::vec3(0.0f);
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // Adjacent segments share the same side offsets, so they join without gaps. Each segment
        // adds two triangles, so 3 points give 12 vertices.
        const RibbonVertex a{points[i] - sides[i], colors[i]}, b{points[i] + sides[i], colors[i]};
        const RibbonVertex c{points[i + 1] + sides[i + 1], colors[i + 1]};
        const RibbonVertex d{points[i + 1] - sides[i + 1], colors[i + 1]};
        out.insert(out.end(), {a, b, c, a, c, d});
    }
}

}  // namespace

// ---- RenderList ----

int RenderList::instanceCount() const {
    int n = 0;
    for (const MeshBatch& b : batches) n += static_cast<int>(b.instances.size());
    return n;
}

int RenderList::drawCalls() const {
    // Follows the passes of SceneRenderer::Draw. Proxies, 10 batches and ribbons, with scenery
    // meshes 4, 4 and 9 and no particles, give 1 + 1 + 2 + 10 + 1 = 15.
    int calls = 1;  // sky
    if (hasCamera) {
        calls += shadows.proxies.empty() ? 0 : 1;
        std::vector<int> scenery;
        for (const auto& [mesh, m] : shadows.sceneryMeshes) {
            // The shadow pass draws all copies of one scenery mesh together, so only distinct
            // meshes count.
            if (std::find(scenery.begin(), scenery.end(), mesh) == scenery.end())
                scenery.push_back(mesh);
        }
        calls += static_cast<int>(scenery.size());
        calls += static_cast<int>(batches.size());
        calls += ribbons.empty() ? 0 : 1;
        calls += particles.empty() ? 0 : 1;
    }
    return calls;
}

// ---- Builder ----

void RenderListBuilder::Build(Scene& scene, RenderList& out) {
    ++frame_;
    dt_ = scene.clock().deltaTime;
    out.batches.clear();
    out.shadows.proxies.clear();
    out.shadows.sceneryMeshes.clear();
    out.ribbons.clear();
    out.particles.clear();
    // The indices point into out.batches, so they must go whenever that list is cleared.
    batchIndex_.clear();
    out.time = scene.clock().time;

    Camera* camera = Camera::main(scene);
    out.hasCamera = camera != nullptr;
    if (camera) {
        out.view = camera->ViewMatrix();
        out.projection = camera->ProjectionMatrix();
        out.cameraPosition = camera->node().position();
        out.cameraForward = camera->node().forward();
        out.background = camera->backgroundColor;
    }
    for (SlotId id : scene.roots()) {
        if (Node* n = scene.ResolveNode(id)) Visit(scene, *n, glm::mat4(1.0f), out);
    }
    // Forget nodes not seen for a while, so the map does not grow with every spider ever made.
    if (frame_ % 120 == 0) {
        // At build 120 this drops nodes last visited before build 60. A node that comes back later
        // starts afresh, with no speed for its first build.
        std::erase_if(seen_, [&](const auto& e) { return e.second.frame + 60 < frame_; });
    }
    std::erase_if(out.batches, [](const MeshBatch& b) { return b.instances.empty(); });
}

void RenderListBuilder::Visit(Scene& scene, Node& node, const glm::mat4& parentWorld,
                              RenderList& out) {
    // An inactive node hides its whole subtree, because the recursion stops here.
    if (!node.activeSelf()) return;
    const glm::mat4 world = parentWorld * LocalMatrix(node);
    for (SlotId cid : node.componentIds()) {
        Component* c = scene.ResolveComponent(cid);
        if (!c) continue;
        if (auto* r = dynamic_cast<Renderable*>(c)) {
            if (r->visible) AddRenderable(scene, node, *r, world, out);
        } else if (auto* trail = dynamic_cast<Trail*>(c)) {
            if (!out.hasCamera) continue;
            std::vector<glm::vec3> pts;
            std::vector<float> widths;
            std::vector<glm::vec4> colors;
            // The floor keeps the division below valid for a trail with zero lifetime. The result
            // t runs from 0 at the fresh end to 1 at the old end.
            const float life = std::max(trail->time, 1e-4f);
            for (const Trail::Point& p : trail->points()) {
                const float t = std::clamp(p.age / life, 0.0f, 1.0f);
                pts.push_back(p.position);
                widths.push_back(glm::mix(trail->startWidth, trail->endWidth, t));
                colors.push_back(glm::mix(trail->startColor, trail->endColor, t));
            }
            const glm::vec3 here = glm::vec3(world[3]);
            // The last recorded point can lag behind the node, so the strip is extended to where
            // the node is now. The distance test avoids a segment of no length.
            if (!pts.empty() && glm::distance(pts.back(), here) > 1e-4f) {
                pts.push_back(here);
                widths.push_back(trail->startWidth);
                colors.push_back(trail->startColor);
            }
            // Oldest first in the record; the ribbon is the same either way round.
            Ribbon(pts, widths, colors, out.cameraPosition, out.ribbons);
        } else if (auto* line = dynamic_cast<LineStrip*>(c)) {
            if (!out.hasCamera || !line->visible) continue;
            const glm::vec3 a = line->positions[0], b = line->positions[1];
            // A line with both ends at the origin counts as not set and is left out.
            if (a == glm::vec3(0.0f) && b == glm::vec3(0.0f)) continue;
            Ribbon({a, b}, {line->startWidth, line->endWidth}, {line->startColor, line->endColor},
                   out.cameraPosition, out.ribbons);
        } else if (auto* emitter = dynamic_cast<ParticleEmitter*>(c)) {
            for (const Particle& p : emitter->particles()) {
                out.particles.push_back(ParticleSprite{p.position, p.size, p.color});
            }
        }
    }
    for (SlotId child : node.childIds()) {
        if (Node* n = scene.ResolveNode(child)) Visit(scene, *n, world, out);
    }
}

// Finds or opens the batch for this pair. The returned reference points into out.batches and is
// valid only until the next batch is added, so use it at once.
MeshBatch& RenderListBuilder::BatchFor(RenderList& out, int mesh, const TextureRef& texture) {
    const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(mesh)) << 40) ^
                         static_cast<uint64_t>(reinterpret_cast<uintptr_t>(texture.get()));
    auto it = batchIndex_.find(key);
    if (it != batchIndex_.end()) return out.batches[it->second];
    batchIndex_[key] = out.batches.size();
    out.batches.push_back(MeshBatch{mesh, texture, {}});
    return out.batches.back();
}

void RenderListBuilder::AddRenderable(Scene& scene, Node& node, const Renderable& r,
                                      const glm::mat4& world, RenderList& out) {
    const Model* model = FindModel(r.mesh);
    if (!model) {
        // A missing mesh is reported once per name for the life of the builder, not on each frame.
        if (std::find(reportedMeshes_.begin(), reportedMeshes_.end(), r.mesh) ==
            reportedMeshes_.end()) {
            reportedMeshes_.push_back(r.mesh);
            LogError("Renderable on \"" + node.path() + "\" names the mesh \"" + r.mesh +
                     "\", which the library does not have; see MeshNames() in renderable.h");
        }
        return;
    }
    PoseInput input;
    // These defaults hold for static models and for rigs without an animator. The node's index as
    // seed lets copies of one model differ in their pose.
    input.time = scene.clock().time;
    input.seed = node.handle().id().index;
    if (model->rig != Rig::Static) {
        const Animator* animator = PosingAnimator(node);
        if (animator) {
            input = PoseInputFrom(*animator, animator->unscaledTime ? scene.clock().unscaledTime
                                                                    : scene.clock().time);
            // PoseInputFrom replaced the whole input, so the seed has to be set again.
            input.seed = node.handle().id().index;
        }
        // Walkers step while their node moves.
        const glm::vec3 here = glm::vec3(world[3]);
        Seen& s = seen_[Key(node)];
        // Speed needs a position from the build just before. A node seen for the first time, back
        // after a gap, or in a paused scene with no time step keeps the speed it already has in
        // the input.
        if (s.frame + 1 == frame_ && dt_ > 1e-6f) {
            const float scale = std::max(glm::length(glm::vec3(world[0])), 1e-4f);
            // Dividing by the world scale gives speed in the model's own units, so large walkers
            // do not step too fast. Moving 0.1 in 0.02 s at scale 2 gives 2.5.
            input.moveSpeed = glm::distance(here, s.position) / dt_ / scale;
        }
        s.position = here;
        s.frame = frame_;
    }
    PoseModel(*model, input, pose_);

    const TextureRef emitTex = r.material.GetTexture(kEmissionTexture);
    // The emission colour is multiplied by its alpha as strength, which frees the fourth component
    // to carry the unlit flag that the lit shader tests.
    const glm::vec4 emission(glm::vec3(r.material.emission) * r.material.emission.a,
                             r.unlit ? 1.0f : 0.0f);
    const bool realShadow = CastsRealShadow(*model);
    const auto& meshes = LibraryMeshes();
    for (std::size_t i = 0; i < model->parts.size(); ++i) {
        const ModelPart& part = model->parts[i];
        if (part.mesh < 0) continue;
        const glm::mat4 m = world * pose_[i];
        MeshBatch& batch = BatchFor(out, part.mesh, emitTex);
        batch.instances.push_back(MeshInstance{m, r.material.color * part.tint, emission});
        // An affine matrix has 1 in this corner. A part posed with an all-zero matrix has 0 and
        // collapses to nothing, so it must not cast a shadow either.
        if (!r.castShadow || r.unlit || m[3][3] == 0.0f) continue;
        if (realShadow) {
            out.shadows.sceneryMeshes.emplace_back(part.mesh, m);
        } else if (model->rig != Rig::Spider || part.role == spider_joint::kBody) {
            // Spider legs are too thin to shadow well at a distance: the body stands for them.
            const LibraryMesh& lm = meshes[static_cast<std::size_t>(part.mesh)];
            const glm::vec3 lo = lm.boundsMin, hi = lm.boundsMax;
            const glm::vec3 center = (lo + hi) * 0.5f,
                            half = glm::max((hi - lo) * 0.5f, glm::vec3(1e-3f));
            // Moves and stretches the unit ball to fill the mesh's bounds, then applies the part's
            // matrix. Bounds from (0,0,0) to (2,4,2) give centre (1,2,1) and radii (1,2,1). The
            // small minimum above keeps flat meshes from giving a singular matrix.
            out.shadows.proxies.push_back(m * glm::translate(glm::mat4(1.0f), center) *
                                          glm::scale(glm::mat4(1.0f), half));
        }
    }
}

}  // namespace hk
