// The siege's creatures and people: the four spider kinds, the princess, bowmen and spearmen,
// rigged from shared leg and limb meshes so that many of them cost few draw calls.
//
// Spiders are modelled at the size of their collision sphere: the body fits in radius 5 about
// the node, legs reach about 9, feet rest on the node's y = 0 plane (the wall) with the back
// towards +y and the head towards +z; a spider template gives a scale of about 0.12 (normal) to
// 0.3 (boss). People are in world units at scale 1 (a bowman is 1.8 tall).

#include <array>
#include <cmath>

#include "platform/render/humanoid_model.h"
#include "platform/render/model.h"
#include "platform/render/model_build.h"
#include "siege/art/siege_art.h"

namespace hk::siege {

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- Spider legs ----

/// A leg segment along +x from 0 to 1, radius 1 at the joint tapering to 0.7 (scaled per part).
/// Far away it is a flat strip facing +y, away from the wall the spider clings to.
MeshData BuildLegSegment(int lod) {
    MeshData d;
    MeshBuilder b(d);
    b.color = glm::vec4(1.0f);
    if (lod >= 1) {
        // The strip keeps the limb's taper, half a width of 1 at the joint and 0.7 at the far end,
        // so the scaling of a leg part suits every detail level.
        b.Quad({0, 0, -1.0f}, {1, 0, -0.7f}, {1, 0, 0.7f}, {0, 0, 1.0f}, {0, 1, 0});
        return d;
    }
    b.Limb({0, 0, 0}, {1, 0, 0}, 1.0f, 0.7f, lod == 0 ? 4 : 3, false);
    return d;
}

// Positions in the mesh library, -1 until added: the full segment and its two coarser levels.
struct SpiderLegMeshes {
    int mesh = -1;
    std::array<int, 2> lod{-1, -1};
};

// Called once, before any spider is built. Each kind has 8 legs of 2 segments, and the 64 parts of
// the four kinds all point at these three meshes, differing only in placement and tint.
SpiderLegMeshes AddSpiderLegMeshes(std::vector<LibraryMesh>& meshes) {
    SpiderLegMeshes s;
    s.mesh = AddLibraryMesh(meshes, "spider/leg", BuildLegSegment(0));
    // Both distant levels come out as the same flat strip, but each is added under its own name to
    // fill its slot.
    s.lod = {AddLibraryMesh(meshes, "spider/leg_lod1", BuildLegSegment(1)),
             AddLibraryMesh(meshes, "spider/leg_lod2", BuildLegSegment(2))};
    return s;
}

// ---- Spiders ----

struct SpiderStyle {
    // The styles in BuildCreatureModels are filled in by position, so reordering or inserting a
    // field here silently shifts their values.
    const char* name;
    glm::vec4 body, abdomen, mark, legs, eyes;
    float abdomenSize = 1.0f;  // relative
    float thoraxSize = 1.0f;
    float legReach = 1.0f;
    float legThickness = 0.32f;
    int markKind = 0;  // 0 hourglass, 1 stripes, 2 bristles, 3 spikes and crown
    // Passed to the model unchanged; it does not affect the shape.
    float stride = 7.0f;
};

MeshData BuildSpiderBody(const SpiderStyle& st, int lod) {
    MeshData d;
    MeshBuilder b(d);
    const float t = st.thoraxSize, a = st.abdomenSize;
    // The centre moves back as the abdomen grows, so the growth goes to the rear: the front end is
    // at z -1.3 for size 1 and -1.1 for 1.35. The height is fixed at 3.4 while the vertical radius
    // is 2.5 times the size, so anything above 1.36 would push the belly through the wall at y =
    // 0.
    const glm::vec3 ac(0, 3.4f, -1.8f - 3.0f * a);
    const glm::vec3 ar = glm::vec3(3.0f, 2.5f, 3.5f) * a;
    if (lod == 2) {
        // Far away: thorax and abdomen, and the eyes' glint.
        b.color = st.body;
        // One longer ellipsoid stands in for both thorax and head, which the nearer levels draw
        // separately.
        b.Sphere({0, 2.5f, 1.6f}, glm::vec3(2.1f, 1.35f, 3.0f) * t, 0);
        b.color = st.abdomen;
        b.Sphere(ac, ar, 0);
        return d;
    }
    // Smoothness of the large spheres: one step finer close up. Small ones such as the eyes and
    // marks use 0 at every level.
    const int level = lod == 0 ? 1 : 0;
    // Cephalothorax and head.
    b.color = st.body;
    b.occlusion = 0.95f;
    b.Sphere({0, 2.5f, 1.0f}, glm::vec3(2.1f, 1.35f, 2.3f) * t, level);
    b.Sphere({0, 2.45f, 1.0f + 2.2f * t}, glm::vec3(1.3f, 1.05f, 1.1f) * t, level);
    b.color = st.eyes;
    // Colour and occlusion stay in force for all later shapes until set again, so the fangs and
    // the abdomen each set their own after the eyes.
    b.occlusion = kSelfLit + 0.5f;
    // The head ends at 1 + 3.3t, so the eyes' centres sit just inside its front and the spheres
    // bulge out of it.
    const float ez = 1.0f + 3.05f * t;
    for (int i = 0; i < (lod == 0 ? 4 : 2); ++i) {
        // Close up, four eyes are spread evenly at -0.63, -0.21, 0.21 and 0.63 times t, the inner
        // two larger and higher. Further off, two bigger ones at -0.3 and 0.3 replace them.
        const float x =
            lod == 0 ? (static_cast<float>(i) - 1.5f) * 0.42f * t : (i == 0 ? -0.3f : 0.3f) * t;
        const float r = (lod == 0 ? (i == 1 || i == 2 ? 0.26f : 0.18f) : 0.3f) * t;
        b.Sphere({x, 2.85f + (i == 1 || i == 2 ? 0.12f : 0.0f), ez}, glm::vec3(r), 0);
    }
    // Fangs.
    b.color = st.body * 0.6f;
    // Darkening the colour scaled its alpha too, so that is put back to opaque.
    b.color.a = 1.0f;
    b.occlusion = 0.9f;
    if (lod == 0) {
        // The sign mirrors each fang across the body's middle plane.
        for (float s : {-1.0f, 1.0f}) {
            b.Limb(glm::vec3(0.45f * s, 2.0f, 1.0f + 2.9f * t),
                   glm::vec3(0.35f * s, 0.9f, 1.0f + 3.3f * t), 0.32f * t, 0.05f, 3, false);
        }
    }
    // Abdomen with its marks.
    b.color = st.abdomen;
    b.occlusion = 1.0f;
    b.Sphere(ac, ar, level);
    b.color = st.mark;
    switch (st.markKind) {
        case 0:  // hourglass on the back
            // Flat ellipsoids sunk into the top of the abdomen, so only a thin cap shows. The top
            // is at 2.5a and this one reaches 2.575a.
            b.Sphere(ac + glm::vec3(0, ar.y * 0.93f, 0.6f * a), glm::vec3(0.8f, 0.25f, 0.9f) * a,
                     0);
            b.Sphere(ac + glm::vec3(0, ar.y * 0.9f, -1.1f * a), glm::vec3(0.6f, 0.25f, 0.7f) * a,
                     0);
            break;
        case 1:  // stripes across
            for (int i = 0; i < 3; ++i) {
                const float z = (static_cast<float>(i) - 1.0f) * 1.6f * a;
                // The factor by which the abdomen's cross-section shrinks at this z, so each
                // stripe follows the curve. The middle stripe gets 1, and the outer two, at 1.6a
                // out of a half length of 3.5a, get about 0.89. The max keeps the root's argument
                // from going negative.
                const float k = std::sqrt(std::max(0.0f, 1.0f - (z * z) / (ar.z * ar.z)));
                b.Sphere(ac + glm::vec3(0, ar.y * k * 0.97f, z),
                         glm::vec3(ar.x * k * 0.8f, 0.2f, 0.45f * a), 0);
            }
            break;
        case 2:  // bristles all over
        // Bristles and spikes share the loop and differ in number, length and thickness.
        case 3:  // spikes and a crown of horns
            for (int i = 0; i < (st.markKind == 2 ? (lod == 0 ? 12 : 6) : (lod == 0 ? 9 : 5));
                 ++i) {
                // Hashing the index in place of drawing random numbers gives each bristle the same
                // spot in every build. The coarser level uses the first indices of the same
                // series, so its bristles coincide with ones seen close up. Odd and even seeds
                // keep the two values of one bristle apart.
                const float u = Hash01(static_cast<uint32_t>(i * 2 + 1)) * 2.0f - 1.0f;
                const float phi = Hash01(static_cast<uint32_t>(i * 2 + 2)) * kPi;
                // u runs along the body from -1 to 1 and phi covers half a turn, so the sine is
                // not negative and the direction always points upwards. No bristle grows from the
                // belly into the wall.
                const glm::vec3 n = glm::normalize(glm::vec3(
                    std::cos(phi) * std::sqrt(1 - u * u) * 0.9f, 0.3f + std::sin(phi) * 0.7f, u));
                // Starts 5 percent inside the surface, so no gap shows at the root.
                const glm::vec3 base = ac + n * ar * 0.95f;
                const float len = st.markKind == 2 ? 0.9f : 2.1f;
                b.Limb(base, base + n * len * a, (st.markKind == 2 ? 0.2f : 0.45f) * a, 0.0f, 3,
                       false);
            }
            if (st.markKind == 3) {
                // A pair of horns on the head, leaning outwards and back. They are kept at every
                // level that reaches this switch.
                for (float s : {-1.0f, 1.0f}) {
                    b.Limb({0.8f * s * t, 3.2f, 1.0f + 2.4f * t},
                           {1.6f * s * t, 5.0f, 1.0f + 1.6f * t}, 0.35f * t, 0.0f, 3, false);
                }
            }
            break;
        default:
            break;
    }
    return d;
}

// Adds the kind's own body meshes under its name and reuses the shared leg meshes. The legs are
// described twice over: as rigs with hip, foot and lengths, and as parts that draw them.
Model Spider(std::vector<LibraryMesh>& meshes, const SpiderLegMeshes& legMeshes,
             const SpiderStyle& st) {
    Model m;
    m.name = st.name;
    m.rig = Rig::Crawler;
    m.stride = st.stride;
    ModelPart body;
    body.mesh = AddLibraryMesh(meshes, std::string(st.name) + "/body", BuildSpiderBody(st, 0));
    body.lodMesh = {
        AddLibraryMesh(meshes, std::string(st.name) + "/body_lod1", BuildSpiderBody(st, 1)),
        AddLibraryMesh(meshes, std::string(st.name) + "/body_lod2", BuildSpiderBody(st, 2))};
    body.role = crawler_joint::kBody;
    m.parts.push_back(body);
    const float zs[4] = {2.0f, 1.2f, 0.4f, -0.5f};
    // Degrees. The front pair reaches forward, the last pair back, and the middle two stay close
    // to straight out.
    const float yaw[4] = {55.0f, 20.0f, -15.0f, -50.0f};  // from straight out, towards the head
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 4; ++i) {
            LegRig leg;
            // The order matters: 0 to 3 are the legs on the -x side, 4 to 7 those on the +x side,
            // each from front to back. The part roles below count in the same order.
            leg.hip = glm::vec3(1.6f * sx * st.thoraxSize, 2.35f, zs[i] * st.thoraxSize);
            const float a = glm::radians(yaw[i]);
            // The front and last legs reach 0.8 further. For the normal spider the front leg's
            // reach is 8.0, which puts its foot at x 6.2 to either side and z 8.6.
            const float reach = (7.2f + (i == 0 || i == 3 ? 0.8f : 0.0f)) * st.legReach;
            leg.foot = leg.hip + glm::vec3(sx * std::cos(a) * reach, 0.0f, std::sin(a) * reach);
            // The hip's height was carried over, so the foot is set down on the wall.
            leg.foot.y = 0.0f;
            // The two segments together must be longer than the way from hip to foot, or the knee
            // could not bend. At reach 1 they make 10.2 against at most about 8.3.
            leg.femur = 4.6f * st.legReach;
            leg.tibia = 5.6f * st.legReach;
            leg.thickness = st.legThickness;
            m.legs.push_back(leg);
        }
    }
    // All upper segments come first, then all lower ones. A part's role is the base of its segment
    // kind plus the leg's index, so i must match the order of m.legs.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 8; ++i) {
            ModelPart p;
            p.mesh = legMeshes.mesh;
            p.lodMesh = legMeshes.lod;
            p.role = (pass == 0 ? crawler_joint::kFemur : crawler_joint::kTibia) + i;
            // The lower segments are a fifth darker, which sets them off from the upper ones. The
            // next line undoes the same change to the alpha.
            p.tint = pass == 0 ? st.legs : st.legs * 0.8f;
            p.tint.a = 1.0f;
            // Too thin to shadow well at a distance: the body's shadow stands for them.
            p.castsShadow = false;
            m.parts.push_back(p);
        }
    }
    // The same box serves every kind and is not worked out from the style. The fast spider's front
    // feet already stand at z 9.9, so longer legs need a larger box.
    m.boundsMin = glm::vec3(-10.0f, 0.0f, -10.0f);
    m.boundsMax = glm::vec3(10.0f, 8.0f, 10.0f);
    m.detailRadius = 9.0f;
    return m;
}

