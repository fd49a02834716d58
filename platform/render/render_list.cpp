/*
 * Turns a scene's node tree into flat draw lists for one frame: instanced batches, far meshes
 * already moved into the world, camera-facing strips, particle sprites and shadow casters. Build
 * empties the lists, reads the camera, then walks the nodes parent first; a visible renderable is
 * looked up in the model library, tested against occluders, posed, given a detail level and put in
 * a batch or among the moved meshes. The camera has to be read before the walk, because hiding,
 * detail and strips depend on it. The builder keeps state between frames: the last frame's
 * occluders, where posed nodes were, and which problems it has reported.
 */
#include "platform/render/render_list.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/render/model.h"
#include "platform/render/posing.h"
#include "platform/ui/animator.h"
#include "platform/ui/camera.h"
#include "platform/ui/camera_shake.h"

namespace hk {

namespace {

// Shares of the screen's height above which a model is drawn at full detail, and at level 1.
constexpr float kDetailNear = 0.09f;
constexpr float kDetailFar = 0.03f;

// An index outside the library sorts as order 1 instead of reading past the vector.
int DrawOrder(const std::vector<LibraryMesh>& meshes, int mesh) {
    return mesh >= 0 && static_cast<std::size_t>(mesh) < meshes.size()
               ? meshes[static_cast<std::size_t>(mesh)].drawOrder
               : 1;
}

// Generation in the high half, slot index in the low: index 5 of generation 2 gives 0x200000005. A
// node in a reused slot thus does not inherit the last position of the node before it.
uint64_t Key(const Node& node) {
    const SlotId id = node.handle().id();
    return (static_cast<uint64_t>(id.generation) << 32) | id.index;
}

glm::mat4 LocalMatrix(const Node& n) {
    return glm::translate(glm::mat4(1.0f), n.localPosition()) * glm::mat4_cast(n.localRotation()) *
           glm::scale(glm::mat4(1.0f), n.localScale());
}

/// The animator that poses a renderable: on its node, or the nearest ancestor's.
const Animator* PosingAnimator(const Node& node) {
    for (const Node* n = &node; n; n = n->parent().get()) {
        if (const Animator* a = n->GetComponent<Animator>()) return a;
    }
    return nullptr;
}

/// A camera-facing strip through `points`, width and colour per point, as triangles.
void Ribbon(const std::vector<glm::vec3>& points, const std::vector<float>& widths,
            const std::vector<glm::vec4>& colors, glm::vec3 eye, std::vector<RibbonVertex>& out) {
    // A single point has no direction to build a side from. `widths` and `colors` must be at least
    // as long as `points`.
    if (points.size() < 2) return;
    std::vector<glm::vec3> sides(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // An inner point takes its direction from both neighbours, which smooths the bend; an end
        // point uses its one segment.
        const glm::vec3 a = points[i == 0 ? 0 : i - 1];
        const glm::vec3 b = points[i + 1 < points.size() ? i + 1 : i];
        glm::vec3 along = b - a;
        const glm::vec3 toEye = eye - points[i];
        glm::vec3 side = glm::cross(along, toEye);
        const float len = glm::length(side);
        // Half the width goes to each side. Where the strip runs straight at the eye, or points
        // coincide, the cross product vanishes and the strip narrows to nothing instead of
        // dividing by zero.
        sides[i] = len > 1e-8f ? side / len * (widths[i] * 0.5f) : glm::vec3(0.0f);
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const RibbonVertex a{points[i] - sides[i], colors[i]}, b{points[i] + sides[i], colors[i]};
        const RibbonVertex c{points[i + 1] + sides[i + 1], colors[i + 1]};
        const RibbonVertex d{points[i + 1] - sides[i + 1], colors[i + 1]};
        out.insert(out.end(), {a, b, c, a, c, d});
    }
}

/// Appends a mesh moved into the world, its colours multiplied, to a batch drawn as it is.
void AppendMoved(const MeshData& mesh, const glm::mat4& m, glm::vec4 color, glm::vec4 emission,
                 MovedMeshes& out) {
    if (m[3][3] == 0.0f) return;  // hidden part
    // Read before the vertices go in, so the mesh's indices can be shifted past those already
    // there. kFloats has to equal the 14 values pushed per vertex below: 280 floats mean a base of
    // 20.
    const auto base = static_cast<uint32_t>(out.vertices.size() / MovedMeshes::kFloats);
    for (const Vertex& v : mesh.vertices) {
        const glm::vec3 p = glm::vec3(m * glm::vec4(v.position, 1.0f));
        out.vertices.insert(
            out.vertices.end(),
            {p.x, p.y, p.z, v.color.r * color.r, v.color.g * color.g, v.color.b * color.b,
             v.color.a, v.uv.x, v.uv.y, v.pattern, emission.r, emission.g, emission.b, emission.a});
    }
    for (uint32_t i : mesh.indices) out.indices.push_back(base + i);
}

}  // namespace

// ---- RenderList ----

int RenderList::instanceCount() const {
    // Counts batched instances only; parts folded into `moved` are not in it.
    int n = 0;
    for (const MeshBatch& b : batches) n += static_cast<int>(b.instances.size());
    return n;
}

int RenderList::drawCalls() const {
    int calls = 1;  // sky
    if (hasCamera) {
        calls += shadows.proxies.empty() ? 0 : 1;
        // Scenery shadows count one call per distinct mesh: three casters of mesh 7 and one of
        // mesh 9 make two.
        std::vector<int> scenery;
        for (const auto& [mesh, m] : shadows.sceneryMeshes) {
            if (std::find(scenery.begin(), scenery.end(), mesh) == scenery.end())
                scenery.push_back(mesh);
        }
        calls += static_cast<int>(scenery.size());
        calls += static_cast<int>(batches.size());
        calls += moved.indices.empty() ? 0 : 1;
        calls += ribbons.empty() ? 0 : 1;
        calls += particles.empty() ? 0 : 1;
    }
    return calls;
}

// ---- Builder ----

void RenderListBuilder::Build(Scene& scene, RenderList& out) {
    // Advanced before the walk, so a node seen in the previous build is one whose stored frame + 1
    // equals frame_.
    ++frame_;
    dt_ = scene.clock().deltaTime;
    out.batches.clear();
    out.shadows.proxies.clear();
    out.shadows.sceneryMeshes.clear();
    out.ribbons.clear();
    out.particles.clear();
    out.moved.vertices.clear();
    out.moved.indices.clear();
    // Holds positions in out.batches, so it must be emptied together with it.
    batchIndex_.clear();
    out.time = scene.clock().time;
    out.realTime = false;

    Camera* camera = Camera::main(scene);
    // Without a camera the view fields below keep their old values; readers have to check
    // hasCamera first.
    out.hasCamera = camera != nullptr;
    if (camera) {
        out.view = camera->ViewMatrix();
        out.projection = camera->ProjectionMatrix();
        out.cameraPosition = camera->node().position();
        // A shake moves only where the picture is drawn from.
        if (const CameraShake* shake = camera->node().GetComponent<CameraShake>()) {
            const glm::vec3 o = shake->offset();
            // Moving the eye by o is the same as moving the world by -o before the view is
            // applied, hence the multiplication on the right. cameraPosition moves too, so strips
            // and detail agree with the picture.
            out.view = out.view * glm::translate(glm::mat4(1.0f), -o);
            out.cameraPosition += o;
        }
        out.cameraForward = camera->node().forward();
        out.tanHalfFov = std::tan(glm::radians(camera->verticalFieldOfView()) * 0.5f);
        out.background = camera->backgroundColor;
    }
    nextOccluders_.clear();
    for (SlotId id : scene.roots()) {
        if (Node* n = scene.ResolveNode(id)) Visit(scene, *n, glm::mat4(1.0f), out);
    }
    // Occluders found this frame hide things from the next one (scenery does not move).
    occluders_.swap(nextOccluders_);
    // Forget nodes not seen for a while, so the map does not grow with every creature ever made.
    if (frame_ % 120 == 0) {
        // At build 240 an entry last seen in build 179 goes and one from 180 stays. Dropping them
        // loses nothing, since a speed is taken only from the build just before.
        std::erase_if(seen_, [&](const auto& e) { return e.second.frame + 60 < frame_; });
    }
    // From here batches are removed and reordered, so batchIndex_ no longer matches them: BatchFor
    // must not be called again until the next Build.
    std::erase_if(out.batches, [](const MeshBatch& b) { return b.instances.empty(); });
    // Big occluders first and the ground last, so hidden pixels fail the depth test early.
    const std::vector<LibraryMesh>& meshes = LibraryMeshes();
    std::stable_sort(out.batches.begin(), out.batches.end(),
                     [&](const MeshBatch& a, const MeshBatch& b) {
                         return DrawOrder(meshes, a.mesh) < DrawOrder(meshes, b.mesh);
                     });
}

void RenderListBuilder::Visit(Scene& scene, Node& node, const glm::mat4& parentWorld,
                              RenderList& out) {
    // An inactive node cuts off its whole subtree. Its seen_ entry goes stale meanwhile, so on
    // return it starts at speed 0 rather than with a jump.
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
            const float life = std::max(trail->time, 1e-4f);
            for (const Trail::Point& p : trail->points()) {
                // With a life of 2 s, a point 0.5 s old gives t = 0.25, a quarter of the way from
                // the start width and colour to the end ones.
                const float t = std::clamp(p.age / life, 0.0f, 1.0f);
                pts.push_back(p.position);
                widths.push_back(glm::mix(trail->startWidth, trail->endWidth, t));
                colors.push_back(glm::mix(trail->startColor, trail->endColor, t));
            }
            const glm::vec3 here = glm::vec3(world[3]);
            // Joins the strip to where the node is now, unless the newest point is already there
            // and the extra segment would have no length.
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
            // Both ends at the origin count as a line not yet placed.
            if (a == glm::vec3(0.0f) && b == glm::vec3(0.0f)) continue;
            Ribbon({a, b}, {line->startWidth, line->endWidth}, {line->startColor, line->endColor},
                   out.cameraPosition, out.ribbons);
        } else if (auto* emitter = dynamic_cast<ParticleEmitter*>(c)) {
            // Particle positions go in as they are, without the node's matrix.
            for (const Particle& p : emitter->particles()) {
                out.particles.push_back(ParticleSprite{p.position, p.size, p.color});
            }
        }
    }
    for (SlotId child : node.childIds()) {
        if (Node* n = scene.ResolveNode(child)) Visit(scene, *n, world, out);
    }
}

