/*
 * Registers the siege's model recipes and icons together.
 */
#include "siege/art/siege_art.h"

#include "common/art/icons.h"

namespace hk::siege {

void UseSiegeArt() {
    UseModels(BuildSiegeModels);
    // Must stay second: it reuses the siege models' arrow.
    UseModels(BuildCreatureModels);
    UseSiegeIcons();
    common::UseGameIcons();
}

}  // namespace hk::siege
