#pragma once
// What the zombie defence's designer tunes of its waves. The match controller holds it as a
// public field whose defaults are the game's own numbers; the scene sets it from
// zombies/scene/tuning.h.

#include "platform/core/fields.h"

namespace hk::zombies {

/// How the waves come and what they pay: wave w has w + `extraBursts` spawn bursts of one zombie
/// per door, `firstSpawnDelay` seconds apart in the first wave and `spawnDelayDrop` less in each
/// wave after, never under `minSpawnDelay`; a wave ends as its last burst is out, pays
/// `wavePay` credits, and the next one starts after `wavePause` seconds. Each wave's zombies are
/// tougher and faster: health `baseHealth` + `healthPerWave` · w, speed `baseSpeed` +
/// w / `wavesPerSpeedUnit`, at most `maxSpeed`.
struct WaveTuning {
    int extraBursts = 9;
    float firstSpawnDelay = 1.0f;  // and the longest the delay gets
    float spawnDelayDrop = 0.05f;
    float minSpawnDelay = 0.25f;
    float wavePause = 5.0f;
    int wavePay = 20;
    float baseHealth = 4.5f;
    float healthPerWave = 0.5f;
    float baseSpeed = 1.9f;
    float wavesPerSpeedUnit = 10.0f;
    float maxSpeed = 3.0f;

    void Describe(Fields& f) const {
        f("extraBursts", extraBursts);
        f("firstSpawnDelay", firstSpawnDelay);
        f("spawnDelayDrop", spawnDelayDrop);
        f("minSpawnDelay", minSpawnDelay);
        f("wavePause", wavePause);
        f("wavePay", wavePay);
        f("baseHealth", baseHealth);
        f("healthPerWave", healthPerWave);
        f("baseSpeed", baseSpeed);
        f("wavesPerSpeedUnit", wavesPerSpeedUnit);
        f("maxSpeed", maxSpeed);
    }
};

}  // namespace hk::zombies
