#pragma once
// What the siege's designer tunes of the match: how the spiders come and what the purchases
// cost. The match controller holds them as public fields whose defaults are the game's own
// numbers; the scene sets them from siege/scene/tuning.h.

#include "platform/core/fields.h"

namespace hk::siege {

/// How the spiders come: one at a time, at an interval that shrinks over the match; a burst of
/// fast ones at the start and whenever the count spawned reaches a multiple of `burstEvery`; on
/// each side a boss every `bossEvery`-th spider, else a big one every `bigEvery`-th. A boss
/// starts on its face's middle line, the other kinds anywhere up to their spread either side.
struct SpiderSpawning {
    float firstInterval = 2.0f;    // seconds between spiders as a match starts, and the longest
    float minInterval = 0.1f;      // the shortest the interval gets
    float intervalDecay = 0.005f;  // seconds it loses per second of game
    int burstEvery = 20;
    int burstSize = 3;
    int bossEvery = 10;
    int bigEvery = 3;
    float normalSpread = 2.0f;
    float bigSpread = 1.4f;
    float fastSpread = 2.35f;
    float normalWalkingSpeed = 1.0f;  // each kind's "walkingSpeed": its walk animation's pace
    float bigWalkingSpeed = 0.75f;
    float bossWalkingSpeed = 0.5f;
    float fastWalkingSpeed = 1.75f;

    void Describe(Fields& f) const {
        f("firstInterval", firstInterval);
        f("minInterval", minInterval);
        f("intervalDecay", intervalDecay);
        f("burstEvery", burstEvery);
        f("burstSize", burstSize);
        f("bossEvery", bossEvery);
        f("bigEvery", bigEvery);
        f("normalSpread", normalSpread);
        f("bigSpread", bigSpread);
        f("fastSpread", fastSpread);
        f("normalWalkingSpeed", normalWalkingSpeed);
        f("bigWalkingSpeed", bigWalkingSpeed);
        f("bossWalkingSpeed", bossWalkingSpeed);
        f("fastWalkingSpeed", fastWalkingSpeed);
    }
};

/// Gold prices of the purchases (the overlay's cards show them too).
struct PurchasePrices {
    int bowman = 20;  // another bowman on every side with room for one
    int fireRateUpgrade = 10;
    int damageUpgrade = 10;

    void Describe(Fields& f) const {
        f("bowman", bowman);
        f("fireRateUpgrade", fireRateUpgrade);
        f("damageUpgrade", damageUpgrade);
    }
};

}  // namespace hk::siege