// ---- People ----

enum class Who { Princess, Bowman, Spearman };

// who selects the geometry in the builders and the colours only tint it. Filled in by position,
// like SpiderStyle.
struct PersonStyle {
    const char* name;
    Who who;
    glm::vec4 skin, tunic, sleeves, legs, boots;
};

int Sides(int lod, int full) {
    return RoundSides(lod, full);
}

/// The torso of each figure, from the hips (y = 0) to the shoulders (y = 0.5).
MeshData BuildTorso(const PersonStyle& st, int lod) {
    MeshData d;
    MeshBuilder b(d);
    switch (st.who) {
        case Who::Princess:
            b.color = st.tunic;
            // The radii and heights pair up in order: 0.16 at the waist, y 0.05, and 0.2 at the
            // shoulders, y 0.5. The skirt's top is 0.2 wide at the same height, so the waist
            // disappears inside it.
            b.Prism(Sides(lod, 6), 0.16f, 0.2f, 0.05f, 0.5f, 30.0f, false, true);
            if (lod == 0) {
                b.color = Rgb(255, 214, 90);
                b.Prism(6, 0.205f, 0.205f, 0.2f, 0.26f, 30.0f, false, false);
            }
            break;
        case Who::Bowman:
            b.color = st.tunic;
            b.Prism(Sides(lod, 6), 0.2f, 0.23f, -0.15f, 0.5f, 30.0f, false, true);
            // Quiver on the back, red fletchings showing.
            b.color = Rgb(110, 70, 40);
            // +z is the front, so the negative z puts the quiver behind the back.
            b.Limb({0.1f, 0.0f, -0.26f}, {-0.12f, 0.55f, -0.24f}, 0.07f, 0.08f, Sides(lod, 4),
                   false);
            if (lod == 0) {
                b.color = Rgb(90, 60, 36);
                // The belt has to be wider than the tunic at its height or it would vanish inside:
                // the tunic is about 0.21 at y 0.1, the belt 0.215. It is drawn only close up, as
                // are the fletchings.
                b.Prism(6, 0.215f, 0.215f, 0.02f, 0.1f, 30.0f, false, false);
                b.color = Rgb(230, 60, 50);
                b.Box({-0.12f, 0.62f, -0.24f}, {0.1f, 0.1f, 0.06f}, false);
            }
            break;
        case Who::Spearman:
            b.color = st.tunic;
            b.Prism(Sides(lod, 6), 0.22f, 0.24f, -0.2f, 0.5f, 30.0f, false, true);
            b.color = Rgb(150, 154, 162);
            // Narrows upwards and overlaps the top of the tunic, rising 0.05 above the shoulders.
            b.Prism(Sides(lod, 6), 0.25f, 0.2f, 0.42f, 0.55f, 30.0f, false, true);  // mail collar
            if (lod == 0) {
                b.color = Rgb(232, 200, 70);
                b.Box({0, 0.3f, 0.225f}, {0.14f, 0.14f, 0.03f}, false);
            }
            break;
    }
    return d;
}

