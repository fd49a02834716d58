// Memory over long play: each mode's play bot, headless at 1/60 s a frame, each mode in a process
// of its own (a peak is a process's), with the peak resident set as the game clock passes 1,000 s
// and 16,000 s:
//   soak=<mode> game_s=1000 peak_rss_mb=<MB> nodes=<live> wall_s=<s>
//   soak=<mode> game_s=16000 peak_rss_mb=<MB> nodes=<live> wall_s=<s> growth=<+x.x%>
// Goal: a mode's two peaks within 10 % of each other. The scene's live nodes at each mark tell
// memory kept for what is gone from memory for what is there (a crowd the bot cannot keep down).
// Every 1,000 s a progress line (the live nodes and the peak so far) goes to stderr.
//
// Usage: bench_soak [--mode siege|zombies] [--seed N] [--seconds N]
//   --seconds moves the second mark (default 16000); the first stays at 1,000 s.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/game_run.h"
#include "platform/host/host.h"
#include "scenes/scene_registry.h"

namespace hk {
namespace {

using bench::BenchClock;
using bench::kDt;

constexpr double kFirstMark = 1000.0;
constexpr double kProgressEvery = 1000.0;

/// The process's peak resident set so far, in megabytes.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// Plays the mode to `lastMark` seconds of game time and prints its two lines; the exit code.
int Soak(const std::string& mode, uint64_t seed, double lastMark) {
    std::unique_ptr<Host> host = bench::OpenBotRun(mode, seed);
    // Game time stands nearly still behind the menus and panels; a run that never gets going is
    // a failure, not a flat one.
    const uint64_t frameCap = static_cast<uint64_t>(4.0 * lastMark / kDt);
    const auto start = BenchClock::now();
    double firstPeak = 0.0;
    double nextProgress = kProgressEvery;
    bool firstDone = false;
    while (host->framesRun() < frameCap) {
        if (!host->Frame(kDt)) break;
        const double now = host->scene().clock().time;
        if (!firstDone && now >= kFirstMark) {
            firstDone = true;
            firstPeak = PeakRssMb();
            std::printf("soak=%s game_s=%.0f peak_rss_mb=%.1f nodes=%d wall_s=%.1f\n", mode.c_str(),
                        kFirstMark, firstPeak, host->scene().nodeCount(),
                        bench::Seconds(start, BenchClock::now()));
            std::fflush(stdout);
        }
        if (now >= nextProgress) {
            std::fprintf(stderr, "bench_soak: %s at %.0f s: %d nodes, peak %.1f MB, %.0f s\n",
                         mode.c_str(), now, host->scene().nodeCount(), PeakRssMb(),
                         bench::Seconds(start, BenchClock::now()));
            nextProgress += kProgressEvery;
        }
        if (now >= lastMark) break;
    }
    if (host->scene().clock().time < lastMark) {
        std::fprintf(stderr, "bench_soak: the %s bot's run stopped at %.1f s of game time\n",
                     mode.c_str(), static_cast<double>(host->scene().clock().time));
        return 1;
    }
    const double lastPeak = PeakRssMb();
    std::printf("soak=%s game_s=%.0f peak_rss_mb=%.1f nodes=%d wall_s=%.1f growth=%+.1f%%\n",
                mode.c_str(), lastMark, lastPeak, host->scene().nodeCount(),
                bench::Seconds(start, BenchClock::now()),
                100.0 * (lastPeak - firstPeak) / firstPeak);
    std::fflush(stdout);
    host->Finish();
    return 0;
}

/// The value of `--flag TEXT`, or `fallback`.
std::string TextFlag(int argc, char** argv, const std::string& flag, std::string fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] == flag) return argv[i + 1];
    }
    return fallback;
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    const std::string only = hk::TextFlag(argc, argv, "--mode", "");
    if (!only.empty() && only != "siege" && only != "zombies") {
        std::fprintf(stderr, "bench_soak: --mode is siege or zombies, not '%s'\n", only.c_str());
        return 2;
    }
    const auto seed = static_cast<uint64_t>(hk::bench::IntFlag(argc, argv, "--seed", 2));
    const int seconds = hk::bench::IntFlag(argc, argv, "--seconds", 16000);
    if (seconds <= hk::kFirstMark) {
        std::fprintf(stderr, "bench_soak: --seconds must be beyond the first mark, 1000\n");
        return 2;
    }
    hk::bench::KeepDataApart();

    int status = 0;
    for (const std::string mode : {"siege", "zombies"}) {
        if (!only.empty() && mode != only) continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) {
            std::perror("bench_soak: fork");
            return 2;
        }
        if (child == 0) std::_Exit(hk::Soak(mode, seed, static_cast<double>(seconds)));
        int result = 0;
        if (waitpid(child, &result, 0) < 0 || !WIFEXITED(result) || WEXITSTATUS(result) != 0) {
            std::fprintf(stderr, "bench_soak: the %s run failed\n", mode.c_str());
            status = 1;
        }
    }
    return status;
}
