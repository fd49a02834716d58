#pragma once
// The game's music, composed and played in code: a calm menu piece and the two match layers
// (tense, and frantic for when a side is about to fall). All three have one tempo and one length,
// and every note that rings past the end wraps round to the start, so each loops without a seam
// and the match layers stay in step when started together.

#include <cstddef>
#include <vector>

namespace hk::common {

struct MusicForm {
    static constexpr int kBeatsPerMinute = 112;
    static constexpr int kBeatsPerBar = 4;
    static constexpr int kBars = 16;
    static constexpr size_t kSamplesPerBeat = 23625;  // 44100 Hz × 60 / 112, exactly
    static constexpr size_t kSamples = kSamplesPerBeat * kBeatsPerBar * kBars;
};

/// The menu music: harp arpeggios over a soft pad, a flute tune from bar 5.
std::vector<float> RenderCalmMusic();

/// The two match layers. They share their harmony, bass and horn tune note for note and are
/// scaled by one gain, so a cross-fade between them changes only what is added on top.
struct MatchMusic {
    std::vector<float> tense;    // timpani and a shaker on the shared part
    std::vector<float> frantic;  // drums, a driving pluck and brass stabs on the shared part
};
MatchMusic RenderMatchMusic();

}  // namespace hk::common