/// The head of each figure, with its neck at y = 0.
MeshData BuildHead(const PersonStyle& st, int lod) {
    MeshData d;
    MeshBuilder b(d);
    const int level = lod == 0 ? 1 : 0;
    b.color = st.skin;
    // The neck is common to all three figures. It starts slightly below zero and ends inside the
    // head, so neither joint shows a gap.
    b.Limb({0, -0.02f, 0}, {0, 0.08f, 0}, 0.06f, 0.06f, 4, false);
    switch (st.who) {
        case Who::Princess:
            b.Sphere({0, 0.2f, 0.01f}, glm::vec3(0.13f, 0.15f, 0.14f), level);
            b.color = Rgb(240, 200, 90);  // long golden hair
            // Larger than the head but set back by 0.04, so the hair ends at z 0.12 while the face
            // comes forward to 0.15 and stays uncovered.
            b.Sphere({0, 0.25f, -0.03f}, glm::vec3(0.145f, 0.14f, 0.15f), level);
            b.Limb({0, 0.2f, -0.09f}, {0, -0.28f, -0.12f}, 0.12f, 0.09f, Sides(lod, 5), false);
            b.color = Rgb(255, 214, 60);
            b.Prism(Sides(lod, 6), 0.09f, 0.1f, 0.36f, 0.43f, 0.0f, false, false);
            if (lod == 0) {
                for (int k = 0; k < 5; ++k) {
                    // Five points, 72 degrees apart. They start at 0.42, just under the crown's
                    // upper edge at 0.43, so they grow out of the band.
                    const float a = 2 * kPi * static_cast<float>(k) / 5.0f;
                    b.Limb({0.095f * std::cos(a), 0.42f, 0.095f * std::sin(a)},
                           {0.095f * std::cos(a), 0.5f, 0.095f * std::sin(a)}, 0.025f, 0.0f, 3,
                           false);
                }
            }
            break;
        case Who::Bowman:
            b.Sphere({0, 0.19f, 0.03f}, glm::vec3(0.115f, 0.12f, 0.12f), level);
            b.color = Rgb(60, 110, 50);  // hood
            // Works like the princess's hair: the hood reaches z 0.13 and the face 0.15, leaving
            // the face visible at the front.
            b.Sphere({0, 0.24f, -0.02f}, glm::vec3(0.15f, 0.15f, 0.15f), level);
            if (lod == 0) b.Limb({0, 0.3f, -0.08f}, {0, 0.18f, -0.25f}, 0.09f, 0.0f, 3, false);
            break;
        case Who::Spearman:
            b.Sphere({0, 0.2f, 0.01f}, glm::vec3(0.13f, 0.15f, 0.14f), level);
            b.color = Rgb(170, 174, 184);  // kettle helmet
            b.Sphere({0, 0.27f, 0}, glm::vec3(0.15f, 0.12f, 0.15f), level);
            // The brim is a flat disc of radius 0.24 round a dome of 0.15.
            b.Prism(Sides(lod, 10), 0.24f, 0.24f, 0.24f, 0.27f, 0.0f);
            break;
    }
    return d;
}