// Tests a ball against the last frame's occluders, each an upright cylinder. One occluder has to
// cover the ball alone; two covering half each do not hide it.
bool RenderListBuilder::Hidden(glm::vec3 center, float radius, const RenderList& list) const {
    const glm::vec3 eye = list.cameraPosition;
    for (const Occluder& o : occluders_) {
        // In the horizontal plane: how near the sight line from the eye to the ball passes the
        // occluder's axis, and at what height; hidden when it passes inside with room to spare
        // for the ball and the ball lies beyond.
        const glm::vec2 e(eye.x - o.base.x, eye.z - o.base.z),
            c(center.x - o.base.x, center.z - o.base.z);
        const glm::vec2 d = c - e;
        const float len2 = glm::dot(d, d);
        // Eye and ball on one vertical line leave no horizontal direction, and the division below
        // would be by zero.
        if (len2 < 1e-6f) continue;
        // Share of the way from eye to ball at which the line is nearest the axis. Eye 10 before
        // the axis and ball 5 behind it: 150 / 225 = 0.667. A ball of radius 1.5 then needs 1.0 to
        // spare.
        const float t = std::clamp(-glm::dot(e, d) / len2, 0.0f, 1.0f);
        if (t >= 1.0f) continue;  // the ball is nearer than the axis
        const glm::vec2 closest = e + d * t;
        const float spare = o.radius - glm::length(closest);
        // The ball's shadow on the sight line shrinks towards the eye: scale its radius.
        if (spare <= radius * t) continue;
        // Height over the base at that same nearest point: from an eye at 10 to a ball at 1 with t
        // = 0.667 it is 4 over a base at 0.
        const float y = glm::mix(eye.y, center.y, t) - o.base.y;
        if (y < 0.0f || y > o.height) continue;
        return true;
    }
    return false;
}

