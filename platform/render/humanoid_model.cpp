/*
 * Assembles a jointed person as a flat list of parts, each naming its parent by index. SharedLimbs
 * finds or adds the limb meshes in the library, then BuildHumanoid hangs them, stretched and
 * tinted per part, around the torso and head that the look supplies. The shared meshes are about
 * one unit long and start at their joint, so a part's scale is its real thickness and length.
 * Parents have to be added before their children, because a child needs the index that adding the
 * parent returned.
 */
#include "platform/render/humanoid_model.h"

#include "platform/render/model_build.h"

namespace hk {

namespace {

// Lengths in world units, used both as a limb's y scale and as the drop to the next joint; the two
// must agree or the limbs come apart.
constexpr float kUpperArm = 0.3f, kForearm = 0.27f, kThigh = 0.45f, kShin = 0.43f;

/// A limb hanging down from its joint: length 1 along -y, radius 1 (scaled per part).
MeshData BuildLimb(float taper, int lod) {
    MeshData d;
    MeshBuilder b(d);
    b.color = glm::vec4(1.0f);
    // Radius 1 at the joint narrows to `taper` at y = -1, with five sides near and three far. The
    // ends stay open.
    b.Limb({0, 0, 0}, {0, -1, 0}, 1.0f, taper, lod == 0 ? 5 : 3, false);
    return d;
}

MeshData BuildHand() {
    MeshData d;
    MeshBuilder b(d);
    b.color = glm::vec4(1.0f);
    // Level 0 is a plain octahedron. It spans y -1.5 to 0.5, so at scale 0.055 it reaches 0.0275
    // above the wrist and overlaps the forearm's open end.
    b.Sphere({0, -0.5f, 0}, glm::vec3(0.9f, 1.0f, 0.9f), 0);
    return d;
}

MeshData BuildBoot() {
    MeshData d;
    MeshBuilder b(d);
    b.color = glm::vec4(1.0f);
    // Top at the ankle (y = 0), sole at y = -1 without a face, and z from -0.6 to 1.3 so that the
    // toe points forward.
    b.Box({0, -0.5f, 0.35f}, {1.0f, 1.0f, 1.9f}, false);
    return d;
}

struct Limbs {
    DetailedMesh upper, lower, hand, boot;
};

/// The limb meshes every person shares, added once.
Limbs SharedLimbs(std::vector<LibraryMesh>& meshes) {
    Limbs s;
    // This one name stands for the whole set: the names below are added together, so finding it
    // means the others are there too.
    const int upper = FindLibraryMesh(meshes, "person/upper_limb");
    if (upper >= 0) {
        s.upper = {upper, FindLibraryMesh(meshes, "person/upper_limb_lod1")};
        s.lower = {FindLibraryMesh(meshes, "person/lower_limb"),
                   FindLibraryMesh(meshes, "person/lower_limb_lod1")};
        s.hand = {FindLibraryMesh(meshes, "person/hand"), -1};
        s.boot = {FindLibraryMesh(meshes, "person/boot"), -1};
        return s;
    }
    s.upper =
        AddDetailedMesh(meshes, "person/upper_limb", [](int lod) { return BuildLimb(0.85f, lod); });
    s.lower =
        AddDetailedMesh(meshes, "person/lower_limb", [](int lod) { return BuildLimb(0.75f, lod); });
    s.hand = {AddLibraryMesh(meshes, "person/hand", BuildHand()), -1};
    s.boot = {AddLibraryMesh(meshes, "person/boot", BuildBoot()), -1};
    return s;
}

}  // namespace

Model BuildHumanoid(std::vector<LibraryMesh>& meshes, const HumanoidLook& look) {
    using namespace human_joint;
    const Limbs shared = SharedLimbs(meshes);
    Model m;
    m.name = look.name;
    m.rig = Rig::Humanoid;
    m.stride = 1.1f;
    // Appends a part and returns its index. Indices stay good as the vector grows, which pointers
    // to parts would not. Both far levels use the same mesh.
    auto add = [&](DetailedMesh mesh, int parent, glm::vec3 offset, glm::vec3 scale, glm::vec4 tint,
                   int role) {
        ModelPart p;
        p.mesh = mesh.mesh;
        p.lodMesh = {mesh.far, mesh.far};
        p.parent = parent;
        p.offset = offset;
        p.scale = scale;
        p.tint = tint;
        p.role = role;
        m.parts.push_back(p);
        return static_cast<int>(m.parts.size() - 1);
    };
    // The hips have no mesh: they are the root joint that carries the torso, skirt and legs.
    const int hips = add({}, -1, {0, kHumanHipHeight, 0}, glm::vec3(1), glm::vec4(1), kHips);
    const int torso = add(look.torso, hips, {0, 0, 0}, glm::vec3(1), glm::vec4(1), kTorso);
    add(look.head, torso, {0, 0.52f, 0}, glm::vec3(1), glm::vec4(1), kHead);
    const float armR = look.armRadius;
    // Left is -x. From a shoulder 0.46 above the hips, a straight arm of 0.3 + 0.27 puts the wrist
    // 0.11 below them.
    const int upperL = add(shared.upper, torso, {-0.25f, 0.46f, 0}, {armR, kUpperArm, armR},
                           look.sleeves, kUpperArmL);
    const int foreL = add(shared.lower, upperL, {0, -kUpperArm, 0},
                          {armR * 0.9f, kForearm, armR * 0.9f}, look.sleeves * 0.85f, kForearmL);
    const int upperR = add(shared.upper, torso, {0.25f, 0.46f, 0}, {armR, kUpperArm, armR},
                           look.sleeves, kUpperArmR);
    const int foreR = add(shared.lower, upperR, {0, -kUpperArm, 0},
                          {armR * 0.9f, kForearm, armR * 0.9f}, look.sleeves * 0.85f, kForearmR);
    const int handL = add(shared.hand, foreL, {0, -kForearm, 0}, glm::vec3(0.055f), look.skin, -1);
    const int handR = add(shared.hand, foreR, {0, -kForearm, 0}, glm::vec3(0.055f), look.skin, -1);
    if (look.heldLeft.mesh >= 0)
        add(look.heldLeft, handL, {0, -0.05f, 0.0f}, glm::vec3(1), glm::vec4(1), kHeldLeft);
    if (look.heldRight.mesh >= 0) {
        add(look.heldRight, handR, {0, -0.05f, 0.0f}, glm::vec3(look.heldRightScale), glm::vec4(1),
            kHeldRight);
    }
    if (look.skirt.mesh >= 0) add(look.skirt, hips, {0, 0, 0}, glm::vec3(1), glm::vec4(1), kSkirt);
    const float legR = 0.085f;
    for (int side = 0; side < 2; ++side) {
        const float sx = side == 0 ? -0.11f : 0.11f;
        const int thigh = add(shared.upper, hips, {sx, 0, 0}, {legR, kThigh, legR}, look.legs,
                              side == 0 ? kThighL : kThighR);
        const int shin =
            add(shared.lower, thigh, {0, -kThigh, 0}, {legR * 0.85f, kShin, legR * 0.85f},
                look.legs * 0.9f, side == 0 ? kShinL : kShinR);
        // Raised 0.02 so the boot covers the end of the shin; its sole is then 0.45 + 0.41 + 0.09
        // = 0.95 below the hips with the leg straight.
        add(shared.boot, shin, {0, -kShin + 0.02f, 0}, {0.1f, 0.09f, 0.1f}, look.boots, -1);
        if (look.slimThighs)
            m.parts[static_cast<std::size_t>(thigh)].scale *= glm::vec3(0.7f, 1.0f, 0.7f);
    }
    // Multiplying a tint to darken it also scaled its alpha (0.85 on the forearms), so alpha is
    // put back to 1 on every part.
    for (ModelPart& p : m.parts) p.tint.a = 1.0f;
    // A fixed box, not measured from the parts, so a larger held mesh does not widen it.
    m.boundsMin = glm::vec3(-0.8f, 0.0f, -0.8f);
    m.boundsMax = glm::vec3(0.8f, 2.0f, 1.8f);
    m.detailRadius = 1.0f;
    return m;
}

}  // namespace hk
