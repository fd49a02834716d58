#pragma once
// Reads a component's fields, private ones included, through its snapshot listing.

#include <nlohmann/json.hpp>

#include "platform/core/component.h"
#include "platform/core/fields.h"

namespace hk {

inline nlohmann::json FieldsOf(Component& component) {
    nlohmann::json out = nlohmann::json::object();
    Fields fields(out);
    component.Describe(fields);
    return out;
}

}  // namespace hk
