#pragma once
// What a node looks like: a model from the model library with its own material, a trail that
// follows the node, or a two-point line strip. The renderer reads these every frame; headless runs
// keep them as plain state (trails still record their points, so snapshots and tests see them).
//
// A renderable names a model of the model library (model.h), which the scene's content fills;
// an unknown name draws nothing and is reported once. The engine's own shapes are "cube",
// "sphere", "cylinder" and "quad" (unit sized).
//
// Models on a rig are posed from the animator on the renderable's node or its nearest ancestor:
// the motion the renderable's pose table gives its current state, at its clip time.

#include <array>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/component.h"

namespace hk {

struct PoseTable;
using PoseTableRef = std::shared_ptr<const PoseTable>;

// ---- Textures ----

/// A small RGBA image made in code (emission maps, decals). Shared, never changed once made.
struct Texture {
    std::string name;
    int width = 1;
    int height = 1;
    std::vector<unsigned char> rgba;  // width * height * 4 bytes, rows from the top
};

using TextureRef = std::shared_ptr<const Texture>;

/// A one-colour texture.
TextureRef MakeSolidTexture(std::string name, glm::vec4 color);
/// Horizontal bands of colour `on` over `off`, `bands` of them (glowing rings of upgrade levels).
TextureRef MakeBandTexture(std::string name, glm::vec4 off, glm::vec4 on, int bands);

// ---- Material ----

/// A node's own material. Every renderable holds its own copy, so changing one changes no other.
struct Material {
    glm::vec4 color{1.0f};     // multiplies the mesh's own vertex colours
    glm::vec4 emission{0.0f};  // added light (rgb, times a), independent of the sun
    float shininess = 0.0f;    // 0 = matte stone, 1 = polished metal
    std::vector<std::pair<std::string, TextureRef>> textures;  // e.g. "_EmitTex"

    /// Sets (or, with nullptr, removes) a named texture property.
    void SetTexture(std::string_view property, TextureRef texture);
    /// The named texture property, or nullptr.
    TextureRef GetTexture(std::string_view property) const;
    bool HasTexture(std::string_view property) const { return GetTexture(property) != nullptr; }
};

/// The emission texture property the renderer reads: sampled with the mesh's coordinates and
/// added to the lit colour.
inline constexpr std::string_view kEmissionTexture = "_EmitTex";

// ---- Mesh renderer ----

/// Draws a library mesh at its node's world pose (scale included).
class Renderable : public Component {
public:
    HK_COMPONENT(Renderable)

    Renderable() = default;
    explicit Renderable(std::string meshName, glm::vec4 color = glm::vec4(1.0f))
        : mesh(std::move(meshName)) {
        material.color = color;
    }

    std::string mesh;
    Material material;
    bool visible = true;     // hidden renderables are skipped (a fallen body)
    bool castShadow = true;  // drawn into the shadow (ground decals and effects turn it off)
    bool unlit = false;      // colour as is, no sun or ambient (markers, beams)
    /// For a model on a rig: which motion each state of the posing animator plays (posing.h).
    PoseTableRef pose;

    void Describe(Fields& f) override;
};

// ---- Trail ----

/// A ribbon behind a moving node: a point is recorded every frame while emitting, each fades
/// from start to end colour and width over `time` seconds of game time, then goes.
class Trail : public Component {
public:
    HK_COMPONENT(Trail)

    float time = 0.25f;          // seconds a point lives
    float startWidth = 0.1f;     // at the node
    float endWidth = 0.0f;       // at the oldest point
    glm::vec4 startColor{1.0f};  // at the node
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    bool emitting = true;
    float minVertexDistance = 0.05f;  // a new point only once the node has moved this far

    struct Point {
        glm::vec3 position{0.0f};
        float age = 0.0f;
    };

    /// Recorded points, oldest first (the node's current position is drawn after the last).
    const std::vector<Point>& points() const { return points_; }
    /// Forgets every recorded point.
    void Clear() { points_.clear(); }

    void Start() override;
    void Update() override;
    void Describe(Fields& f) override;

private:
    void Record();
    std::vector<Point> points_;
};

// ---- Line strip ----

/// A straight line between two points in world coordinates (a beam). Both points at the
/// origin draw nothing.
class LineStrip : public Component {
public:
    HK_COMPONENT(LineStrip)

    std::array<glm::vec3, 2> positions{glm::vec3(0.0f), glm::vec3(0.0f)};
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f};
    bool visible = true;

    /// Number of points (always 2).
    int positionCount() const { return 2; }
    /// Sets point `index` (0 or 1); other indexes are refused with a one-line error.
    void SetPosition(int index, glm::vec3 world);
    /// Point `index` (0 or 1); other indexes give the origin.
    glm::vec3 GetPosition(int index) const;

    void Describe(Fields& f) override;
};

// ---- Model names ----

/// True when the model library has a model of that name.
bool IsKnownMesh(std::string_view name);

}  // namespace hk
