// The siege mode's scenery and props: the tower, the ground, the defenders' platforms, the
// weapons and the small effects' meshes.

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/model.h"
#include "platform/render/model_build.h"
#include "siege/art/siege_art.h"

namespace hk::siege {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTan30 = 0.57735027f;

// ---- Tower geometry (heights and distances the game's rules use) ----
constexpr float kApothem = 8.0f;        // the faces the spiders climb
constexpr float kShaftBottom = -50.0f;  // the foot of the faces
constexpr float kLedgeTop = 24.5f;      // the defenders' ledge
constexpr float kLedgeOuter = 8.55f;
constexpr float kCrownApothem = 6.0f;  // the upper storey
constexpr float kFloor = 27.5f;        // the top, where the princess walks
constexpr float kParapetTop = 28.2f;
constexpr float kParapetInner = 5.45f;
constexpr float kMerlonTop = 29.15f;
constexpr float kGround = -60.0f;

const glm::vec4 kStone = Rgb(168, 160, 146);
const glm::vec4 kStoneDark = Rgb(128, 120, 108);
const glm::vec4 kMortar = Rgb(70, 64, 58);
const glm::vec4 kSlit = Rgb(14, 12, 12);
const glm::vec4 kWood = Rgb(138, 94, 58);
const glm::vec4 kWoodDark = Rgb(96, 64, 40);
const glm::vec4 kIron = Rgb(92, 96, 104);
const glm::vec4 kSteel = Rgb(190, 196, 204);

/// Face s's outward direction: 60 s + 30 degrees from +x towards +z.
glm::vec3 FaceDir(int s) {
    const float a = glm::radians(60.0f * static_cast<float>(s) + 30.0f);
    return {std::cos(a), 0.0f, std::sin(a)};
}

/// Along face s, from its corner at 60 s degrees towards the next.
glm::vec3 FaceTangent(int s) {
    const glm::vec3 d = FaceDir(s);
    return {-d.z, 0.0f, d.x};
}

/// Where a face-local point (u along the face, y up, w out of it) is in the world.
glm::vec3 OnFace(int s, float apothem, float u, float y, float w) {
    return FaceDir(s) * (apothem + w) + FaceTangent(s) * u + glm::vec3(0, y, 0);
}

float Saturate(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// ---- Stone walls ----

/// A quad whose corners have their own occlusion (faces that darken towards a corner or a foot).
void ShadedQuad(MeshData& d, const std::array<glm::vec3, 4>& p, const std::array<glm::vec2, 4>& uv,
                glm::vec4 color, const std::array<float, 4>& occlusion, SurfacePattern pattern,
                glm::vec3 outward) {
    MeshData q;
    MeshBuilder qb(q);
    qb.color = color;
    qb.pattern = pattern;
    qb.Quad(p[0], p[1], p[2], p[3], outward, uv[0], uv[1], uv[2], uv[3]);
    // Quad emits its corners in order, so occlusion i belongs to vertex i.
    for (std::size_t i = 0; i < q.vertices.size() && i < 4; ++i)
        q.vertices[i].color.a = occlusion[i];
    d.Append(q);
}

/// A dressed-stone face from y0 to y1, in bands so its occlusion can follow the height; blocks
/// and mortar are drawn per pixel (SurfacePattern::Bricks).
void StoneFace(MeshData& d, int s, float apothem, float y0, float y1,
               const std::vector<float>& cuts, float (*occlusionAt)(float y), glm::vec4 color) {
    const float w = apothem * kTan30;
    std::vector<float> ys{y0};
    for (float c : cuts) {
        if (c > y0 && c < y1) ys.push_back(c);
    }
    ys.push_back(y1);
    const float u0 = static_cast<float>(s) * 11.3f;  // each face's courses start elsewhere
    for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
        const float a = ys[i], c = ys[i + 1];
        const float oa = occlusionAt ? occlusionAt(a) : 1.0f,
                    oc = occlusionAt ? occlusionAt(c) : 1.0f;
        ShadedQuad(d,
                   {OnFace(s, apothem, -w, a, 0), OnFace(s, apothem, w, a, 0),
                    OnFace(s, apothem, w, c, 0), OnFace(s, apothem, -w, c, 0)},
                   {glm::vec2(u0 - w, a), glm::vec2(u0 + w, a), glm::vec2(u0 + w, c),
                    glm::vec2(u0 - w, c)},
                   color, {oa, oa, oc, oc}, SurfacePattern::Bricks, FaceDir(s));
    }
}

float ShaftOcclusion(float y) {
    // Darker at the foot and in the shadow of the ledge's overhang.
    const float foot = 0.7f + 0.3f * Saturate((y - kShaftBottom) / 10.0f);
    const float ledge = 1.0f - 0.35f * Saturate((y - (kLedgeTop - 3.5f)) / 2.6f);
    return foot * ledge;
}

float CrownOcclusion(float y) {
    return 0.72f + 0.28f * Saturate((y - kLedgeTop) / 1.4f);
}

/// Flat hexagonal ring between two apothems at height y (floors and ledges), flagstones drawn
/// per pixel.
void HexRing(MeshData& d, float inner, float outer, float y, glm::vec4 color, float innerOcclusion,
             float outerOcclusion, SurfacePattern pattern = SurfacePattern::Flagstones) {
    for (int s = 0; s < 6; ++s) {
        const float wi = inner * kTan30, wo = outer * kTan30;
        const std::array<glm::vec3, 4> p = {OnFace(s, inner, -wi, y, 0), OnFace(s, inner, wi, y, 0),
                                            OnFace(s, outer, wo, y, 0),
                                            OnFace(s, outer, -wo, y, 0)};
        std::array<glm::vec2, 4> uv;
        for (int i = 0; i < 4; ++i) uv[i] = glm::vec2(p[i].x, p[i].z);
        if (inner <= 1e-4f) {
            MeshBuilder b(d);
            b.color = color;
            b.pattern = pattern;
            b.occlusion = outerOcclusion;
            b.projectUv = true;
            b.uvU = glm::vec4(1, 0, 0, 0);
            b.uvV = glm::vec4(0, 0, 1, 0);
            b.Triangle(glm::vec3(0, y, 0), p[2], p[3], {0, 1, 0});
            continue;
        }
        ShadedQuad(d, p, uv, color,
                   {innerOcclusion, innerOcclusion, outerOcclusion, outerOcclusion}, pattern,
                   {0, 1, 0});
    }
}

/// Plain vertical band of a hexagon (ledge edges, plinths).
void HexBand(MeshBuilder& b, float apothem, float y0, float y1, glm::vec4 color) {
    const float w = apothem * kTan30;
    for (int s = 0; s < 6; ++s) {
        b.color = color;
        b.Quad(OnFace(s, apothem, -w, y0, 0), OnFace(s, apothem, w, y0, 0),
               OnFace(s, apothem, w, y1, 0), OnFace(s, apothem, -w, y1, 0), FaceDir(s),
               {static_cast<float>(s) * 9.0f - w, y0}, {static_cast<float>(s) * 9.0f + w, y0},
               {static_cast<float>(s) * 9.0f + w, y1}, {static_cast<float>(s) * 9.0f - w, y1});
    }
}

/// A box standing on face s: u along the face, y up, w out from the plane at `apothem`.
void FaceBox(MeshBuilder& b, int s, float apothem, glm::vec3 center, glm::vec3 size,
             bool bottom = true) {
    const glm::vec3 d = FaceDir(s), t = FaceTangent(s);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(t, 0);
    m[1] = glm::vec4(0, 1, 0, 0);
    m[2] = glm::vec4(d, 0);
    m[3] = glm::vec4(d * apothem, 1);
    b.Push(m);
    b.Box(center, size, bottom);
    b.Pop();
}

struct Opening {
    int face;
    float u, y, halfWidth, halfHeight;
};

/// The arrow slits: one per spear of the trap walls, where the spear's line meets the faces.
std::vector<Opening> ArrowSlitOpenings() {
    std::vector<Opening> slits;
    const float heights[8] = {21.25f, 16.25f, 11.25f, 6.25f, 1.25f, -3.75f, -8.75f, -13.75f};
    for (int i = 0; i < 8; ++i) {
        const float th = glm::radians(45.0f * static_cast<float>(i));
        const glm::vec3 outDir(-std::sin(th), 0.0f, -std::cos(th));
        for (int row = 0; row < 8; ++row) {
            const bool three = ((i % 2 == 0) == (row % 2 == 0));
            const std::vector<float> offsets =
                three ? std::vector<float>{-2.0f, 0.0f, 2.0f} : std::vector<float>{-1.0f, 1.0f};
            for (float x : offsets) {
                const glm::vec3 p(x * std::cos(th) - 8.0f * std::sin(th), 0.0f,
                                  -x * std::sin(th) - 8.0f * std::cos(th));
                float best = 1e9f;
                int face = 0;
                for (int s = 0; s < 6; ++s) {
                    const float od = glm::dot(outDir, FaceDir(s));
                    if (od <= 1e-4f) continue;
                    const float t = (kApothem - glm::dot(p, FaceDir(s))) / od;
                    if (t >= -1e-4f && t < best) {
                        best = t;
                        face = s;
                    }
                }
                const glm::vec3 hit = p + outDir * std::max(best, 0.0f);
                const float w = kApothem * kTan30;
                const float u = std::clamp(glm::dot(hit, FaceTangent(face)), -w + 0.45f, w - 0.45f);
                slits.push_back({face, u, heights[row], 0.13f, 0.55f});
            }
        }
    }
    return slits;
}

// ---- Tower ----

MeshData BuildTower() {
    MeshData d;
    MeshBuilder b(d);

    // Plinth at the foot.
    b.occlusion = 0.65f;
    b.pattern = SurfacePattern::Bricks;
    HexBand(b, 8.7f, kShaftBottom - 2.0f, kShaftBottom + 0.6f, kStoneDark);
    b.pattern = SurfacePattern::None;
    HexRing(d, kApothem, 8.7f, kShaftBottom + 0.6f, kStoneDark, 0.6f, 0.75f);

    // The shaft the spiders climb, with its arrow slits.
    const std::vector<float> shaftCuts = {kShaftBottom + 3.0f,  kShaftBottom + 6.0f,
                                          kShaftBottom + 10.0f, kLedgeTop - 3.5f,
                                          kLedgeTop - 2.3f,     kLedgeTop - 1.5f};
    for (int s = 0; s < 6; ++s)
        StoneFace(d, s, kApothem, kShaftBottom + 0.6f, kLedgeTop - 0.9f, shaftCuts, ShaftOcclusion,
                  kStone);
    for (const Opening& o : ArrowSlitOpenings()) {
        const float ao = ShaftOcclusion(o.y);
        auto P = [&](float du, float dy, float w) {
            return OnFace(o.face, kApothem, o.u + du, o.y + dy, w);
        };
        const float fw = o.halfWidth + 0.12f, fh = o.halfHeight + 0.12f;
        b.occlusion = ao;
        b.color = Jitter(kStone, static_cast<uint32_t>(o.y * 13 + o.u * 7 + 500), 0.04f) * 1.1f;
        b.color.a = 1.0f;
        b.Quad(P(-fw, -fh, 0.015f), P(fw, -fh, 0.015f), P(fw, fh, 0.015f), P(-fw, fh, 0.015f),
               FaceDir(o.face));
        b.color = kSlit;
        b.occlusion = 0.35f;
        b.Quad(P(-o.halfWidth, -o.halfHeight, 0.03f), P(o.halfWidth, -o.halfHeight, 0.03f),
               P(o.halfWidth, o.halfHeight, 0.03f), P(-o.halfWidth, o.halfHeight, 0.03f),
               FaceDir(o.face));
    }

    // Corbels under the ledge's overhang.
    for (int s = 0; s < 6; ++s) {
        const float w = kApothem * kTan30;
        for (float u = -w + 0.7f; u < w - 0.5f; u += 1.3f) {
            b.color = Jitter(kStoneDark,
                             static_cast<uint32_t>(s * 31 + static_cast<int>(u * 10) + 900), 0.05f);
            b.occlusion = 0.7f;
            FaceBox(b, s, kApothem, {u, kLedgeTop - 1.2f, 0.3f}, {0.5f, 0.6f, 0.6f});
        }
    }
    // The ledge: a band round the shaft's top and the floor the defenders stand on.
    b.occlusion = 0.9f;
    b.pattern = SurfacePattern::Bricks;
    HexBand(b, kLedgeOuter, kLedgeTop - 0.9f, kLedgeTop, kStone);
    b.pattern = SurfacePattern::None;
    {
        const float w0 = kApothem * kTan30, w1 = kLedgeOuter * kTan30;
        for (int s = 0; s < 6; ++s) {
            b.color = kStoneDark;
            b.occlusion = 0.55f;
            b.Quad(OnFace(s, kApothem, -w0, kLedgeTop - 0.9f, 0),
                   OnFace(s, kApothem, w0, kLedgeTop - 0.9f, 0),
                   OnFace(s, kLedgeOuter, w1, kLedgeTop - 0.9f, 0),
                   OnFace(s, kLedgeOuter, -w1, kLedgeTop - 0.9f, 0), {0, -1, 0});
        }
    }
    HexRing(d, kCrownApothem, kLedgeOuter, kLedgeTop, Rgb(156, 146, 132), 0.62f, 1.0f);

    // The upper storey and its parapet with crenellations.
    for (int s = 0; s < 6; ++s) {
        StoneFace(d, s, kCrownApothem, kLedgeTop, kParapetTop, {kLedgeTop + 0.7f, kLedgeTop + 1.4f},
                  CrownOcclusion, kStone);
    }
    HexRing(d, kParapetInner, kCrownApothem, kParapetTop, Rgb(180, 172, 158), 1.0f, 1.0f,
            SurfacePattern::None);
    for (int s = 0; s < 6; ++s) {
        const float w = kParapetInner * kTan30;
        ShadedQuad(d,
                   {OnFace(s, kParapetInner, -w, kFloor, 0), OnFace(s, kParapetInner, w, kFloor, 0),
                    OnFace(s, kParapetInner, w, kParapetTop, 0),
                    OnFace(s, kParapetInner, -w, kParapetTop, 0)},
                   {glm::vec2(-w, kFloor), glm::vec2(w, kFloor), glm::vec2(w, kParapetTop),
                    glm::vec2(-w, kParapetTop)},
                   kStone, {0.6f, 0.6f, 0.9f, 0.9f}, SurfacePattern::Bricks, -FaceDir(s));
    }
    for (int s = 0; s < 6; ++s) {
        const float w = kCrownApothem * kTan30;
        const int merlons = 4;
        const float step = 2.0f * w / static_cast<float>(merlons);
        for (int k = 0; k < merlons; ++k) {
            const float u = -w + step * (static_cast<float>(k) + 0.5f);
            b.color = Jitter(kStone, static_cast<uint32_t>(400 + s * 10 + k), 0.07f);
            b.occlusion = 1.0f;
            FaceBox(b, s, kCrownApothem, {u, (kParapetTop + kMerlonTop) * 0.5f, -0.27f},
                    {step * 0.52f, kMerlonTop - kParapetTop, 0.56f}, false);
        }
        // Corner turrets of the crown catch the eye from afar.
        const float a = glm::radians(60.0f * static_cast<float>(s));
        const glm::vec3 corner =
            glm::vec3(std::cos(a), 0, std::sin(a)) * (kCrownApothem / 0.8660254f);
        b.Push(Translate(corner * 0.97f));
        b.color = Jitter(kStone, static_cast<uint32_t>(480 + s), 0.05f);
        b.occlusion = 0.85f;
        b.Prism(8, 0.75f, 0.75f, kLedgeTop, kMerlonTop + 0.3f, 22.5f, false, false);
        b.color = Rgb(158, 56, 44);
        b.occlusion = 1.0f;
        b.Prism(8, 0.95f, 0.0f, kMerlonTop + 0.3f, kMerlonTop + 2.0f, 22.5f, true, false);
        b.Pop();
    }

    // The top floor: flagstones, darker at the parapet's foot.
    HexRing(d, 0.0f, kParapetInner, kFloor, Rgb(170, 152, 130), 1.0f, 0.7f);
    return d;
}

/// What the tower's shadow needs: its outline without slits, corbels or turrets.
MeshData BuildTowerShadow() {
    MeshData d;
    MeshBuilder b(d);
    // Corners at 60 s degrees, as the tower's own.
    const float k = 1.0f / 0.8660254f;
    b.Prism(6, kApothem * k, kApothem * k, kShaftBottom - 2.0f, kLedgeTop, 0.0f, true, false);
    b.Prism(6, kLedgeOuter * k, kLedgeOuter * k, kLedgeTop - 0.9f, kLedgeTop, 0.0f, true, true);
    // The crown stops at the floor, so the top is not in its own shadow.
    b.Prism(6, kCrownApothem * k, kCrownApothem * k, kLedgeTop, kFloor, 0.0f, false, true);
    return d;
}

// ---- Ground ----

MeshData BuildGround() {
    MeshData d;
    MeshBuilder b(d);
    const glm::vec4 grass = Rgb(112, 150, 74), earth = Rgb(128, 108, 78), rock = Rgb(118, 110, 98);
    auto noise = [](float x, float z) {
        return 0.5f * std::sin(x * 0.21f + 1.3f) * std::cos(z * 0.17f - 0.4f) +
               0.3f * std::sin(x * 0.05f - z * 0.07f + 2.0f);
    };
    b.projectUv = true;
    b.uvU = glm::vec4(1, 0, 0, 0);
    b.uvV = glm::vec4(0, 0, 1, 0);
    // The mound at the tower's foot: the spiders walk its slope from 30 out at -60 to the foot.
    const int segments = 24;
    const float radii[] = {8.6f, 13.0f, 18.0f, 24.0f, 30.5f, 36.0f};
    auto moundY = [](float r) {
        if (r >= 30.5f) return kGround + std::max(0.0f, (36.0f - r) / 5.5f) * 0.3f;
        return kGround + (30.5f - r) / 21.3f * 10.0f - 0.35f;
    };
    for (int ring = 0; ring + 1 < 6; ++ring) {
        for (int k = 0; k < segments; ++k) {
            const float a0 = 2 * kPi * static_cast<float>(k) / segments;
            const float a1 = 2 * kPi * static_cast<float>(k + 1) / segments;
            auto P = [&](int r, float a) {
                // Inner and outer rims stay round so they meet the plinth and the fields.
                const bool rim = r == 0 || r == 5;
                const float j = rim ? 1.0f : 1.0f + 0.05f * std::sin(a * 5.0f + radii[r]);
                const float rr = radii[r] * j;
                return glm::vec3(rr * std::cos(a),
                                 moundY(radii[r]) + (rim ? 0.0f : 0.25f * std::sin(a * 7.0f)),
                                 rr * std::sin(a));
            };
            const glm::vec3 p00 = P(ring, a0), p01 = P(ring, a1);
            const glm::vec3 p10 = P(ring + 1, a0), p11 = P(ring + 1, a1);
            const float tGrass = Saturate((radii[ring] - 10.0f) / 16.0f);
            const uint32_t id = static_cast<uint32_t>(ring * 100 + k);
            b.pattern = tGrass > 0.5f ? SurfacePattern::Grass : SurfacePattern::None;
            b.color = Jitter(glm::mix(rock, glm::mix(earth, grass, 0.7f), tGrass), id, 0.05f);
            b.occlusion = ring == 0 ? 0.7f : 1.0f;
            b.Triangle(p00, p01, p11, {0, 1, 0});
            b.Triangle(p00, p11, p10, {0, 1, 0});
        }
    }
    // Fields round it, in rings that grow with distance.
    b.pattern = SurfacePattern::Grass;
    float r = 35.0f;  // starts under the mound's rim, so no crack shows between them
    for (int ring = 0; ring < 11; ++ring) {
        const float r2 = r * 1.45f;
        const int segs = 28;
        for (int k = 0; k < segs; ++k) {
            const float a0 = 2 * kPi * static_cast<float>(k) / segs;
            const float a1 = 2 * kPi * static_cast<float>(k + 1) / segs;
            auto P = [&](float rr, float a) {
                const float x = rr * std::cos(a), z = rr * std::sin(a);
                return glm::vec3(x, kGround - 0.05f + (rr > 40.0f ? noise(x, z) * 1.5f : 0.0f), z);
            };
            b.color = grass;
            b.occlusion = 1.0f;
            b.Triangle(P(r, a0), P(r, a1), P(r2, a1), {0, 1, 0});
            b.Triangle(P(r, a0), P(r2, a1), P(r2, a0), {0, 1, 0});
        }
        r = r2;
    }
    b.pattern = SurfacePattern::None;
    b.projectUv = false;
    // Woods and rocks, kept clear of the spiders' approach rings.
    for (int i = 0; i < 70; ++i) {
        const float a = 2 * kPi * Hash01(static_cast<uint32_t>(i * 3 + 1));
        const float rr = 48.0f + 150.0f * Hash01(static_cast<uint32_t>(i * 3 + 2));
        const float h = 6.0f + 7.0f * Hash01(static_cast<uint32_t>(i * 5 + 9));
        const glm::vec3 at(rr * std::cos(a), 0.0f, rr * std::sin(a));
        b.Push(Translate(glm::vec3(at.x, kGround + noise(at.x, at.z) * 1.5f - 0.2f, at.z)));
        if (Hash01(static_cast<uint32_t>(i * 11 + 4)) < 0.85f) {
            b.color = kWoodDark;
            b.occlusion = 0.7f;
            b.Prism(4, 0.4f, 0.3f, 0.0f, h * 0.3f, 0.0f, false, false);
            const glm::vec4 leaf = Jitter(Rgb(56, 100, 50), static_cast<uint32_t>(i), 0.18f);
            for (int layer = 0; layer < 2; ++layer) {
                const float y0 = h * (0.22f + 0.3f * static_cast<float>(layer));
                const float rad = h * (0.36f - 0.1f * static_cast<float>(layer));
                b.color = Jitter(leaf, static_cast<uint32_t>(i * 7 + layer), 0.06f);
                b.occlusion = 0.8f + 0.12f * static_cast<float>(layer);
                b.Prism(6, rad, 0.0f, y0, y0 + h * 0.5f, static_cast<float>(i * 37 % 60), true,
                        false);
            }
        } else {
            b.color = Jitter(rock, static_cast<uint32_t>(i), 0.12f);
            b.occlusion = 0.9f;
            b.Sphere({0, 0.3f, 0},
                     glm::vec3(1.6f, 1.1f, 1.3f) * (0.7f + Hash01(static_cast<uint32_t>(i))), 0);
        }
        b.Pop();
    }
    return d;
}

// ---- Defenders' platform and marker ----

MeshData BuildUpgradeZone() {
    MeshData d;
    MeshBuilder b(d);
    // Local frame: +z out from the tower, +x along the face, y = 0 the ledge floor.
    const float x0 = -2.55f, x1 = 2.55f, z0 = -1.95f, z1 = 1.15f;
    b.color = kWood;
    b.occlusion = 1.0f;
    b.pattern = SurfacePattern::Planks;
    b.projectUv = true;
    b.uvU = glm::vec4(1, 0, 0, 0);
    b.uvV = glm::vec4(0, 0, 1, 0);
    b.Box({0, 0.07f, (z0 + z1) * 0.5f}, {x1 - x0, 0.1f, z1 - z0}, false);
    b.pattern = SurfacePattern::None;
    b.projectUv = false;
    b.color = kWoodDark;
    b.occlusion = 0.8f;
    b.Box({0, 0.0f, z1 - 0.1f}, {x1 - x0 + 0.1f, 0.12f, 0.2f});
    b.Box({0, 0.0f, z0 + 0.1f}, {x1 - x0 + 0.1f, 0.12f, 0.2f});
    // Braces down to the wall beneath the ledge.
    for (float x : {x0 + 0.3f, x1 - 0.3f}) {
        b.Limb({x, -1.9f, 0.45f}, {x, -0.02f, z1 - 0.1f}, 0.09f, 0.09f, 4, false);
    }
    // A low rail at the outer edge and pennants at the corners.
    for (float x : {x0 + 0.08f, 0.0f, x1 - 0.08f}) {
        b.color = kWoodDark;
        b.Box({x, 0.35f, z1 - 0.08f}, {0.1f, 0.6f, 0.1f}, false);
    }
    b.color = kWood;
    b.Box({0, 0.62f, z1 - 0.08f}, {x1 - x0, 0.08f, 0.1f});
    for (float x : {x0 + 0.08f, x1 - 0.08f}) {
        b.color = kWoodDark;
        b.Limb({x, 0.1f, z1 - 0.08f}, {x, 2.6f, z1 - 0.08f}, 0.04f, 0.035f, 3, false);
        b.color = Rgb(40, 84, 170);
        b.occlusion = 1.0f;
        const float dir = x < 0 ? 1.0f : -1.0f;
        b.Triangle({x, 2.55f, z1 - 0.08f}, {x, 2.0f, z1 - 0.08f},
                   {x + dir * 0.75f, 2.3f, z1 - 0.08f}, {0, 0, 1});
        b.Triangle({x, 2.55f, z1 - 0.08f}, {x, 2.0f, z1 - 0.08f},
                   {x + dir * 0.75f, 2.3f, z1 - 0.08f}, {0, 0, -1});
    }
    return d;
}

MeshData BuildSideIndicator() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(255, 210, 60);
    b.occlusion = kSelfLit + 0.5f;
    b.Prism(4, 0.9f, 0.0f, 0.9f, -0.2f, 45.0f);  // tip points down at the platform
    b.Box({0, 1.55f, 0}, {0.55f, 1.3f, 0.55f});
    return d;
}

