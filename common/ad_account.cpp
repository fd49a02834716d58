#include "common/ad_account.h"

namespace hk {

AdAccount SiegeAdDefaults() {
    return {
        .appId = "house-app~hexkeep",
        .adUnitId = "house-unit/hexkeep/siege-banner",
        .testDeviceId = "3A9F0C5D7E21B864",
    };
}

AdAccount SiegeAdAccount() {
    return LoadAdAccount(SiegeAdDefaults());
}

}  // namespace hk
