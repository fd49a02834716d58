// The zombie-defence mode's scenery and turrets. The tower is round (radius 14.8) with the
// turret placements on its wall; the ramp winds round it from radius 14.8 to 18.5, its surface at
// height 7.2 + 0.02 a at angle a (degrees, 0 on the -z side, 90 on +x), 7.2 up per turn.

#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/render/humanoid_model.h"
#include "platform/render/model.h"
#include "platform/render/model_build.h"
#include "zombies/art/zombie_art.h"

namespace hk::zombies {

namespace {

constexpr float kTowerRadius = 14.8f;
constexpr float kRampOuter = 18.5f;

const glm::vec4 kConcrete = Rgb(150, 150, 146);
const glm::vec4 kMetal = Rgb(110, 116, 124);
const glm::vec4 kDarkMetal = Rgb(60, 64, 70);

/// The point at angle a (degrees) and radius r, height y, as the mode measures angles.
glm::vec3 Polar(float aDegrees, float r, float y) {
    const float a = glm::radians(aDegrees);
    return {std::sin(a) * r, y, -std::cos(a) * r};
}

float RampHeight(float aDegrees) {
    return 7.2f + 0.02f * aDegrees;
}

MeshData BuildZombieTower() {
    MeshData d;
    MeshBuilder b(d);
    const int sides = 40;
    const float top = 52.0f;
    for (int ring = 0; ring < 26; ++ring) {
        const float y0 = static_cast<float>(ring) * 2.0f, y1 = std::min(y0 + 2.0f, top);
        for (int k = 0; k < sides; ++k) {
            const float a0 = 360.0f * static_cast<float>(k) / sides,
                        a1 = 360.0f * static_cast<float>(k + 1) / sides;
            b.color = Jitter(kConcrete, static_cast<uint32_t>(ring * 53 + k), 0.06f);
            b.occlusion = 0.8f + 0.2f * std::min(1.0f, y0 / 8.0f);
            const glm::vec3 n = Polar((a0 + a1) * 0.5f, 1.0f, 0.0f);
            b.Quad(Polar(a0, kTowerRadius, y0), Polar(a1, kTowerRadius, y0),
                   Polar(a1, kTowerRadius, y1 - 0.06f), Polar(a0, kTowerRadius, y1 - 0.06f), n);
            b.color = Rgb(90, 90, 88);
            b.Quad(Polar(a0, kTowerRadius, y1 - 0.06f), Polar(a1, kTowerRadius, y1 - 0.06f),
                   Polar(a1, kTowerRadius, y1), Polar(a0, kTowerRadius, y1), n);
        }
    }
    b.color = kDarkMetal;
    b.occlusion = 1.0f;
    b.Prism(sides, kTowerRadius + 0.4f, kTowerRadius + 0.4f, top, top + 1.0f);
    b.color = Rgb(200, 60, 40);
    b.Prism(sides, 3.0f, 3.0f, top + 1.0f, top + 4.0f);
    b.color = Rgb(255, 80, 40);
    b.occlusion = kSelfLit + 0.5f;
    b.Sphere({0, top + 4.6f, 0}, glm::vec3(1.0f), 1);
    // The ground round it.
    b.occlusion = 1.0f;
    for (int k = 0; k < 48; ++k) {
        const float a0 = 360.0f * static_cast<float>(k) / 48,
                    a1 = 360.0f * static_cast<float>(k + 1) / 48;
        b.color = Jitter(Rgb(96, 104, 78), static_cast<uint32_t>(k), 0.1f);
        b.Quad(Polar(a0, kTowerRadius, 0), Polar(a0, 300, 0), Polar(a1, 300, 0),
               Polar(a1, kTowerRadius, 0), {0, 1, 0});
    }
    return d;
}

MeshData BuildRamp() {
    MeshData d;
    MeshBuilder b(d);
    const float step = 5.0f;
    for (float a = -360.0f; a < 1800.0f; a += step) {
        const float a1 = a + step;
        const float y0 = std::max(0.0f, RampHeight(a)), y1 = std::max(0.0f, RampHeight(a1));
        const uint32_t id = static_cast<uint32_t>(a + 400.0f);
        b.color = Jitter(Rgb(120, 110, 96), id, 0.06f);
        b.occlusion = 1.0f;
        b.Quad(Polar(a, kTowerRadius, y0), Polar(a1, kTowerRadius, y1), Polar(a1, kRampOuter, y1),
               Polar(a, kRampOuter, y0), {0, 1, 0});
        b.color = Rgb(90, 84, 76);
        b.occlusion = 0.8f;
        const glm::vec3 n = Polar(a + step * 0.5f, 1.0f, 0.0f);
        b.Quad(Polar(a, kRampOuter, y0 - 0.6f), Polar(a1, kRampOuter, y1 - 0.6f),
               Polar(a1, kRampOuter, y1), Polar(a, kRampOuter, y0), n);
        // The underside fills the top of the picture from the camera's low orbit; the sun never
        // reaches it, so it carries the light the ramp below throws up: an even, warm mid-tone
        // with the planks of its boarding, not a black sheet.
        b.color = Jitter(Rgb(104, 94, 82), id * 7u, 0.05f);
        b.occlusion = kSelfLit + 0.5f;
        b.pattern = SurfacePattern::Planks;
        b.Quad(Polar(a, kTowerRadius, y0 - 0.6f), Polar(a, kRampOuter, y0 - 0.6f),
               Polar(a1, kRampOuter, y1 - 0.6f), Polar(a1, kTowerRadius, y1 - 0.6f), {0, -1, 0},
               {0.0f, a * 0.2f}, {3.7f, a * 0.2f}, {3.7f, a1 * 0.2f}, {0.0f, a1 * 0.2f});
        b.pattern = SurfacePattern::None;
        // Kerb stones on the outer edge.
        if (static_cast<int>(a) % 15 == 0) {
            b.color = Rgb(200, 180, 60);
            b.occlusion = 1.0f;
            const glm::vec3 c = Polar(a + 2.5f, kRampOuter - 0.2f, (y0 + y1) * 0.5f + 0.15f);
            b.Box(c, glm::vec3(0.35f, 0.3f, 0.35f));
        }
    }
    return d;
}

MeshData BuildPlacement() {
    MeshData d;
    MeshBuilder b(d);
    // A pad on the wall, facing -z (the placement's forward points at the tower's axis).
    b.color = kDarkMetal;
    b.occlusion = 0.9f;
    b.Push(RotateDegrees(-90.0f, {1, 0, 0}));
    b.Prism(8, 0.8f, 0.7f, 0.0f, 0.18f, 22.5f);
    b.color = Rgb(230, 190, 50);
    b.Prism(8, 0.45f, 0.45f, 0.18f, 0.22f, 22.5f, false, true);
    b.Pop();
    return d;
}

MeshData BuildDoor() {
    MeshData d;
    MeshBuilder b(d);
    // A steel frame with a warning light, and a lit way in: the zombies come out of the glow.
    b.color = Rgb(86, 92, 100);
    b.Box({-1.6f, 2.0f, 0}, {0.5f, 4.0f, 0.6f});
    b.Box({1.6f, 2.0f, 0}, {0.5f, 4.0f, 0.6f});
    b.Box({0, 4.2f, 0}, {3.7f, 0.5f, 0.6f});
    b.color = Rgb(230, 190, 50);  // hazard stripes on the posts
    for (float x : {-1.6f, 1.6f})
        for (float y : {0.6f, 1.6f, 2.6f, 3.6f}) b.Box({x, y, 0}, {0.52f, 0.22f, 0.62f});
    // The opening, lit from inside: brighter at the floor where the light spills out.
    b.occlusion = kSelfLit + 0.5f;
    b.color = Rgb(150, 96, 52);
    b.Box({0, 2.6f, -0.05f}, {2.7f, 2.8f, 0.3f});
    b.color = Rgb(220, 150, 80);
    b.Box({0, 0.6f, -0.05f}, {2.7f, 1.2f, 0.3f});
    // Lamps above the way in, and the red warning light.
    b.color = Rgb(255, 230, 150);
    for (float x : {-1.0f, 1.0f}) b.Box({x, 4.0f, 0.35f}, {0.35f, 0.18f, 0.12f});
    b.color = Rgb(255, 60, 40);
    b.Box({0, 4.6f, 0.25f}, {0.6f, 0.25f, 0.1f});
    return d;
}

/// A trap placement: a steel plate with a hazard rim lying on the ramp (not a stain).
MeshData BuildTrapPlate() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(230, 190, 50);
    b.Prism(8, 0.62f, 0.6f, 0.0f, 0.05f, 22.5f);
    b.color = Rgb(84, 90, 98);
    b.Prism(8, 0.5f, 0.48f, 0.05f, 0.08f, 22.5f, false, true);
    return d;
}

/// The mark round the selected placement: a ring in the wall's plane, facing out (-z), drawn
/// unlit so it shows on any stone.
MeshData BuildSelectionRing() {
    MeshData d;
    MeshBuilder b(d);
    b.color = Rgb(255, 255, 255);
    b.occlusion = kSelfLit + 0.5f;
    const int segments = 24;
    const float inner = 0.95f, outer = 1.15f;
    for (int k = 0; k < segments; ++k) {
        const float a0 = glm::two_pi<float>() * static_cast<float>(k) / segments;
        const float a1 = glm::two_pi<float>() * static_cast<float>(k + 1) / segments;
        auto at = [](float a, float r) {
            return glm::vec3(std::cos(a) * r, std::sin(a) * r, -0.05f);
        };
        b.Quad(at(a0, inner), at(a1, inner), at(a1, outer), at(a0, outer), {0, 0, -1});
    }
    return d;
}

// ---- Turrets ----
// The turret's root points forward along world down with its up away from the wall; the
// head turns about its up axis and the barrel tilts about its right axis, firing along +z.
// Heads and bases carry texture coordinates from height so an emission map shows as bands.

void BandedUv(MeshBuilder& b, float y0, float y1) {
    b.projectUv = true;
    b.uvU = glm::vec4(0, 0, 0, 0.5f);
    b.uvV = glm::vec4(0, -1.0f / (y1 - y0), 0, y1 / (y1 - y0));
}

MeshData BuildTurretBase() {
    MeshData d;
    MeshBuilder b(d);
    BandedUv(b, 0.0f, 0.6f);
    b.color = kMetal;
    b.Prism(8, 0.75f, 0.6f, 0.0f, 0.45f, 22.5f);
    b.color = kDarkMetal;
    b.Prism(8, 0.45f, 0.45f, 0.45f, 0.6f, 22.5f);
    return d;
}

MeshData BuildTurretHead(int kind) {
    MeshData d;
    MeshBuilder b(d);
    BandedUv(b, 0.0f, 0.8f);
    const glm::vec4 colors[3] = {Rgb(90, 120, 70), Rgb(150, 110, 60), Rgb(80, 100, 150)};
    b.color = colors[kind];
    switch (kind) {
        case 0:
            b.Box({0, 0.3f, 0}, {0.8f, 0.5f, 0.9f});
            b.color = kDarkMetal;
            b.Box({0.5f, 0.35f, -0.1f}, {0.25f, 0.35f, 0.5f});
            break;
        case 1:
            b.Sphere({0, 0.35f, 0}, glm::vec3(0.6f, 0.45f, 0.6f), 1);
            break;
        default:
            b.Prism(6, 0.55f, 0.35f, 0.0f, 0.7f, 0.0f);
            b.color = Rgb(120, 220, 255);
            b.occlusion = kSelfLit + 0.5f;
            b.Box({0, 0.5f, 0.3f}, {0.2f, 0.1f, 0.1f});
            break;
    }
    return d;
}

MeshData BuildTurretBarrel(int kind) {
    MeshData d;
    MeshBuilder b(d);
    b.color = kDarkMetal;
    switch (kind) {
        case 0:
            for (float x : {-0.12f, 0.12f}) b.Limb({x, 0, 0}, {x, 0, 1.2f}, 0.07f, 0.06f, 6);
            b.Box({0, 0, 0.1f}, {0.4f, 0.2f, 0.3f});
            break;
        case 1:
            b.Limb({0, 0, -0.1f}, {0, 0, 1.1f}, 0.2f, 0.16f, 8);
            b.color = Rgb(40, 40, 44);
            b.Limb({0, 0, 1.05f}, {0, 0, 1.25f}, 0.22f, 0.22f, 8);
            break;
        default:
            b.Limb({0, 0, 0}, {0, 0, 1.6f}, 0.09f, 0.06f, 6);
            b.color = Rgb(120, 220, 255);
            b.occlusion = kSelfLit + 0.5f;
            for (float z : {0.5f, 0.9f, 1.3f}) b.Prism(8, 0.12f, 0.12f, z, z + 0.06f);
            break;
    }
    return d;
}

// ---- The zombie ----

const glm::vec4 kZombieSkin = Rgb(130, 170, 100);
const glm::vec4 kZombieShirt = Rgb(96, 84, 110);

/// A torn shirt from the hips (y = 0) to the shoulders (y = 0.5), a little twisted.
MeshData BuildZombieTorso(int lod) {
    MeshData d;
    MeshBuilder b(d);
    b.color = kZombieShirt;
    b.Prism(RoundSides(lod, 6), 0.2f, 0.22f, -0.1f, 0.48f, 10.0f, false, true);
    if (lod == 0) {
        b.color = kZombieShirt * 0.6f;
        b.color.a = 1.0f;
        b.Box({0.08f, 0.15f, 0.2f}, {0.12f, 0.2f, 0.05f}, false);
    }
    return d;
}

/// A head with glowing eyes, its neck at y = 0.
MeshData BuildZombieHead(int lod) {
    MeshData d;
    MeshBuilder b(d);
    const int level = lod == 0 ? 1 : 0;
    b.color = kZombieSkin;
    b.Limb({0, -0.02f, 0}, {0, 0.08f, 0}, 0.06f, 0.06f, 4, false);
    b.Sphere({0, 0.2f, 0.01f}, glm::vec3(0.13f, 0.15f, 0.14f), level);
    b.color = Rgb(255, 240, 120);
    b.occlusion = kSelfLit + 0.5f;
    for (float s : {-1.0f, 1.0f}) b.Sphere({0.05f * s, 0.22f, 0.13f}, glm::vec3(0.025f), 0);
    return d;
}

Model Zombie(std::vector<LibraryMesh>& meshes) {
    HumanoidLook look;
    look.name = "zombie";
    look.skin = kZombieSkin;
    look.sleeves = kZombieSkin;
    look.legs = Rgb(70, 66, 60);
    look.boots = Rgb(50, 44, 40);
    look.torso = AddDetailedMesh(meshes, "zombie/torso", BuildZombieTorso);
    look.head = AddDetailedMesh(meshes, "zombie/head", BuildZombieHead);
    return BuildHumanoid(meshes, look);
}

}  // namespace

