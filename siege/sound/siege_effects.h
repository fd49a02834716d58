#pragma once
// The siege's sound effects, each a short piece of synthesis: plucked and noise sources shaped by
// envelopes and swept filters, scaled to a fixed peak.

#include <vector>

#include "siege/sound/siege_sounds.h"

namespace hk::siege {

/// How long an effect is, in seconds (what RenderEffect makes, to the sample).
float EffectSeconds(SiegeEffect effect);
/// Mono samples at 44.1 kHz, peaking below 1.
std::vector<float> RenderEffect(SiegeEffect effect);

}  // namespace hk::siege
