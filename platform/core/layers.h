#pragma once
// Named layers ("Default", then whatever the game names: "Walls", "Enemies", ...). Indexes are
// handed out on first use, up to 32, so that a layer mask fits in 32 bits.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace hk {

/// The index of a layer name, created on first use; "Default" is 0.
int LayerIndex(std::string_view name);
/// The name of a layer index ("" when unknown).
const std::string& LayerName(int index);
/// A mask with the bits of the named layers.
uint32_t LayerMask(std::initializer_list<std::string_view> names);
/// Every layer.
inline constexpr uint32_t kAllLayers = 0xffffffffu;

}  // namespace hk