// ---- Weapons ----

MeshData BuildArrow() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(186, 150, 100);
    b.Limb({0, 0, -0.8f}, {0, 0, 0.62f}, 0.025f, 0.025f, 4);
    b.color = kSteel;
    b.Limb({0, 0, 0.6f}, {0, 0, 0.82f}, 0.06f, 0.0f, 4);
    b.color = Rgb(230, 60, 50);
    for (int k = 0; k < 3; ++k) {
        const float a = glm::radians(120.0f * static_cast<float>(k));
        const glm::vec3 r(std::cos(a) * 0.09f, std::sin(a) * 0.09f, 0);
        const glm::vec3 n = glm::normalize(glm::cross(r, glm::vec3(0, 0, 1)));
        b.Quad({0, 0, -0.78f}, {0, 0, -0.55f}, r + glm::vec3(0, 0, -0.6f),
               r + glm::vec3(0, 0, -0.78f), n);
        b.Quad({0, 0, -0.78f}, {0, 0, -0.55f}, r + glm::vec3(0, 0, -0.6f),
               r + glm::vec3(0, 0, -0.78f), -n);
    }
    return d;
}

MeshData BuildBolt() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(80, 60, 40);
    b.Limb({0, 0, -0.45f}, {0, 0, 0.3f}, 0.045f, 0.045f, 4);
    b.color = kSteel;
    b.Limb({0, 0, 0.28f}, {0, 0, 0.48f}, 0.09f, 0.0f, 4);
    b.color = Rgb(60, 60, 66);
    b.Box({0, 0, -0.38f}, {0.2f, 0.02f, 0.14f});
    b.Box({0, 0, -0.38f}, {0.02f, 0.2f, 0.14f});
    return d;
}

