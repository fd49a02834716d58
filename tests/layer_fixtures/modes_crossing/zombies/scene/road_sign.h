#pragma once
// A stand-in scene header for GameLayers.ModesIncludingEachOtherAreCaught: one mode borrows the
// other's tuning instead of the shared palette.

#include "common/palette.h"
#include "siege/scene/tuning.h"
#include "zombies/scene/tuning.h"
