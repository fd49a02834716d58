#include <algorithm>
#include <mutex>

#include "platform/render/model.h"
#include "platform/render/model_build.h"
#include "platform/render/renderable.h"

namespace hk {

namespace {

struct Library {
    std::vector<LibraryMesh> meshes;
    std::vector<Model> models;
};

void BuildShapes(std::vector<LibraryMesh>& meshes, std::vector<Model>& models) {
    {
        MeshData d;
        MeshBuilder b(d);
        b.Box(glm::vec3(0.0f), glm::vec3(1.0f));
        models.push_back(SinglePartModel(meshes, "cube", std::move(d)));
    }
    {
        MeshData d;
        MeshBuilder b(d);
        b.Sphere(glm::vec3(0.0f), glm::vec3(0.5f), 2);
        models.push_back(SinglePartModel(meshes, "sphere", std::move(d)));
    }
    {
        MeshData d;
        MeshBuilder b(d);
        b.Prism(16, 0.5f, 0.5f, -0.5f, 0.5f);
        models.push_back(SinglePartModel(meshes, "cylinder", std::move(d)));
    }
    {
        MeshData d;
        MeshBuilder b(d);
        b.Quad({-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, -1},
               {0, 1}, {1, 1}, {1, 0}, {0, 0});
        models.push_back(SinglePartModel(meshes, "quad", std::move(d)));
    }
}

const Library& TheLibrary() {
    static const Library library = [] {
        Library lib;
        std::vector<Model> built;
        BuildSiegeModels(lib.meshes, built);
        BuildCreatureModels(lib.meshes, built);
        BuildZombieModeModels(lib.meshes, built);
        BuildShapes(lib.meshes, built);
        // Keep the list in the order of MeshNames(), so lookups and listings agree.
        for (std::string_view name : MeshNames()) {
            auto it = std::find_if(built.begin(), built.end(),
                                   [&](const Model& m) { return m.name == name; });
            if (it != built.end()) lib.models.push_back(std::move(*it));
        }
        return lib;
    }();
    return library;
}

}  // namespace

int AddLibraryMesh(std::vector<LibraryMesh>& meshes, std::string name, MeshData data) {
    data.Weld();
    LibraryMesh m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.data.Bounds(m.boundsMin, m.boundsMax);
    if (!m.data.vertices.empty())
        m.pattern = static_cast<SurfacePattern>(static_cast<int>(m.data.vertices[0].pattern));
    meshes.push_back(std::move(m));
    return static_cast<int>(meshes.size() - 1);
}

const std::vector<LibraryMesh>& LibraryMeshes() {
    return TheLibrary().meshes;
}

const std::vector<Model>& LibraryModels() {
    return TheLibrary().models;
}

const Model* FindModel(std::string_view name) {
    for (const Model& m : TheLibrary().models) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

}  // namespace hk
