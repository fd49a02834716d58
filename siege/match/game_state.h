#pragma once
// The state of a siege match; only the spiders manager acts on it (no spider moves once Over).

namespace hk::siege {

enum class GameState { Playing = 0, Over = 1 };

}  // namespace hk::siege
