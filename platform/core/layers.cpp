/*
 * Keeps one append-only table of layer names for the whole program, where a name's position is its
 * index and so depends on the order of first use.
 */
#include "platform/core/layers.h"

#include <cassert>
#include <vector>

namespace hk {

namespace {
std::vector<std::string>& Names() {
    static std::vector<std::string> names{"Default"};
    return names;
}
}  // namespace

int LayerIndex(std::string_view name) {
    auto& names = Names();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return static_cast<int>(i);
    }
    assert(names.size() < 32 && "at most 32 layers fit a mask: reuse an existing layer name");
    names.emplace_back(name);
    return static_cast<int>(names.size() - 1);
}

const std::string& LayerName(int index) {
    static const std::string empty;
    const auto& names = Names();
    return index >= 0 && static_cast<size_t>(index) < names.size()
               ? names[static_cast<size_t>(index)]
               : empty;
}

uint32_t LayerMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    // Unknown names are registered here too. On a fresh table, "Default" and "Walls" get indexes 0
    // and 1, giving mask 3.
    for (auto n : names) mask |= 1u << LayerIndex(n);
    return mask;
}

}  // namespace hk
