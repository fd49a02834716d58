#pragma once
// The defenders' voices: the bow's release (from the shared sound bank) and a bowman's death cry,
// synthesised at start-up.

#include "platform/audio/audio.h"

namespace hk::siege {

/// A taut string let go: a short plucked twang with the thump of the limbs.
AudioClipRef MakeBowReleaseClip();
/// A man's cry, falling away: a bowman killed by a spider.
AudioClipRef MakeBowmanCryClip();

}  // namespace hk::siege