void BuildZombieModeModels(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    Model tower = SinglePartModel(meshes, "zombie_tower", BuildZombieTower());
    tower.drawOrder = 0;  // it hides much of what is drawn after it
    tower.sceneryShadow = true;
    models.push_back(std::move(tower));
    Model ramp = SinglePartModel(meshes, "ramp", BuildRamp());
    ramp.sceneryShadow = true;
    models.push_back(std::move(ramp));
    models.push_back(SinglePartModel(meshes, "placement", BuildPlacement()));
    models.push_back(SinglePartModel(meshes, "door", BuildDoor()));
    models.push_back(SinglePartModel(meshes, "trap_plate", BuildTrapPlate()));
    models.push_back(SinglePartModel(meshes, "selection_ring", BuildSelectionRing()));
    models.push_back(SinglePartModel(meshes, "turret_base", BuildTurretBase()));
    const char* kinds[3] = {"machinegun", "cannon", "railgun"};
    for (int k = 0; k < 3; ++k) {
        models.push_back(
            SinglePartModel(meshes, std::string("turret_head_") + kinds[k], BuildTurretHead(k)));
        models.push_back(SinglePartModel(meshes, std::string("turret_barrel_") + kinds[k],
                                         BuildTurretBarrel(k)));
    }
    models.push_back(Zombie(meshes));
}

}  // namespace hk::zombies