MeshData BuildSkirt(const PersonStyle& st, int lod) {
    MeshData d;
    MeshBuilder b(d);
    b.color = st.tunic;
    // Runs downwards, from the waist at 0.05 to the hem at -0.92, so the closed end is the bottom.
    b.Prism(Sides(lod, 10), 0.2f, 0.46f, 0.05f, -0.92f, 0.0f, false, true);
    if (lod == 0) {
        b.color = Rgb(255, 214, 90);
        b.Prism(10, 0.465f, 0.47f, -0.86f, -0.93f, 0.0f, false, false);
    }
    return d;
}

MeshData BuildHeldBow(int lod) {
    MeshData d;
    MeshBuilder b(d);
    // Held in the left fist: the grip at the origin, limbs up and down bending back towards the
    // archer (-z), the string between their tips.
    b.color = Rgb(120, 76, 40);
    // Segments for each limb of the bow. Both values end at t = 1, so the tips and the string are
    // in the same place at every level and only the curve gets coarser.
    const int n = lod == 0 ? 3 : 2;
    glm::vec3 prevTop(0, 0, 0), prevBottom(0, 0, 0);
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        // A quarter of a sine wave bends the limb most near the grip. With three segments the
        // points are at about (0.21, -0.08), (0.41, -0.14) and (0.62, -0.16) in y and z.
        const glm::vec3 top(0, 0.62f * t, -0.16f * std::sin(t * kPi * 0.5f));
        const glm::vec3 bottom(top.x, -top.y, top.z);
        b.Limb(prevTop, top, 0.03f, 0.025f, 3, false);
        b.Limb(prevBottom, bottom, 0.03f, 0.025f, 3, false);
        prevTop = top;
        prevBottom = bottom;
    }
    b.color = Rgb(240, 230, 210);
    // After the loop these two hold the tips, so the string has to be drawn last.
    b.Limb(prevTop, prevBottom, 0.008f, 0.008f, 3, false);
    return d;
}

