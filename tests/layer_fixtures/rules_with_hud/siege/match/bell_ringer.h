#pragma once
// A stand-in rules header for GameLayers.RulesIncludingTheirHudAreCaught: the match reaches
// into its own HUD instead of being handed what it shows.

#include "platform/core/component.h"
#include "siege/hud/bell_panel.h"
#include "siege/match/bell_tower.h"
