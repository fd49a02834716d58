// Measures a wave file, such as the sound a run recorded with --record-sound: its peak (and how
// many samples reached full scale), its true peak between the samples, its RMS level and its
// integrated loudness, and the same for a stretch of it.
//
//   build/release/hexkeep --headless --scene siege --autoplay play --seed 7 --seconds 120
//       --record-sound siege.wav
//   build/release/example_sound_meter siege.wav            # the whole file
//   build/release/example_sound_meter siege.wav 0 20       # seconds 0 to 20

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/loudness.h"
#include "platform/audio/wav.h"
#include "platform/core/text_format.h"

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
        double from = 0.0, to = 0.0;
        if (!hk::ParseDecimal(argv[2], &from) || !hk::ParseDecimal(argv[3], &to) ||
            !(from >= 0.0 && from <= to && std::isfinite(to))) {
            std::fprintf(stderr,
                         "sound_meter: FROM and TO are seconds, 0 <= FROM <= TO "
                         "(for example 0 10)\n");
            return 2;
        }
        // The sample index of a time, at most the file's end.
        const auto sample = [&](double seconds) {
            const double frames = std::floor(seconds * wav.sampleRate);
            const double total = static_cast<double>(wav.samples.size() / wav.channels);
            return static_cast<size_t>(std::min(frames, total)) * static_cast<size_t>(wav.channels);
        };
        const size_t first = sample(from);
        const size_t last = sample(to);
        part.assign(wav.samples.begin() + static_cast<std::ptrdiff_t>(first),
                    wav.samples.begin() + static_cast<std::ptrdiff_t>(last));
    }
    const hk::SoundMeasure m = hk::MeasureSound(part, wav.channels, wav.sampleRate);
    std::printf("%s: %.1f s, %d Hz, %d channels\n", argv[1], m.seconds, wav.sampleRate,
                wav.channels);
    std::printf("  peak      %7.2f dBFS (%.4f), %lld samples at full scale\n", m.peakDb, m.peak,
                static_cast<long long>(m.samplesAtFullScale));
    std::printf("  true peak %7.2f dBTP (%.4f)\n", m.truePeakDb, m.truePeak);
    std::printf("  RMS       %7.2f dBFS\n", m.rmsDb);
    std::printf("  loudness  %7.2f LUFS (integrated, gated)\n", m.loudnessLufs);
    return 0;
}
