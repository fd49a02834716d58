// Scripted input's cost, headless at 1/60 s per frame, for scripts of n taps at random times
// over ten minutes (listed out of order, as a generated or edited script may be):
//   events=<n> read_s=<s> play_s=<s> run_s=<s> peak_mb=<MiB>
//     read_s  reading and checking the file;
//     play_s  its playback alone: the 36,000 frames' raw events;
//     run_s   the whole headless run of the demo scene with it (--script, --seconds 600);
//     peak_mb the process's peak resident memory after the runs so far.
// Goal, pinned to one core: run_s under 2 at 400,000 taps (playback walks the script once).
//
// Usage: bench_scripts [--events N]   (default: 100,000 and 400,000)

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "platform/core/log.h"
#include "platform/host/script.h"

namespace hk {
namespace {

using bench::BenchClock;
using bench::kDt;
using bench::kGameSeconds;

std::filesystem::path WriteTaps(int count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> at(0.0, kGameSeconds), x(0.0, 1920.0), y(0.0, 1080.0);
    std::string text = "[\n";
    text.reserve(static_cast<size_t>(count) * 60);
    char line[128];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%s{\"at\": %.4f, \"tap\": {\"x\": %.1f, \"y\": %.1f}}",
                      i ? ",\n" : "", at(random), x(random), y(random));
        text += line;
    }
    text += "\n]\n";
    const auto file = std::filesystem::temp_directory_path() /
                      ("hexkeep-bench-taps-" + std::to_string(count) + ".json");
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void Measure(int count) {
    const auto file = WriteTaps(count);

    const auto readStart = BenchClock::now();
    ScriptParse parsed = LoadScript(file);
    const auto readEnd = BenchClock::now();
    if (!parsed.ok()) {
        std::fprintf(stderr, "bench: %s\n", parsed.error.c_str());
        std::exit(1);
    }
    ScriptTimeline timeline(std::move(*parsed.script), {1920, 1080});
    const auto frames = FramesForSeconds(kGameSeconds, kDt);
    size_t raw = 0;
    const auto playStart = BenchClock::now();
    for (uint64_t f = 1; f <= frames + 1; ++f) {  // the last taps lift a frame after
        raw += timeline.EventsForFrame(f, static_cast<double>(f) * kDt).size();
    }
    const auto playEnd = BenchClock::now();
    if (!timeline.finished() || raw != 2 * static_cast<size_t>(count)) {
        std::fprintf(stderr, "bench: playback gave %zu raw events for %d taps\n", raw, count);
        std::exit(1);
    }

    HostOptions options;
    options.scene = "demo";
    options.headless = true;
    options.seconds = kGameSeconds;
    options.scriptPath = file.string();
    std::string error;
    const auto runStart = BenchClock::now();
    std::unique_ptr<Host> host = Host::Open(options, Scenes(), &error);
    if (!host) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    while (host->Frame(options.dt)) {
    }
    const HostReport report = host->Finish();
    const auto runEnd = BenchClock::now();
    if (report.exitCode != 0) {
        std::fprintf(stderr, "bench: %s\n", report.error.c_str());
        std::exit(1);
    }
    std::filesystem::remove(file);
    std::printf("events=%d read_s=%.3f play_s=%.3f run_s=%.3f peak_mb=%.0f\n", count,
                bench::Seconds(readStart, readEnd), bench::Seconds(playStart, playEnd),
                bench::Seconds(runStart, runEnd), PeakMiB());
    std::fflush(stdout);
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    hk::SetDevLogEnabled(false);
    hk::bench::KeepDataApart();
    const int only = hk::bench::IntFlag(argc, argv, "--events", 0);
    if (only > 0) {
        hk::Measure(only);
    } else {
        for (int count : {100'000, 400'000}) hk::Measure(count);
    }
    return 0;
}
