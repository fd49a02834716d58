#pragma once
// The overlay's icons both modes draw, put among the overlay's sprites (RegisterIcon,
// platform/render/overlay_renderer.h): "icon_coin", "icon_clock", "icon_trophy", "icon_heart",
// "icon_skull", "icon_pause", "icon_play", "icon_plus", "icon_close", "icon_drop", "icon_star",
// "icon_arrow_up", "icon_restart", "icon_home".

namespace hk::common {

/// Puts the shared icons among the overlay's sprites (again: nothing changes).
void UseGameIcons();

}  // namespace hk::common
