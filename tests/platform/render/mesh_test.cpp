// Meshes built in code: winding from outward normals, welding, bounds.

#include "platform/render/mesh.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/render/model.h"
#include "platform/render/renderable.h"

namespace hk {
namespace {

/// The world is left-handed: a face seen from outside runs clockwise in a right-handed reading,
/// so its corners' cross product points into the solid.
void ExpectWoundInward(const MeshData& m, glm::vec3 inside) {
    // Adding 2 to i rather than subtracting from the unsigned size keeps an empty index list from
    // wrapping round to a huge bound.
    for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const glm::vec3 a = m.vertices[m.indices[i]].position,
                        b = m.vertices[m.indices[i + 1]].position,
                        c = m.vertices[m.indices[i + 2]].position;
        const glm::vec3 center = (a + b + c) / 3.0f;
        // The vector from the inner point to the triangle's centre points outwards, so a negative
        // dot product means the cross product points in. This needs an inner point that lies
        // behind every face. A triangle with no area gives zero and fails too.
        EXPECT_LT(glm::dot(glm::cross(b - a, c - a), center - inside), 0.0f)
            << "triangle " << i / 3;
    }
}

// Each solid is built round the origin, which then serves as the inner point for the winding
// check.
TEST(MeshBuilderTest, ClosedSolidsAreWoundTheSameWayRound) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*build)(MeshBuilder&);
    };
    const Case cases[] = {
        {"box", [](MeshBuilder& b) { b.Box(glm::vec3(0.0f), glm::vec3(1, 2, 3)); }},
        {"prism", [](MeshBuilder& b) { b.Prism(6, 1.0f, 0.5f, -1.0f, 1.0f); }},
        {"cone", [](MeshBuilder& b) { b.Prism(8, 1.0f, 0.0f, -1.0f, 1.0f); }},
        {"sphere", [](MeshBuilder& b) { b.Sphere(glm::vec3(0.0f), glm::vec3(1, 2, 1), 1); }},
        {"limb",
         [](MeshBuilder& b) {
             b.Limb({0, -1, 0}, {0.2f, 1, 0.1f}, 0.3f, 0.2f, 5);
         }},
        {"mirrored box",
         [](MeshBuilder& b) {
             // A scale with one negative axis turns every triangle's winding round, so the builder
             // has to swap corners to make up for it. Pop ends the transform after the box.
             b.Push(Scale({-1, 1, 1}));
             b.Box(glm::vec3(0.0f), glm::vec3(1.0f));
             b.Pop();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshData m;
        MeshBuilder b(m);
        c.build(b);
        // Without this an empty mesh would pass, as the winding loop would have nothing to check.
        ASSERT_GT(m.triangleCount(), 0);
        ExpectWoundInward(m, glm::vec3(0.0f));
    }
}

// The mirror comes in through Append's matrix here and not through the builder's stack, so Append
// must correct the corner order by itself.
TEST(MeshBuilderTest, AppendUnderAMirrorKeepsTheWinding) {
    MeshData box, out;
    MeshBuilder(box).Box(glm::vec3(0.0f), glm::vec3(1.0f));
    out.Append(box, Scale({1, -1, 1}) * Translate({0, 0, 0}));
    ExpectWoundInward(out, glm::vec3(0.0f));
}

// Three quads in a row start with 12 vertices. The first two agree in colour and normal, so the
// two corners at x = 1 merge and 10 remain. The corners at x = 2 share positions but not colour;
// merging them would bleed one colour into the other quad.
TEST(MeshDataTest, WeldMergesOnlyVerticesThatDrawTheSame) {
    MeshData m;
    MeshBuilder b(m);
    b.color = glm::vec4(1, 0, 0, 1);
    b.Quad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, -1});
    b.Quad({1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 0, -1});  // shares an edge
    b.color = glm::vec4(0, 1, 0, 1);
    b.Quad({2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {0, 0, -1});  // shares one, other colour
    const std::size_t before = m.vertices.size();
    m.Weld();
    EXPECT_EQ(before, 12u);
    EXPECT_EQ(m.vertices.size(), 10u);
    EXPECT_EQ(m.triangleCount(), 6);
    // Welding shortens the vertex list, so each index must be remapped to stay within it, while
    // the triangle count stays at 6.
    for (uint32_t i : m.indices) EXPECT_LT(i, m.vertices.size());
}

// An empty mesh reports zero bounds instead of leaving lo unset. Box takes a centre and full
// sizes, so centre (1, 2, 3) with size (2, 4, 6) runs from the origin to (2, 4, 6).
TEST(MeshDataTest, BoundsHoldEveryVertex) {
    MeshData m;
    glm::vec3 lo, hi;
    m.Bounds(lo, hi);
    EXPECT_EQ(lo, glm::vec3(0.0f));
    MeshBuilder(m).Box({1, 2, 3}, {2, 4, 6});
    m.Bounds(lo, hi);
    EXPECT_EQ(lo, glm::vec3(0, 0, 0));
    EXPECT_EQ(hi, glm::vec3(2, 4, 6));
}

}  // namespace
}  // namespace hk
