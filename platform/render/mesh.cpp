/*
 * Stores triangle meshes and builds them from simple solids. Box, Prism, Sphere and Limb break
 * down into Triangle and Quad, which apply the matrix on top of the builder's stack, choose the
 * winding from an outward direction and write corners through Emit. Emit stamps each vertex with
 * the builder's current colour, occlusion, pattern and UV settings, so these must be set before
 * the shape is drawn. Faces get corners of their own; Weld merges equal ones afterwards, and
 * Append joins finished meshes.
 */
#include "platform/render/mesh.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_map>

namespace hk {

namespace {

constexpr float kPi = 3.14159265358979f;

// Normalizes, or returns the fallback when the vector is too short to have a direction, where
// dividing would give NaN.
glm::vec3 SafeNormal(glm::vec3 v, glm::vec3 fallback = glm::vec3(0, 1, 0)) {
    const float len = glm::length(v);
    return len > 1e-8f ? v / len : fallback;
}

}  // namespace

// ---- MeshData ----

void MeshData::Append(const MeshData& other, const glm::mat4& transform) {
    // Taken before any vertex is added, since the other mesh's indices count from its own first
    // vertex. `other` must not be this mesh: the loop below grows `vertices` while reading it.
    const auto base = static_cast<uint32_t>(vertices.size());
    // The inverse transpose keeps normals at right angles to their surfaces under uneven scaling,
    // where the plain matrix would tilt them.
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(transform)));
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.0f;
    for (Vertex v : other.vertices) {
        v.position = glm::vec3(transform * glm::vec4(v.position, 1.0f));
        v.normal = SafeNormal(normalMatrix * v.normal);
        vertices.push_back(v);
    }
    for (std::size_t i = 0; i + 2 < other.indices.size(); i += 3) {
        // A mirroring transform turns the winding over; turn it back.
        indices.push_back(base + other.indices[i]);
        indices.push_back(base + other.indices[i + (mirrored ? 2 : 1)]);
        indices.push_back(base + other.indices[i + (mirrored ? 1 : 2)]);
    }
}

void MeshData::Bounds(glm::vec3& lo, glm::vec3& hi) const {
    // An empty mesh gives a zero-size box at the origin, not an inverted one.
    if (vertices.empty()) {
        lo = hi = glm::vec3(0.0f);
        return;
    }
    lo = hi = vertices.front().position;
    for (const Vertex& v : vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
}

// Merges vertices whose position, colour, UV and pattern are exactly equal, then points the
// indices at the survivors. Normals are not compared, so a merged corner keeps the normal of the
// first vertex seen. A Box with its bottom goes from 24 vertices to 8.
void MeshData::Weld() {
    struct KeyHash {
        std::size_t operator()(const Vertex& v) const {
            auto h = [](float f) { return std::hash<float>()(f); };
            std::size_t k = h(v.position.x);
            for (float f : {v.position.y, v.position.z, v.color.r, v.color.g, v.color.b, v.color.a,
                            v.uv.x, v.uv.y, v.pattern}) {
                k = k * 1000003u ^ h(f);
            }
            return k;
        }
    };
    struct KeyEqual {
        bool operator()(const Vertex& a, const Vertex& b) const {
            return a.position == b.position && a.color == b.color && a.uv == b.uv &&
                   a.pattern == b.pattern;
        }
    };
    std::unordered_map<Vertex, uint32_t, KeyHash, KeyEqual> seen;
    std::vector<Vertex> kept;
    std::vector<uint32_t> remap(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        // The value offered is the slot the vertex would take in `kept`; if an equal one is
        // already there, emplace changes nothing and returns the earlier slot.
        auto [it, added] = seen.emplace(vertices[i], static_cast<uint32_t>(kept.size()));
        if (added) kept.push_back(vertices[i]);
        remap[i] = it->second;
    }
    for (uint32_t& index : indices) index = remap[index];
    vertices = std::move(kept);
}

// ---- Transform helpers ----

glm::mat4 Translate(glm::vec3 t) {
    return glm::translate(glm::mat4(1.0f), t);
}

// The axis may have any length except zero.
glm::mat4 RotateDegrees(float degrees, glm::vec3 axis) {
    // Positive about +y turns +z towards +x, as the world's rotations do.
    return glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::normalize(axis));
}

glm::mat4 Scale(glm::vec3 s) {
    return glm::scale(glm::mat4(1.0f), s);
}

// ---- MeshBuilder: state ----

void MeshBuilder::Push(const glm::mat4& m) {
    // The new matrix goes on the right, so it acts on points first and the outer transforms
    // follow.
    stack_.push_back(stack_.back() * m);
}

void MeshBuilder::Pop() {
    assert(stack_.size() > 1 && "MeshBuilder::Pop without a matching Push");
    // The bottom matrix always stays, because every face reads the top of the stack; in builds
    // without asserts an extra Pop does nothing.
    if (stack_.size() > 1) stack_.pop_back();
}

