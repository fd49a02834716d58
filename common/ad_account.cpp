/*
 * Supplies the game's built-in ad values, and the account LoadAdAccount makes when given them as
 * defaults.
 */
#include "common/ad_account.h"

namespace hk::common {

AdAccount GameAdDefaults() {
    return {
        .appId = "house-app~hexkeep",
        .adUnitId = "house-unit/hexkeep/siege-banner",
        .testDeviceId = "3A9F0C5D7E21B864",
    };
}

AdAccount GameAdAccount() {
    return LoadAdAccount(GameAdDefaults());
}

}  // namespace hk::common
