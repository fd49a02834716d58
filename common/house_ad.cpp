/*
 * Fills in the text, colours, tap target and close icon of one advert.
 */
#include "common/house_ad.h"

#include "common/art/icons.h"

namespace hk::common {

HouseCreative GameHouseCreative() {
    HouseCreative c;
    c.headline = "Hexkeep";
    c.tagline = "Now try the zombie defence";
    c.background = glm::vec4(0.07f, 0.09f, 0.13f, 0.96f);
    c.headlineColor = glm::vec4(1.0f, 0.82f, 0.3f, 1.0f);
    c.taglineColor = glm::vec4(0.95f, 0.95f, 0.92f, 1.0f);
    c.badgeColor = glm::vec4(0.6f, 0.85f, 1.0f, 1.0f);
    c.target = "zombies";  // a tap opens the mode it advertises
    // Puts the shared icons in place, so the name set below has a sprite behind it.
    UseGameIcons();
    c.closeIcon = "icon_close";
    return c;
}

}  // namespace hk::common
