#pragma once
// A stand-in engine header for EngineLayers.GameWordsAreCaught: it names the game.

// Where the Zombie sleeps.