MeshData BuildSpear() {
    MeshData d;
    MeshBuilder b(d);
    // Mostly hidden in its slit: a plain shaft and a broad steel head.
    b.color = Rgb(120, 82, 50);
    b.Limb({0, 0, -1.6f}, {0, 0, -0.26f}, 0.06f, 0.055f, 3, false);
    b.color = kSteel;
    b.Push(Scale({1.0f, 0.45f, 1.0f}));
    b.Limb({0, 0, -0.3f}, {0, 0, 0.1f}, 0.13f, 0.0f, 4, true);
    b.Pop();
    return d;
}

/// The crossbow's mount on the wall: a bracket with a pivot post. Its top is at y = 0.
MeshData BuildCrossbowMount() {
    MeshData d;
    MeshBuilder b(d);
    b.color = kIron;
    b.occlusion = 0.85f;
    b.Box({0, -0.55f, -0.35f}, {0.7f, 0.18f, 0.9f});
    b.Limb({0, -1.3f, -0.75f}, {0, -0.55f, -0.05f}, 0.07f, 0.07f, 4);
    b.color = Rgb(70, 72, 78);
    b.Prism(6, 0.13f, 0.13f, -0.5f, -0.02f);
    return d;
}

/// The part of the crossbow that turns: stock along +z, steel limbs, string. Light colours so
/// its material colour (dark grey when idle, white when active) reads clearly.
MeshData BuildCrossbowBow() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(214, 178, 132);
    b.Box({0, 0.05f, -0.15f}, {0.2f, 0.16f, 1.3f});
    b.Box({0, -0.1f, -0.55f}, {0.14f, 0.28f, 0.2f});
    b.color = Rgb(220, 224, 232);
    b.Limb({0, 0.12f, 0.45f}, {-0.75f, 0.12f, 0.2f}, 0.045f, 0.03f, 4);
    b.Limb({0, 0.12f, 0.45f}, {0.75f, 0.12f, 0.2f}, 0.045f, 0.03f, 4);
    b.color = Rgb(240, 236, 220);
    b.Limb({-0.74f, 0.13f, 0.2f}, {0, 0.13f, -0.3f}, 0.012f, 0.012f, 3);
    b.Limb({0.74f, 0.13f, 0.2f}, {0, 0.13f, -0.3f}, 0.012f, 0.012f, 3);
    return d;
}

