#pragma once
// People for the humanoid rig: a model of shared limb meshes (upper and lower limbs, hands,
// boots, one set for every person in the library) around a torso and a head of the figure's own.
// People are in world units at scale 1: the hips stand kHumanHipHeight above the feet, the
// shoulders half a unit above the hips, and the front is +z.

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/render/model.h"

namespace hk {

/// A mesh and its far version, as a part's mesh and lodMesh (-1 for none).
struct DetailedMesh {
    int mesh = -1;
    int far = -1;
};

/// Adds `build(0)` and its far version `build(1)` (named name + "_lod1") to the library.
template <class Build>
DetailedMesh AddDetailedMesh(std::vector<LibraryMesh>& meshes, const std::string& name,
                             Build build) {
    DetailedMesh d;
    d.mesh = AddLibraryMesh(meshes, name, build(0));
    d.far = AddLibraryMesh(meshes, name + "_lod1", build(1));
    return d;
}

/// Sides of a round part at a level of detail (0 full, 1 far).
inline int RoundSides(int lod, int full) {
    return lod == 0 ? full : (full / 2 < 3 ? 3 : full / 2);
}

/// How a person looks and what it has of its own.
struct HumanoidLook {
    std::string name;                                              // the model's name
    glm::vec4 skin{1.0f}, sleeves{1.0f}, legs{1.0f}, boots{1.0f};  // tints of the shared limbs
    float armRadius = 0.06f;
    float heldRightScale = 1.0f;  // a held mesh made for another size (a prop's)
    bool slimThighs = false;      // legs under a dress, where only the slippers show
    DetailedMesh torso;           // from the hips (y = 0) to the shoulders (y = 0.5)
    DetailedMesh head;            // with its neck at y = 0
    DetailedMesh heldLeft;        // in the left fist (a shield, a lantern), or none
    DetailedMesh heldRight;       // in the right fist (a sword, a torch), or none
    DetailedMesh skirt;           // hanging from the hips, or none
};

/// A person on the humanoid rig; adds the shared limb meshes to the library on first use.
Model BuildHumanoid(std::vector<LibraryMesh>& meshes, const HumanoidLook& look);

}  // namespace hk
