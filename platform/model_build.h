#pragma once
// Helpers shared by the model builders: repeatable colour variation and a one-part model.

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "platform/model.h"

namespace hk {

/// A repeatable hash of an integer to [0, 1).
inline float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xffffffU) / static_cast<float>(0x1000000);
}

/// `c` made lighter or darker by up to `amount` (the same for the same seed).
inline glm::vec4 Jitter(glm::vec4 c, uint32_t seed, float amount) {
    const float k = 1.0f + (Hash01(seed) * 2.0f - 1.0f) * amount;
    return glm::vec4(glm::clamp(glm::vec3(c) * k, 0.0f, 1.0f), c.a);
}

/// Colour from 0-255 components.
inline glm::vec4 Rgb(int r, int g, int b) {
    return glm::vec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                     static_cast<float>(b) / 255.0f, 1.0f);
}

/// A static model of one mesh.
inline Model SinglePartModel(std::vector<LibraryMesh>& meshes, const std::string& name,
                             MeshData data) {
    Model m;
    m.name = name;
    ModelPart p;
    p.mesh = AddLibraryMesh(meshes, name, std::move(data));
    m.parts.push_back(p);
    return m;
}

/// Vertex colour alpha above this marks a self-lit vertex (eyes, embers): drawn at full colour.
inline constexpr float kSelfLit = 2.0f;

}  // namespace hk