MeshData BuildHeldSpear(int lod) {
    MeshData d;
    MeshBuilder b(d);
    // Gripped at the origin, point forward (+z).
    b.color = Rgb(130, 90, 54);
    b.Limb({0, 0, -1.0f}, {0, 0, 1.3f}, 0.03f, 0.028f, Sides(lod, 4), false);
    b.color = Rgb(200, 206, 214);
    // Flattens the point to 0.4 of its height, which turns a round spike into a blade. The Pop
    // below ends the scaling.
    b.Push(Scale({1.0f, 0.4f, 1.0f}));
    // Starts at 1.28, inside the shaft that ends at 1.3, so the two join without a gap.
    b.Limb({0, 0, 1.28f}, {0, 0, 1.62f}, 0.08f, 0.0f, 4, lod == 0);
    b.Pop();
    return d;
}

MeshData BuildShield(int lod) {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(40, 70, 150);
    // A prism stands along y; the turn lays its axis along x, so the disc faces sideways from the
    // arm.
    b.Push(RotateDegrees(90.0f, {0, 0, 1}));
    b.Prism(Sides(lod, 8), 0.32f, 0.32f, -0.04f, 0.04f, 0.0f);
    b.Pop();
    if (lod == 0) {
        b.color = Rgb(230, 196, 64);
        // Comes after the Pop, so its coordinates are not turned. The disc's outer face is at x
        // -0.04, and the bar sits just proud of it at -0.045.
        b.Box({-0.045f, 0, 0}, {0.02f, 0.1f, 0.5f}, false);
    }
    return d;
}

