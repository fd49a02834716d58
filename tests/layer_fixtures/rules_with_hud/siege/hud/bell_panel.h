#pragma once
// A stand-in HUD header: the HUD may include the rules it shows.

#include "siege/match/bell_ringer.h"
