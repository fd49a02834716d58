// Start-up cost of the game's sounds: the siege's whole bank, and its parts.

#include <benchmark/benchmark.h>

#include <string>

#include "common/sound/music_clips.h"
#include "platform/audio/sound_bank.h"
#include "siege/sound/siege_effects.h"
#include "siege/sound/siege_sounds.h"

namespace {

// Times the making of sounds at three scales: the whole siege bank, one music layer looked up in a
// bank, and one effect rendered without a bank. Both bank benchmarks fill a new bank in every
// iteration, so samples made in one cannot shorten the next.
void BM_SoundBank(benchmark::State& state) {
    for (auto _ : state) {
        hk::SoundBank bank;
        hk::siege::AddSiegeSounds(bank);
        for (const std::string& name : bank.names())
            benchmark::DoNotOptimize(bank.Find(name)->Samples().data());
    }
}
BENCHMARK(BM_SoundBank)->Unit(benchmark::kMillisecond);

void BM_MusicLayer(benchmark::State& state) {
    // Tense and frantic are one recipe: asking for either makes both.
    const auto layer = static_cast<hk::common::MusicLayer>(state.range(0));
    for (auto _ : state) {
        hk::SoundBank bank;
        hk::siege::AddSiegeSounds(bank);
        benchmark::DoNotOptimize(bank.Find(hk::common::ClipName(layer))->Samples().data());
    }
    state.SetLabel(std::string(hk::common::ClipName(layer)));
}
// DenseRange includes both ends, hence the count minus one: four layers would run as 0 to 3.
BENCHMARK(BM_MusicLayer)
    ->DenseRange(0, hk::common::kMusicLayerCount - 1)
    ->Unit(benchmark::kMillisecond);

void BM_Effect(benchmark::State& state) {
    const auto effect = static_cast<hk::siege::SiegeEffect>(state.range(0));
    // DoNotOptimize keeps the compiler from discarding a result that nothing else reads.
    for (auto _ : state) benchmark::DoNotOptimize(hk::siege::RenderEffect(effect).data());
    state.SetLabel(std::string(hk::siege::ClipName(effect)));
}
BENCHMARK(BM_Effect)
    ->DenseRange(0, hk::siege::kSiegeEffectCount - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
