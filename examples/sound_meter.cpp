// Measures a wave file, such as the sound a run recorded with --record-sound: its peak (and how
// many samples reached full scale), its RMS level and its integrated loudness, and the same for
// a stretch of it.
//
//   build/release/hexkeep --headless --scene siege --autoplay play --seed 7 --seconds 120
//       --record-sound siege.wav
//   build/release/example_sound_meter siege.wav            # the whole file
//   build/release/example_sound_meter siege.wav 0 20       # seconds 0 to 20

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/loudness.h"
#include "platform/audio/wav.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: example_sound_meter FILE.wav [FROM_SECONDS TO_SECONDS]\n");
        return 2;
    }
    hk::WavData wav;
    std::string error;
    if (!hk::ReadWav(argv[1], &wav, &error)) {
        std::fprintf(stderr, "sound_meter: %s\n", error.c_str());
        return 1;
    }
    std::vector<float> part = wav.samples;
    if (argc == 4) {
        const auto frame = [&](const char* s) {
            const double at = std::strtod(s, nullptr) * wav.sampleRate;
            return static_cast<size_t>(at < 0 ? 0 : at) * static_cast<size_t>(wav.channels);
        };
        const size_t from = std::min(frame(argv[2]), wav.samples.size());
        const size_t to = std::min(std::max(frame(argv[3]), from), wav.samples.size());
        part.assign(wav.samples.begin() + static_cast<std::ptrdiff_t>(from),
                    wav.samples.begin() + static_cast<std::ptrdiff_t>(to));
    }
    const hk::SoundMeasure m = hk::MeasureSound(part, wav.channels, wav.sampleRate);
    std::printf("%s: %.1f s, %d Hz, %d channels\n", argv[1], m.seconds, wav.sampleRate,
                wav.channels);
    std::printf("  peak      %7.2f dBFS (%.4f), %lld samples at full scale\n", m.peakDb, m.peak,
                static_cast<long long>(m.samplesAtFullScale));
    std::printf("  RMS       %7.2f dBFS\n", m.rmsDb);
    std::printf("  loudness  %7.2f LUFS (integrated, gated)\n", m.loudnessLufs);
    return 0;
}
