#pragma once
// What every model recipe must make: a sound model of the library.

#include <gtest/gtest.h>

#include <string>

#include "platform/render/model.h"

namespace hk {

/// The model is in the library; its parents come before their children; every mesh it names
/// exists, has triangles and one surface pattern.
inline void ExpectValidModel(const std::string& name) {
    SCOPED_TRACE(name);
    const Model* model = FindModel(name);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->parts.empty());
    const auto& meshes = LibraryMeshes();
    for (std::size_t i = 0; i < model->parts.size(); ++i) {
        const ModelPart& p = model->parts[i];
        EXPECT_LT(p.parent, static_cast<int>(i)) << "parents come before their children";
        for (int mesh : {p.mesh, p.lodMesh[0], p.lodMesh[1], p.shadowMesh}) {
            if (mesh < 0) continue;
            ASSERT_LT(mesh, static_cast<int>(meshes.size()));
            const LibraryMesh& m = meshes[static_cast<std::size_t>(mesh)];
            EXPECT_GT(m.data.triangleCount(), 0) << m.name;
            for (const Vertex& v : m.data.vertices)
                ASSERT_EQ(static_cast<int>(v.pattern), static_cast<int>(m.pattern)) << m.name;
        }
    }
}

}  // namespace hk
