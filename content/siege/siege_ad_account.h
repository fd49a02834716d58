#pragma once
// The game's account with the ad services: the values they issued for the application and for
// its one advert slot, and the development device that only ever gets test adverts.

#include "ads/ad_settings.h"

namespace hk {

inline constexpr AdSettings kSiegeAdAccount{
    .appId = "house-app~hexkeep",
    .adUnitId = "house-unit/hexkeep/siege-banner",
    .testDeviceId = "3A9F0C5D7E21B864",
};

}  // namespace hk