// Finds or opens the batch for a mesh, emission texture and shininess. The reference points into
// out.batches, which a later call may reallocate, so use it before calling again.
MeshBatch& RenderListBuilder::BatchFor(RenderList& out, int mesh, const TextureRef& texture,
                                       bool shiny) {
    const uint64_t key = ((static_cast<uint64_t>(static_cast<uint32_t>(mesh)) << 40) ^
                          static_cast<uint64_t>(reinterpret_cast<uintptr_t>(texture.get()))) +
                         (shiny ? (uint64_t{1} << 63) : 0);
    auto it = batchIndex_.find(key);
    if (it != batchIndex_.end()) return out.batches[it->second];
    batchIndex_[key] = out.batches.size();
    out.batches.push_back(MeshBatch{mesh, texture, shiny, {}});
    return out.batches.back();
}

// Picks the table PoseInputFrom reads and reports what does not fit. The result is the
// renderable's own table or the static empty one, in which no state is found, so the model stands.
const PoseTable& RenderListBuilder::PoseTableOf(const Node& node, const Renderable& r,
                                                const Model& model, const Animator& animator) {
    static const PoseTable kEmpty;
    const PoseTable* table = r.pose.get();
    if (model.rig == Rig::Spinner) return table ? *table : kEmpty;  // it turns whatever the state
    std::string problem;
    if (!table) {
        problem = "has no pose table for the " + std::string(RigName(model.rig)) + " rig";
    } else if (table->rig != model.rig) {
        problem = "has a pose table for the " + std::string(RigName(table->rig)) +
                  " rig, but its model is on the " + std::string(RigName(model.rig)) + " rig";
    } else if (!table->Find(animator.currentStateName())) {
        problem = "has no motion in its pose table for the animator state \"" +
                  animator.currentStateName() + "\"";
    }
    if (problem.empty()) return *table;
    // Keyed by mesh and problem, not by node: a crowd with the same fault logs one line, while
    // another unlisted state logs its own.
    const std::string key = r.mesh + "|" + problem;
    if (std::find(reportedPoses_.begin(), reportedPoses_.end(), key) == reportedPoses_.end()) {
        reportedPoses_.push_back(key);
        LogError("Renderable \"" + r.mesh + "\" on \"" + node.path() + "\" " + problem +
                 "; it stands (give its template a pose table, posing.h)");
    }
    // A table that only lacks this state is kept; one for another rig is replaced by the empty
    // table.
    return table && table->rig == model.rig ? *table : kEmpty;
}

