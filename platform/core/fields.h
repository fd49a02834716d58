/*
 * Turns C++ values into JSON by overload resolution. A Describe method calls the visitor once per
 * field; the call picks a ToJson overload at compile time and stores the result in out_ under the
 * given name. Containers and field groups call ToJson again for what they hold, so the JSON nests
 * as the types do, and a type with no fitting overload fails to compile.
 */
#pragma once
// Field listing for snapshots: each component names its fields, public and private, under the
// names the game uses, and the visitor turns them into JSON.
//
//     void Describe(Fields& f) override { f("score", score); f("lives", lives); f("goal", goal); }

#include <array>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/handle.h"

namespace hk {

class Fields {
public:
    explicit Fields(nlohmann::json& out) : out_(out) {}

    template <class T>
    void operator()(const char* name, const T& value) {
        // A name given twice keeps only the last value.
        out_[name] = ToJson(value);
    }

    static nlohmann::json ToJson(bool v) { return v; }
    static nlohmann::json ToJson(int v) { return v; }
    static nlohmann::json ToJson(unsigned v) { return v; }
    static nlohmann::json ToJson(int64_t v) { return v; }
    static nlohmann::json ToJson(uint64_t v) { return v; }
    static nlohmann::json ToJson(float v);
    // Doubles are narrowed so that they follow the float overload; 16777217.0 becomes 16777216.
    static nlohmann::json ToJson(double v) { return ToJson(static_cast<float>(v)); }
    static nlohmann::json ToJson(const std::string& v) { return v; }
    static nlohmann::json ToJson(const nlohmann::json& v) { return v; }
    // Without this overload a C string would convert to bool and be stored as true.
    static nlohmann::json ToJson(const char* v) { return v ? nlohmann::json(v) : nullptr; }
    static nlohmann::json ToJson(const glm::vec2& v) { return {ToJson(v.x), ToJson(v.y)}; }
    static nlohmann::json ToJson(const glm::vec3& v);
    static nlohmann::json ToJson(const glm::vec4& v);
    static nlohmann::json ToJson(const glm::quat& q);
    static nlohmann::json ToJson(const NodeHandle& h);
    static nlohmann::json ToJson(const ComponentHandle& h);
    template <class T>
    static nlohmann::json ToJson(const Ref<T>& r) {
        return ToJson(r.handle());
    }
    // Enumerators are stored by number, so reordering an enum changes its snapshots:
    // ScreenSleep::KeepAwake gives 1.
    template <class T>
    requires std::is_enum_v<T>
    static nlohmann::json ToJson(T v) { return static_cast<int64_t>(v); }
    template <class T>
    static nlohmann::json ToJson(const std::vector<T>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& e : v) a.push_back(ToJson(e));
        return a;
    }
    template <class T, std::size_t N>
    static nlohmann::json ToJson(const std::array<T, N>& v) {
        nlohmann::json a = nlohmann::json::array();
        for (const auto& e : v) a.push_back(ToJson(e));
        return a;
    }
    /// A group of fields, a struct with `void Describe(Fields&) const`: an object of them.
    template <class T>
    requires requires(const T& group, Fields& f) { group.Describe(f); }
    static nlohmann::json ToJson(const T& group) {
        nlohmann::json object = nlohmann::json::object();
        // A visitor of its own keeps the group's names from colliding with those of the fields
        // around it.
        Fields f(object);
        group.Describe(f);
        return object;
    }
    template <class T>
    static nlohmann::json ToJson(const std::shared_ptr<T>& p) {
        // Only the pointee's name is kept, so T needs a `name` member and its other contents do
        // not show.
        return p ? nlohmann::json(p->name) : nlohmann::json(nullptr);
    }

private:
    // Held by reference: the JSON value must outlive the visitor.
    nlohmann::json& out_;
};

}  // namespace hk
