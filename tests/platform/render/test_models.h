#pragma once
// Small models of the engine's own for the render tests, one or two per rig, made from the
// engine's builders (UseTestModels puts them in the library):
//   "test_rod", "test_block"  static props
//   "test_pillar"             a tall column drawn first that hides what is behind it
//   "test_crawler"            eight legs round a body, cheaper far away (detail radius 9)
//   "test_person"             a humanoid with a block in each hand
//   "test_gate"               one gate leaf
//   "test_spinner"            a spinning disc

#include <string>
#include <vector>

#include "platform/render/humanoid_model.h"
#include "platform/render/model.h"
#include "platform/render/model_build.h"

namespace hk::test_models {

inline MeshData Box(glm::vec3 center, glm::vec3 size) {
    MeshData d;
    MeshBuilder(d).Box(center, size);
    return d;
}

/// A body of `level` detail: far versions are cheaper.
inline MeshData Body(int lod) {
    MeshData d;
    MeshBuilder(d).Sphere({0, 2.5f, 0}, glm::vec3(2.0f, 1.3f, 3.0f), lod == 0 ? 2 : 0);
    if (lod == 0) MeshBuilder(d).Sphere({0, 2.5f, 3.0f}, glm::vec3(1.0f), 1);
    return d;
}

inline Model Crawler(std::vector<LibraryMesh>& meshes) {
    Model m;
    m.name = "test_crawler";
    m.rig = Rig::Crawler;
    m.stride = 7.0f;
    ModelPart body;
    body.mesh = AddLibraryMesh(meshes, "test_crawler/body", Body(0));
    body.lodMesh = {AddLibraryMesh(meshes, "test_crawler/body_lod1", Body(1)),
                    AddLibraryMesh(meshes, "test_crawler/body_lod2", Body(2))};
    body.role = crawler_joint::kBody;
    m.parts.push_back(body);
    MeshData segment;
    MeshBuilder(segment).Limb({0, 0, 0}, {1, 0, 0}, 1.0f, 0.7f, 4, false);
    const int leg = AddLibraryMesh(meshes, "test_crawler/leg", std::move(segment));
    for (int i = 0; i < 8; ++i) {
        const float side = i < 4 ? -1.0f : 1.0f;
        LegRig rig;
        rig.hip = glm::vec3(1.5f * side, 2.3f, 1.8f - 1.2f * static_cast<float>(i % 4));
        rig.foot = rig.hip + glm::vec3(7.0f * side, -2.3f, 0.0f);
        rig.femur = 4.6f;
        rig.tibia = 5.6f;
        m.legs.push_back(rig);
    }
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 8; ++i) {
            ModelPart p;
            p.mesh = leg;
            p.role = (pass == 0 ? crawler_joint::kFemur : crawler_joint::kTibia) + i;
            m.parts.push_back(p);
        }
    }
    m.boundsMin = glm::vec3(-10.0f, 0.0f, -10.0f);
    m.boundsMax = glm::vec3(10.0f, 8.0f, 10.0f);
    m.detailRadius = 9.0f;
    return m;
}

inline void Build(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    models.push_back(SinglePartModel(meshes, "test_rod", Box({0, 0, 0}, {0.1f, 0.1f, 1.6f})));
    models.push_back(SinglePartModel(meshes, "test_block", Box({0, 0, 0}, {1, 1, 1})));

    MeshData column;
    MeshBuilder(column).Prism(12, 7.5f, 7.5f, -30.0f, 30.0f);
    Model pillar = SinglePartModel(meshes, "test_pillar", std::move(column));
    pillar.occluder = glm::vec3(7.2f, -30.0f, 30.0f);
    pillar.drawOrder = 0;
    pillar.sceneryShadow = true;
    models.push_back(std::move(pillar));

    models.push_back(Crawler(meshes));

    HumanoidLook person;
    person.name = "test_person";
    auto box = [](glm::vec3 center, glm::vec3 size) {
        return [center, size](int) { return Box(center, size); };
    };
    person.torso =
        AddDetailedMesh(meshes, "test_person/torso", box({0, 0.25f, 0}, {0.4f, 0.5f, 0.25f}));
    person.head = AddDetailedMesh(meshes, "test_person/head", box({0, 0.15f, 0}, glm::vec3(0.25f)));
    person.heldLeft =
        AddDetailedMesh(meshes, "test_person/left", box({0, 0, 0}, {0.05f, 0.6f, 0.05f}));
    person.heldRight =
        AddDetailedMesh(meshes, "test_person/right", box({0, 0, 0.5f}, {0.05f, 0.05f, 1.0f}));
    models.push_back(BuildHumanoid(meshes, person));

    Model gate = SinglePartModel(meshes, "test_gate", Box({0.5f, 1, 0}, {1, 2, 0.1f}));
    gate.rig = Rig::Gate;
    models.push_back(std::move(gate));

    MeshData disc;
    MeshBuilder(disc).Prism(8, 1.0f, 1.0f, 0.0f, 0.1f);
    Model spinner = SinglePartModel(meshes, "test_spinner", std::move(disc));
    spinner.rig = Rig::Spinner;
    models.push_back(std::move(spinner));
}

}  // namespace hk::test_models

namespace hk {

/// Puts the test models in the model library (once).
inline void UseTestModels() {
    UseModels(test_models::Build);
}

}  // namespace hk