void RenderListBuilder::AddRenderable(Scene& scene, Node& node, const Renderable& r,
                                      const glm::mat4& world, RenderList& out) {
    const Model* model = FindModel(r.mesh);
    if (!model) {
        if (std::find(reportedMeshes_.begin(), reportedMeshes_.end(), r.mesh) ==
            reportedMeshes_.end()) {
            reportedMeshes_.push_back(r.mesh);
            LogError("Renderable on \"" + node.path() + "\" names the mesh \"" + r.mesh +
                     "\", which the model library does not have; its content must put it in "
                     "(UseModels)");
        }
        return;
    }
    // x is the radius, y the bottom and z the top, in model units: (2, 1, 5) at scale 2 gives
    // radius 4 and height 8. Scale is read from the x axis alone, so it is taken as uniform. Noted
    // before the hiding test, so a hidden model still occludes in the next frame.
    if (model->occluder.x > 0.0f) {
        const float scale = glm::length(glm::vec3(world[0]));
        nextOccluders_.push_back(Occluder{glm::vec3(world * glm::vec4(0, model->occluder.y, 0, 1)),
                                          model->occluder.x * scale,
                                          (model->occluder.z - model->occluder.y) * scale});
    }
    // Only models with a detail radius can be hidden. Leaving here also skips the shadow and the
    // seen_ update, so the node comes back into sight at speed 0.
    if (model->detailRadius > 0.0f && out.hasCamera &&
        Hidden(glm::vec3(world[3]), model->detailRadius * glm::length(glm::vec3(world[0])), out)) {
        return;
    }
    PoseInput input;
    input.time = scene.clock().time;
    input.seed = node.handle().id().index;
    if (model->rig != Rig::Static) {
        const Animator* animator = PosingAnimator(node);
        if (animator) {
            out.realTime = out.realTime || animator->unscaledTime;
            input = PoseInputFrom(
                *animator, PoseTableOf(node, r, *model, *animator),
                animator->unscaledTime ? scene.clock().unscaledTime : scene.clock().time);
            // PoseInputFrom replaced the whole input, so the seed is set again.
            input.seed = node.handle().id().index;
        }
        // Walkers step while their node moves.
        const glm::vec3 here = glm::vec3(world[3]);
        Seen& s = seen_[Key(node)];
        // Needs a position from the build just before; an older one would turn the whole distance
        // since then into one burst. A stopped clock leaves the speed at 0.
        if (s.frame + 1 == frame_ && dt_ > 1e-6f) {
            const float scale = std::max(glm::length(glm::vec3(world[0])), 1e-4f);
            // Divided by scale to get model units: 0.1 moved in 0.02 s at scale 2 is 2.5 per
            // second.
            input.moveSpeed = glm::distance(here, s.position) / dt_ / scale;
        }
        s.position = here;
        s.frame = frame_;
    }
    // pose_ is scratch space, one matrix per part, overwritten by the next renderable.
    PoseModel(*model, input, pose_);

    // Level of detail from the share of the screen's height the model covers.
    int lod = 0;
    if (model->detailRadius > 0.0f && out.hasCamera) {
        const float scale = glm::length(glm::vec3(world[0]));
        const float dist = std::max(glm::distance(glm::vec3(world[3]), out.cameraPosition), 1e-3f);
        // Radius over half the view's height at that distance, which equals diameter over full
        // height. With radius 1 and a half-angle tangent of 0.5, distance 20 gives 0.1 (level 0),
        // 40 gives 0.05 (level 1) and 100 gives 0.02 (level 2).
        const float share = model->detailRadius * scale / (dist * out.tanHalfFov);
        lod = share > kDetailNear ? 0 : (share > kDetailFar ? 1 : 2);
    }
    const TextureRef emitTex = r.material.GetTexture(kEmissionTexture);
    // The fourth channel carries the surface: 0 matte, up to 1 shiny, 2 unlit.
    const float shininess = std::clamp(r.material.shininess, 0.0f, 1.0f);
    // Emission's alpha acts as its strength and is multiplied in here, which frees the fourth
    // channel for the surface.
    const glm::vec4 emission(glm::vec3(r.material.emission) * r.material.emission.a,
                             r.unlit ? 2.0f : shininess);
    const bool shiny = !r.unlit && shininess > 0.0f;
    const bool realShadow = model->sceneryShadow;
    const auto& meshes = LibraryMeshes();
    for (std::size_t i = 0; i < model->parts.size(); ++i) {
        const ModelPart& part = model->parts[i];
        // A part without a mesh is only a joint; pose_ still has an entry for it, so i stays in
        // step.
        if (part.mesh < 0) continue;
        const glm::mat4 m = world * pose_[i];
        // A part with no mesh for this level falls back to its full one, not to the other level.
        const int mesh = lod > 0 && part.lodMesh[static_cast<std::size_t>(lod - 1)] >= 0
                             ? part.lodMesh[static_cast<std::size_t>(lod - 1)]
                             : part.mesh;
        // `moved` carries no texture, so parts with an emission texture, and shiny ones, stay in
        // batches at any distance.
        if (lod > 0 && !emitTex && !shiny) {
            // Far creatures are many and small: one draw for all of them, moved here.
            AppendMoved(meshes[static_cast<std::size_t>(mesh)].data, m,
                        r.material.color * part.tint, emission, out.moved);
        } else {
            MeshBatch& batch = BatchFor(out, mesh, emitTex, shiny);
            batch.instances.push_back(MeshInstance{m, r.material.color * part.tint, emission});
        }
        // The world matrix is affine, so m[3][3] is zero just when the pose's own is, which marks
        // a hidden part.
        if (!r.castShadow || !part.castsShadow || r.unlit || m[3][3] == 0.0f) continue;
        if (realShadow) {
            // Uses the shadow mesh or the full one, not the detail level, so the shadow does not
            // change with distance.
            out.shadows.sceneryMeshes.emplace_back(
                part.shadowMesh >= 0 ? part.shadowMesh : part.mesh, m);
        } else {
            const LibraryMesh& lm = meshes[static_cast<std::size_t>(part.mesh)];
            const glm::vec3 lo = lm.boundsMin, hi = lm.boundsMax;
            // The matrix fits a shape spanning -1 to 1 onto the mesh's bounds: (0,0,0) to (2,4,0)
            // gives centre (1,2,0) and half size (1,2,0.001). The minimum keeps a flat mesh from
            // making the matrix singular.
            const glm::vec3 center = (lo + hi) * 0.5f,
                            half = glm::max((hi - lo) * 0.5f, glm::vec3(1e-3f));
            out.shadows.proxies.push_back(m * glm::translate(glm::mat4(1.0f), center) *
                                          glm::scale(glm::mat4(1.0f), half));
        }
    }
}

}  // namespace hk
