#pragma once
// The account values the ad services issued for the game. The scene hands them to the ad
// controller when it makes it; the values live with the scene's content.

#include <string_view>

namespace hk {

struct AdSettings {
    std::string_view appId;         // the application identifier
    std::string_view adUnitId;      // the advert slot, for the banner and the interstitial alike
    std::string_view testDeviceId;  // a device that gets test adverts only: 16 hex digits
};

}  // namespace hk