// ---- Effects ----

MeshData BuildBlood() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(150, 12, 16);
    b.occlusion = 1.0f;
    const int n = 14;
    for (int k = 0; k < n; ++k) {
        const float a0 = 2 * kPi * static_cast<float>(k) / n,
                    a1 = 2 * kPi * static_cast<float>(k + 1) / n;
        const float r0 = 0.45f + 0.35f * Hash01(static_cast<uint32_t>(k + 1));
        const float r1 = 0.45f + 0.35f * Hash01(static_cast<uint32_t>((k + 1) % n + 1));
        b.Triangle({0, 0.01f, 0}, {r0 * std::cos(a0), 0.01f, r0 * std::sin(a0)},
                   {r1 * std::cos(a1), 0.01f, r1 * std::sin(a1)}, {0, 1, 0});
    }
    for (int k = 0; k < 6; ++k) {
        const float a = 2 * kPi * Hash01(static_cast<uint32_t>(k * 3 + 50));
        const float r = 0.9f + 0.4f * Hash01(static_cast<uint32_t>(k * 3 + 51));
        b.color = Rgb(130, 10, 14);
        b.Sphere({r * std::cos(a), 0.02f, r * std::sin(a)}, glm::vec3(0.09f, 0.02f, 0.09f), 0);
    }
    return d;
}

