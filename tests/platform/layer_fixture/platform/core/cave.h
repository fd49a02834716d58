#pragma once
// A stand-in engine header for EngineLayers.GameWordsAreCaught: it names the game.

// Where the Zombie sleeps.
// The bowmen's MachineGun
// looks down each TowerSide;
inline int kBowHand = 0;
inline int spear_reach = 0;
// A BOSS walks with its WalkStyle.
inline float fearLevel = 0.0f;
