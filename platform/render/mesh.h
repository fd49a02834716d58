#pragma once
// Triangle meshes built in code: flat-shaded low-poly parts with vertex colours, and the
// primitives the model library assembles them from. The world is left-handed, so a face that GL
// sees counter-clockwise on screen runs clockwise in a right-handed reading of its corners;
// builders only state outward normals and the winding follows from them.

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace hk {

struct Vertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f};  // rgb, a = ambient occlusion (1 = open sky)
    glm::vec2 uv{0.0f};
    float pattern = 0.0f;  // a SurfacePattern the fragment shader draws (uv are its coordinates)
};

/// Surface detail drawn per pixel instead of with triangles, so big walls cost a few triangles.
/// Their coordinates are the vertex uv, in world units.
enum class SurfacePattern { None = 0, Bricks = 1, Flagstones = 2, Planks = 3, Grass = 4 };

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;  // triangles

    int triangleCount() const { return static_cast<int>(indices.size() / 3); }
    /// Appends another mesh moved by `transform` (normals follow).
    void Append(const MeshData& other, const glm::mat4& transform = glm::mat4(1.0f));
    /// Smallest box holding every vertex (zero box when empty).
    void Bounds(glm::vec3& lo, glm::vec3& hi) const;
    /// Merges vertices that agree in everything the renderer draws (position, colour,
    /// coordinates, pattern), so each is shaded once. Normals only decide the winding when a
    /// mesh is built; the renderer lights faces by their own plane.
    void Weld();
};

/// Adds shapes to a mesh under a transform stack, each in one colour.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(out) {}

    // ---- State ----
    glm::vec4 color{1.0f};
    float occlusion = 1.0f;  // written to every vertex's colour alpha
    /// When set, texture coordinates come from the position: u = dot(uvU, (p, 1)), v likewise
    /// (emission maps on machines); otherwise quads carry their own and triangles get (0, 0).
    bool projectUv = false;
    glm::vec4 uvU{0.0f};
    glm::vec4 uvV{0.0f};
    SurfacePattern pattern = SurfacePattern::None;
    /// Shapes added after this are moved by `m` (on top of the current transform).
    void Push(const glm::mat4& m);
    void Pop();
    const glm::mat4& transform() const { return stack_.back(); }

    // ---- Faces ----
    /// One flat triangle; the winding comes from `outward`.
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward);
    /// One flat triangle facing the side its corners' cross product points to (a, b, c
    /// counter-clockwise seen from outside in a right-handed reading).
    void Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c);
    /// Flat quad a b c d (in order around its edge).
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward);
    /// Flat quad with texture coordinates at its corners.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward, glm::vec2 uvA,
              glm::vec2 uvB, glm::vec2 uvC, glm::vec2 uvD);

    // ---- Solids (all centred on the origin of the current transform) ----
    /// Axis-aligned box of the given full size (without its bottom face when `bottom` is false).
    void Box(glm::vec3 center, glm::vec3 size, bool bottom = true);
    /// Prism along y from y0 to y1 with `sides` flat sides; radii are to the corners at the
    /// bottom and top (a cone when one is 0). `phase` turns it about y (degrees).
    void Prism(int sides, float r0, float r1, float y0, float y1, float phaseDegrees = 0.0f,
               bool capBottom = true, bool capTop = true);
    /// Low-poly sphere (a subdivided octahedron, `level` 0 to 2) scaled by `radii`.
    void Sphere(glm::vec3 center, glm::vec3 radii, int level = 1);
    /// Prism from point a to point b with radii ra and rb (limbs, shafts, legs).
    void Limb(glm::vec3 a, glm::vec3 b, float ra, float rb, int sides = 6, bool caps = true);

private:
    uint32_t Emit(glm::vec3 p, glm::vec3 n, glm::vec2 uv);
    MeshData& out_;
    std::vector<glm::mat4> stack_{glm::mat4(1.0f)};
};

/// Translation, rotation (degrees about an axis), scale: the small set the models use.
glm::mat4 Translate(glm::vec3 t);
glm::mat4 RotateDegrees(float degrees, glm::vec3 axis);
glm::mat4 Scale(glm::vec3 s);

}  // namespace hk