MeshData BuildOilPot() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(40, 40, 44);
    b.occlusion = 0.9f;
    b.Prism(10, 0.45f, 0.6f, 0.0f, 0.75f, 0.0f, true, false);
    b.Prism(10, 0.62f, 0.62f, 0.75f, 0.85f);
    b.color = Rgb(255, 150, 40);
    b.occlusion = kSelfLit + 0.5f;
    b.Prism(10, 0.55f, 0.55f, 0.8f, 0.86f, 0.0f, false, true);
    return d;
}

MeshData BuildMarker() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(255, 60, 40);
    b.Sphere(glm::vec3(0.0f), glm::vec3(0.5f), 1);
    return d;
}

/// One leaf of a wooden gate, hinged on x = 0, opening towards +x. 4 wide, 6 tall.
MeshData BuildGateLeaf(bool left) {
    MeshData d;
    MeshBuilder b(d);
    const float s = left ? 1.0f : -1.0f;
    for (int i = 0; i < 6; ++i) {
        const float x = s * (0.34f + 0.667f * static_cast<float>(i));
        b.color = Jitter(kWood, static_cast<uint32_t>(i + (left ? 0 : 10)), 0.1f);
        b.Box({x, 3.0f, 0}, {0.63f, 6.0f, 0.25f});
    }
    b.color = kIron;
    for (float y : {1.0f, 3.0f, 5.0f}) b.Box({s * 2.0f, y, 0.16f}, {3.9f, 0.28f, 0.08f});
    return d;
}

