#pragma once
// The game's account with the ad services: the values they issued for the application and for
// its one advert slot, and the development device that only ever gets test adverts. A publisher
// replaces them with their own ad settings (platform/services/ad_account.h), without a rebuild.

#include "platform/services/ad_account.h"

namespace hk::common {

/// The game's own values: what a run without ad settings uses.
AdAccount GameAdDefaults();

/// The account a siege scene gives its ad controller: the defaults as this run's ad settings
/// replace them.
AdAccount GameAdAccount();

}  // namespace hk::common
