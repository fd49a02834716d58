/*
 * Converts floats, vectors, rotations and handles to JSON, with the vector and rotation forms
 * built from the float one.
 */
#include "platform/core/fields.h"

#include <cmath>
#include <cstdlib>

#include "platform/core/scene.h"
#include "platform/core/text_format.h"

namespace hk {

nlohmann::json Fields::ToJson(float v) {
    // JSON has no NaN or infinity, so these become strings and stay distinct.
    if (!std::isfinite(v)) return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    // The float's shortest round-trip text, read back as a double, so snapshots show 0.1, not
    // 0.10000000149011612.
    return std::strtod(ShortestFloat(v).c_str(), nullptr);
}

nlohmann::json Fields::ToJson(const glm::vec3& v) {
    return {ToJson(v.x), ToJson(v.y), ToJson(v.z)};
}

nlohmann::json Fields::ToJson(const glm::vec4& v) {
    return {ToJson(v.x), ToJson(v.y), ToJson(v.z), ToJson(v.w)};
}

nlohmann::json Fields::ToJson(const glm::quat& q) {
    // Written x, y, z, w, while the glm::quat constructor takes w first.
    return {ToJson(q.x), ToJson(q.y), ToJson(q.z), ToJson(q.w)};
}

nlohmann::json Fields::ToJson(const NodeHandle& h) {
    if (Node* n = h.get()) return n->path();
    return nullptr;
}

nlohmann::json Fields::ToJson(const ComponentHandle& h) {
    // Node path, colon, type name; a dead or empty handle gives null.
    if (Component* c = h.get()) return c->node().path() + ":" + c->TypeName();
    return nullptr;
}

}  // namespace hk
