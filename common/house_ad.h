#pragma once
// The game's own advert, shown by the house ad kit in builds without a mobile advertising kit:
// it points siege players to the zombie defence.

#include "platform/services/house_ads.h"

namespace hk::common {

/// Gold on night blue, in the siege's colours; the interstitial closes on the shared close icon.
HouseCreative GameHouseCreative();

}  // namespace hk::common