Model Gate(std::vector<LibraryMesh>& meshes, const std::string& name, bool left) {
    Model m = SinglePartModel(meshes, name, BuildGateLeaf(left));
    m.rig = Rig::Gate;
    m.parts[0].role = left ? 0 : 1;
    return m;
}

}  // namespace

void BuildSiegeModels(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    Model tower = SinglePartModel(meshes, "tower", BuildTower());
    tower.parts[0].shadowMesh = AddLibraryMesh(meshes, "tower/shadow", BuildTowerShadow());
    for (std::size_t i = 1; i < tower.parts.size(); ++i) tower.parts[i].castsShadow = false;
    tower.occluder = glm::vec3(kApothem - 0.3f, kShaftBottom, kLedgeTop - 1.0f);
    tower.drawOrder = 0;  // it hides much of what is drawn after it
    tower.sceneryShadow = true;
    models.push_back(std::move(tower));
    Model ground = SinglePartModel(meshes, "ground", BuildGround());
    ground.drawOrder = 2;  // most of it is covered
    models.push_back(std::move(ground));
    Model zone = SinglePartModel(meshes, "upgrade_zone", BuildUpgradeZone());
    zone.sceneryShadow = true;
    models.push_back(std::move(zone));
    Model indicator = SinglePartModel(meshes, "side_indicator", BuildSideIndicator());
    indicator.rig = Rig::Spinner;
    models.push_back(std::move(indicator));
    models.push_back(SinglePartModel(meshes, "arrow", BuildArrow()));
    models.push_back(SinglePartModel(meshes, "bolt", BuildBolt()));
    // The traps' spears are many: hidden behind the tower they are skipped, far ones batched.
    Model spear = SinglePartModel(meshes, "spear", BuildSpear());
    spear.detailRadius = 2.0f;
    models.push_back(std::move(spear));
    models.push_back(SinglePartModel(meshes, "crossbow", BuildCrossbowMount()));
    models.push_back(SinglePartModel(meshes, "crossbow_bow", BuildCrossbowBow()));
    models.push_back(SinglePartModel(meshes, "blood", BuildBlood()));
    models.push_back(SinglePartModel(meshes, "oil_pot", BuildOilPot()));
    models.push_back(SinglePartModel(meshes, "marker", BuildMarker()));
    models.push_back(Gate(meshes, "gate_left", true));
    models.push_back(Gate(meshes, "gate_right", false));
}

}  // namespace hk::siege