// Expects a position and normal that are already transformed. The colour's own alpha is dropped
// and its place carries the occlusion.
uint32_t MeshBuilder::Emit(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    Vertex v;
    v.position = p;
    v.normal = n;
    v.color = glm::vec4(glm::vec3(color), occlusion);
    v.pattern = static_cast<float>(pattern);
    // Projected UVs depend only on the final position, so faces that meet get matching
    // coordinates. The fourth component is an offset: uvU = (0.5, 0, 0, 0.25) at x = 2 gives 1.25.
    v.uv = projectUv
               ? glm::vec2(glm::dot(uvU, glm::vec4(p, 1.0f)), glm::dot(uvV, glm::vec4(p, 1.0f)))
               : uv;
    out_.vertices.push_back(v);
    return static_cast<uint32_t>(out_.vertices.size() - 1);
}

// ---- MeshBuilder: faces ----

void MeshBuilder::Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 outward) {
    const glm::mat4& m = stack_.back();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    glm::vec3 wa = glm::vec3(m * glm::vec4(a, 1.0f));
    glm::vec3 wb = glm::vec3(m * glm::vec4(b, 1.0f));
    glm::vec3 wc = glm::vec3(m * glm::vec4(c, 1.0f));
    const glm::vec3 n = SafeNormal(normalMatrix * outward);
    // Measured on the transformed corners, so a mirroring matrix on the stack needs no special
    // case. For (0,0,0), (1,0,0), (0,1,0) facing +z the cross product is +z, so the last two
    // corners are swapped.
    const glm::vec3 cr = glm::cross(wb - wa, wc - wa);
    if (glm::length(cr) < 1e-12f) return;  // degenerate: nothing to see
    // The world is left-handed: a front face's corners run clockwise in a right-handed reading.
    const bool swap = glm::dot(cr, n) > 0.0f;
    const uint32_t ia = Emit(wa, n, glm::vec2(0.0f));
    const uint32_t ib = Emit(swap ? wc : wb, n, glm::vec2(0.0f));
    const uint32_t ic = Emit(swap ? wb : wc, n, glm::vec2(0.0f));
    out_.indices.insert(out_.indices.end(), {ia, ib, ic});
}

void MeshBuilder::Triangle(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // Without a direction given, the face looks along the right-handed cross product, so the order
    // of the corners decides its side.
    Triangle(a, b, c, glm::cross(b - a, c - a));
}

void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward) {
    // No coordinates of its own, so neighbouring faces share their corners when welded.
    Quad(a, b, c, d, outward, {0, 0}, {0, 0}, {0, 0}, {0, 0});
}

void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward,
                       glm::vec2 uvA, glm::vec2 uvB, glm::vec2 uvC, glm::vec2 uvD) {
    const glm::mat4& m = stack_.back();
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
    const std::array<glm::vec3, 4> w = {
        glm::vec3(m * glm::vec4(a, 1.0f)), glm::vec3(m * glm::vec4(b, 1.0f)),
        glm::vec3(m * glm::vec4(c, 1.0f)), glm::vec3(m * glm::vec4(d, 1.0f))};
    const std::array<glm::vec2, 4> uv = {uvA, uvB, uvC, uvD};
    const glm::vec3 n = SafeNormal(normalMatrix * outward);
    // Sums both halves of the quad, so one that has collapsed to a triangle still gets a winding.
    // The corners must run round the edge in order, either way; the split is along a to c.
    const glm::vec3 cr =
        glm::cross(w[1] - w[0], w[2] - w[0]) + glm::cross(w[2] - w[0], w[3] - w[0]);
    if (glm::length(cr) < 1e-12f) return;
    const bool swap = glm::dot(cr, n) > 0.0f;
    std::array<uint32_t, 4> id{};
    for (int i = 0; i < 4; ++i) id[i] = Emit(w[i], n, uv[i]);
    if (swap) {
        out_.indices.insert(out_.indices.end(), {id[0], id[2], id[1], id[0], id[3], id[2]});
    } else {
        out_.indices.insert(out_.indices.end(), {id[0], id[1], id[2], id[0], id[2], id[3]});
    }
}

// ---- MeshBuilder: solids ----

void MeshBuilder::Box(glm::vec3 center, glm::vec3 size, bool bottom) {
    // `size` is the full extent, so half of it goes to each side of the centre.
    const glm::vec3 h = size * 0.5f;
    const glm::vec3 lo = center - h, hi = center + h;
    // x faces
    Quad({hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {1, 0, 0});
    Quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z},
         {-1, 0, 0});
    // y faces
    Quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0});
    if (bottom) {
        Quad({lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z},
             {0, -1, 0});
    }
    // z faces
    Quad({lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {0, 0, 1});
    Quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
         {0, 0, -1});
}

