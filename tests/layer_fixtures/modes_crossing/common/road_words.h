#pragma once
// A stand-in shared header for GameLayers.SharedFoldersIncludingAModeAreCaught: what both modes
// share names one of them.

#include "zombies/scene/road_sign.h"