// Collects colours, sizes and meshes in a HumanoidLook and leaves the assembly to BuildHumanoid.
// The torso, head and skirt are built here for each figure, while held objects come ready made
// from the caller.
Model Person(std::vector<LibraryMesh>& meshes, const PersonStyle& st, DetailedMesh heldLeft,
             DetailedMesh heldRight) {
    const std::string base = st.name;
    const bool princess = st.who == Who::Princess;
    HumanoidLook look;
    look.name = st.name;
    look.skin = st.skin;
    look.sleeves = st.sleeves;
    look.legs = st.legs;
    look.boots = st.boots;
    look.armRadius = princess ? 0.045f : 0.06f;
    // The bowman's nocked arrow is the flying arrow's mesh, drawn at a hand's size.
    look.heldRightScale = st.who == Who::Bowman ? 0.6f : 1.0f;
    // Her legs stay under the dress; only the slippers show.
    look.slimThighs = princess;
    // The builder is handed over as a function of the detail level, so one call yields all the
    // levels of the part.
    look.torso =
        AddDetailedMesh(meshes, base + "/torso", [&](int lod) { return BuildTorso(st, lod); });
    look.head =
        AddDetailedMesh(meshes, base + "/head", [&](int lod) { return BuildHead(st, lod); });
    look.heldLeft = heldLeft;
    look.heldRight = heldRight;
    // The other figures leave the skirt at its default.
    if (princess)
        look.skirt =
            AddDetailedMesh(meshes, base + "/skirt", [&](int lod) { return BuildSkirt(st, lod); });
    return BuildHumanoid(meshes, look);
}

}  // namespace