// Builds a ring of flat sides around the y axis, from radius r0 at y0 to r1 at y1. Fewer than
// three sides become three. The first corner lies at the phase angle from +x: four sides at 45
// degrees give a square whose sides face x and z.
void MeshBuilder::Prism(int sides, float r0, float r1, float y0, float y1, float phaseDegrees,
                        bool capBottom, bool capTop) {
    sides = std::max(sides, 3);
    auto corner = [&](int i, float r, float y) {
        const float a = glm::radians(phaseDegrees) +
                        2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
        return glm::vec3(r * std::cos(a), y, r * std::sin(a));
    };
    // Tilts the side normals by the taper: r0 = 1, r1 = 0 over a height of 1 gives slope 1, a
    // normal 45 degrees upwards. The floor on the height avoids dividing by zero.
    const float slope = (r0 - r1) / std::max(std::abs(y1 - y0), 1e-6f);
    for (int i = 0; i < sides; ++i) {
        const glm::vec3 a0 = corner(i, r0, y0), b0 = corner(i + 1, r0, y0);
        const glm::vec3 a1 = corner(i, r1, y1), b1 = corner(i + 1, r1, y1);
        const glm::vec3 mid = (a0 + b0) * 0.5f;
        glm::vec3 out = SafeNormal(glm::vec3(mid.x, 0.0f, mid.z), glm::vec3(1, 0, 0));
        out = SafeNormal(out + glm::vec3(0, slope * (y1 > y0 ? 1.0f : -1.0f), 0));
        // A ring of almost no radius is a single point, so the side is a triangle; a quad would
        // have two corners in one place.
        if (r1 <= 1e-6f) {
            Triangle(a0, b0, a1, out);
        } else if (r0 <= 1e-6f) {
            Triangle(a0, b1, a1, out);
        } else {
            Quad(a0, b0, b1, a1, out);
        }
        // Each side adds its own slice of the cap, a triangle from the axis; a ring with no radius
        // has nothing to close.
        if (capBottom && r0 > 1e-6f)
            Triangle(glm::vec3(0, y0, 0), a0, b0, {0, y0 < y1 ? -1 : 1, 0});
        if (capTop && r1 > 1e-6f) Triangle(glm::vec3(0, y1, 0), a1, b1, {0, y1 > y0 ? 1 : -1, 0});
    }
}

// Starts from an octahedron and splits each triangle into four per level, so levels 0 to 3 give 8,
// 32, 128 and 512 faces. The corners stay on the unit sphere until the radii are applied at the
// end.
void MeshBuilder::Sphere(glm::vec3 center, glm::vec3 radii, int level) {
    struct Tri {
        glm::vec3 a, b, c;
    };
    std::vector<Tri> tris;
    const glm::vec3 px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    tris = {{px, py, pz}, {pz, py, nx}, {nx, py, nz}, {nz, py, px},
            {px, pz, ny}, {pz, nx, ny}, {nx, nz, ny}, {nz, px, ny}};
    for (int l = 0; l < std::clamp(level, 0, 3); ++l) {
        std::vector<Tri> next;
        next.reserve(tris.size() * 4);
        for (const Tri& t : tris) {
            // Two triangles that share an edge compute the same midpoint, so no cracks open
            // between them.
            const glm::vec3 ab = glm::normalize(t.a + t.b), bc = glm::normalize(t.b + t.c),
                            ca = glm::normalize(t.c + t.a);
            next.push_back({t.a, ab, ca});
            next.push_back({ab, t.b, bc});
            next.push_back({ca, bc, t.c});
            next.push_back({ab, bc, ca});
        }
        tris = std::move(next);
    }
    for (const Tri& t : tris) {
        const glm::vec3 a = center + t.a * radii, b = center + t.b * radii,
                        c = center + t.c * radii;
        // Dividing by the radii gives an ellipsoid's true normal direction, flatter sides
        // included; no radius may be zero.
        Triangle(a, b, c, (t.a + t.b + t.c) / radii);
    }
}

void MeshBuilder::Limb(glm::vec3 a, glm::vec3 b, float ra, float rb, int sides, bool caps) {
    const glm::vec3 axis = b - a;
    const float len = glm::length(axis);
    if (len < 1e-6f) return;
    const glm::vec3 y = axis / len;
    // The helper must not be parallel to the axis or the cross product vanishes, so a nearly
    // vertical limb uses x instead of y.
    const glm::vec3 helper = std::abs(y.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    const glm::vec3 x = glm::normalize(glm::cross(helper, y));
    const glm::vec3 z = glm::cross(x, y);
    // Maps local y to the limb's axis and the origin to `a`, so a prism from 0 to `len` runs from
    // `a` with radius ra to `b` with rb. The axes are unit length, so the radii keep their size.
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x, 0);
    m[1] = glm::vec4(y, 0);
    m[2] = glm::vec4(z, 0);
    m[3] = glm::vec4(a, 1);
    Push(m);
    Prism(sides, ra, rb, 0.0f, len, 0.0f, caps, caps);
    Pop();
}

}  // namespace hk
