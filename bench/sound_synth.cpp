// Start-up cost of the game's sounds: the whole bank, and its parts.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/audio/sound_synth.h"

namespace {

void BM_SoundBank(benchmark::State& state) {
    for (auto _ : state) {
        hk::SoundBank bank;
        benchmark::DoNotOptimize(bank.music(hk::MusicLayer::Calm)->samples.data());
    }
}
BENCHMARK(BM_SoundBank)->Unit(benchmark::kMillisecond);

void BM_MusicLayer(benchmark::State& state) {
    const auto layer = static_cast<hk::MusicLayer>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hk::MakeMusicClip(layer)->samples.data());
    state.SetLabel(std::string(hk::MusicLayerName(layer)));
}
BENCHMARK(BM_MusicLayer)->DenseRange(0, hk::kMusicLayerCount - 1)->Unit(benchmark::kMillisecond);

void BM_Effect(benchmark::State& state) {
    const auto effect = static_cast<hk::Effect>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(hk::MakeEffectClip(effect)->samples.data());
    state.SetLabel(std::string(hk::EffectName(effect)));
}
BENCHMARK(BM_Effect)->DenseRange(0, hk::kEffectCount - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