// Appends to both lists. Models refer to meshes by their index in the library, so entries must not
// be moved or removed afterwards. The mesh named arrow has to be in the list before this call,
// since the bowman's hand looks it up.
void BuildCreatureModels(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    const SpiderLegMeshes legs = AddSpiderLegMeshes(meshes);

    // The baseline: all proportions are 1, and the other kinds are relative to it.
    const SpiderStyle normal{"spider_normal",
                             Rgb(92, 62, 46),
                             Rgb(74, 50, 40),
                             Rgb(226, 44, 30),
                             Rgb(88, 62, 48),
                             Rgb(255, 60, 40),
                             1.0f,
                             1.0f,
                             1.0f,
                             0.32f,
                             0,
                             7.0f};
    // Small in the body, with legs a quarter longer and thinner and the longest stride but for
    // none: 9 against the baseline's 7.
    const SpiderStyle fast{"spider_fast",
                           Rgb(128, 138, 52),
                           Rgb(150, 160, 58),
                           Rgb(236, 210, 60),
                           Rgb(90, 96, 40),
                           Rgb(255, 230, 80),
                           0.72f,
                           0.85f,
                           1.25f,
                           0.24f,
                           1,
                           9.0f};
    const SpiderStyle big{"spider_big",
                          Rgb(112, 80, 128),
                          Rgb(134, 94, 148),
                          Rgb(60, 40, 66),
                          Rgb(100, 72, 112),
                          Rgb(120, 255, 120),
                          1.25f,
                          1.15f,
                          1.05f,
                          0.4f,
                          2,
                          7.5f};
    // The abdomen size of 1.35 is close to the limit: the belly clears the wall by only 0.025
    // before scaling.
    const SpiderStyle boss{"spider_boss",
                           Rgb(52, 40, 42),
                           Rgb(156, 28, 30),
                           Rgb(236, 206, 120),
                           Rgb(62, 46, 48),
                           Rgb(255, 40, 20),
                           1.35f,
                           1.3f,
                           1.1f,
                           0.46f,
                           3,
                           8.0f};
    for (const SpiderStyle& st : {normal, fast, big, boss}) {
        models.push_back(Spider(meshes, legs, st));
    }

    // Used twice: in the bowman's hand and in the separate bow model at the end.
    const DetailedMesh bow = AddDetailedMesh(meshes, "bow", BuildHeldBow);
    const DetailedMesh spear = AddDetailedMesh(meshes, "spearman/spear", BuildHeldSpear);
    const DetailedMesh shield = AddDetailedMesh(meshes, "spearman/shield", BuildShield);

    // The sleeves and legs repeat the skin colour, so her arms and legs look bare.
    const PersonStyle princess{"princess",         Who::Princess,      Rgb(250, 214, 190),
                               Rgb(236, 110, 170), Rgb(250, 214, 190), Rgb(250, 214, 190),
                               Rgb(200, 60, 120)};
    const PersonStyle bowman{"bowman",         Who::Bowman,      Rgb(236, 190, 150),
                             Rgb(58, 120, 60), Rgb(74, 130, 70), Rgb(110, 84, 60),
                             Rgb(80, 54, 36)};
    const PersonStyle spearman{"spearman",       Who::Spearman,      Rgb(230, 184, 146),
                               Rgb(176, 40, 40), Rgb(140, 144, 152), Rgb(70, 70, 90),
                               Rgb(60, 44, 36)};
    models.push_back(Person(meshes, princess, {}, {}));
    // The bowman's nocked arrow is the flying arrow's mesh (the siege models' recipe adds it).
    const int arrowMesh = FindLibraryMesh(meshes, "arrow");
    models.push_back(Person(meshes, bowman, bow, {arrowMesh, arrowMesh}));
    // The left hand comes before the right, so the shield is on the left arm and the spear in the
    // right hand.
    models.push_back(Person(meshes, spearman, shield, spear));

    // The bow on its own, for a bow node that is not the bowman's hand.
    Model bowModel;
    bowModel.name = "bow";
    ModelPart p;
    // Points at the mesh already in the library, so the separate bow adds a model but no geometry.
    p.mesh = bow.mesh;
    bowModel.parts.push_back(p);
    models.push_back(bowModel);
}

}  // namespace hk::siege
