/*
 * Keeps one process-wide store of named models and their meshes, filled by recipe functions.
 * Registering a recipe only queues it; each of the lookup functions first runs what is queued,
 * then reads. One mutex guards the store and is held while recipes run, so a recipe must work
 * through the lists it is handed and must not call UseModels or a lookup, which would lock the
 * same mutex again.
 */
#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/core/log.h"
#include "platform/render/model.h"
#include "platform/render/model_build.h"

namespace hk {

namespace {

// Each shape spans -0.5 to 0.5 on the axes it fills, so a node's scale is directly its size: scale
// 3 gives a cube 3 units wide.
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

/// Recipes are taken at once and run when the library is next read, so a headless run that
/// never draws never builds a mesh.
struct Library {
    // The built-in shapes sit at the front of both lists, so their meshes come first and queuing
    // them again does nothing.
    Library() : used{BuildShapes}, pending{BuildShapes} {}
    std::mutex mutex;
    std::vector<ModelRecipe> used;     // every recipe ever taken, to take each once
    std::vector<ModelRecipe> pending;  // taken, not yet run
    std::vector<LibraryMesh> meshes;
    std::deque<Model> models;  // a deque, so FindModel's pointers stay put as models are added
};

Library& TheLibrary() {
    static Library library;
    return library;
}

/// Runs the pending recipes. Callers hold the mutex.
void Complete(Library& lib) {
    // A recipe leaves the queue before it runs. Indices it stores stay valid because meshes are
    // only appended.
    while (!lib.pending.empty()) {
        const ModelRecipe recipe = lib.pending.front();
        lib.pending.erase(lib.pending.begin());
        std::vector<Model> built;
        recipe(lib.meshes, built);
        for (Model& m : built) {
            // The first model of a name wins. Meshes that the ignored model added stay in the
            // list, since removing them would shift later indices.
            const bool taken = std::any_of(lib.models.begin(), lib.models.end(),
                                           [&](const Model& o) { return o.name == m.name; });
            if (taken) {
                LogError("model library: a second model named \"" + m.name +
                         "\" is ignored; give each recipe's models their own names");
                continue;
            }
            // A shared mesh takes the order of the last model that sets one other than 1; models
            // with the default leave it alone.
            for (const ModelPart& part : m.parts) {
                for (int mesh : {part.mesh, part.lodMesh[0], part.lodMesh[1]}) {
                    if (mesh >= 0 && m.drawOrder != 1)
                        lib.meshes[static_cast<std::size_t>(mesh)].drawOrder = m.drawOrder;
                }
            }
            lib.models.push_back(std::move(m));
        }
    }
}

}  // namespace

void UseModels(ModelRecipe recipe) {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    if (!recipe || std::find(lib.used.begin(), lib.used.end(), recipe) != lib.used.end()) return;
    lib.used.push_back(recipe);
    lib.pending.push_back(recipe);
}

int AddLibraryMesh(std::vector<LibraryMesh>& meshes, std::string name, MeshData data) {
    data.Weld();
    LibraryMesh m;
    m.name = std::move(name);
    m.data = std::move(data);
    m.data.Bounds(m.boundsMin, m.boundsMax);
    // One pattern stands for the whole mesh, so callers must not mix patterns; SinglePartModel
    // splits them beforehand. An empty mesh keeps None.
    if (!m.data.vertices.empty())
        m.pattern = static_cast<SurfacePattern>(static_cast<int>(m.data.vertices[0].pattern));
    meshes.push_back(std::move(m));
    return static_cast<int>(meshes.size() - 1);
}

int FindLibraryMesh(const std::vector<LibraryMesh>& meshes, std::string_view name) {
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (meshes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// The lock ends on return. Keep indices rather than element pointers, because a later lookup may
// run a recipe and reallocate the list.
const std::vector<LibraryMesh>& LibraryMeshes() {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    Complete(lib);
    return lib.meshes;
}

const Model* FindModel(std::string_view name) {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    Complete(lib);
    for (const Model& m : lib.models) {
        if (m.name == name) return &m;
    }
    return nullptr;
}

std::vector<std::string> ModelNames() {
    Library& lib = TheLibrary();
    std::lock_guard lock(lib.mutex);
    Complete(lib);
    std::vector<std::string> names;
    for (const Model& m : lib.models) names.push_back(m.name);
    return names;
}

}  // namespace hk
