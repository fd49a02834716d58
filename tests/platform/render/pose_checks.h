#pragma once
// What the posing tests read off a posed model: a part by its role, and where a matrix puts its
// origin.

#include <gtest/gtest.h>

#include <cstddef>
#include <glm/glm.hpp>

#include "platform/render/model.h"

namespace hk {

inline glm::vec3 PoseOrigin(const glm::mat4& m) {
    return glm::vec3(m[3]);
}

/// The index of the model's first part with that role.
inline std::size_t PartWithRole(const Model& model, int role) {
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        if (model.parts[i].role == role) return i;
    }
    ADD_FAILURE() << "no part with role " << role;
    return 0;
}

}  // namespace hk
