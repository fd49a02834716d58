#pragma once
// Subsystem services: the device's preferences store, its vibration, and the ad services with
// the house kit. It may use core and ui (the house kit draws in the overlay).
//
// The preferences store (preferences.h) keeps named floats in the user's data folder; the ad
// account (ad_account.h) is read from the game's defaults, a settings file and the environment;
// the ad services (ad_services.h) load banners through a mobile kit or, without one, the house
// kit (house_ads.h), which draws the game's own adverts in the overlay; the haptics service
// (haptics.h) passes short pulses to the device's motor where it has one. This header brings in
// all of them.

#include "platform/services/ad_account.h"
#include "platform/services/ad_services.h"
#include "platform/services/haptics.h"
#include "platform/services/house_ads.h"
#include "platform/services/preferences.h"
