#pragma once
// What the game's benches share: the wall clock and medians, stamps around the frame's physics
// phase, and the ten-minute bot run of a scene.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "platform/host/host.h"
#include "scenes/scene_registry.h"

namespace hk::bench {

using BenchClock = std::chrono::steady_clock;

inline double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline constexpr double kDt = 1.0 / 60.0;
inline constexpr double kGameSeconds = 600.0;

// ---- Frame phases ----

// Systems run in the order they joined the scene, so one that joins before the physics world and
// one after it bracket the physics phase, and the second one's animation hook closes the
// per-frame calls.
struct PhaseStamps {
    BenchClock::time_point beforePhysics, afterPhysics, afterUpdates;
};
inline PhaseStamps gStamps;

class MarkBeforePhysics : public SceneSystem {
public:
    void PhysicsPhase(float) override { gStamps.beforePhysics = BenchClock::now(); }
};
class MarkAfterPhysics : public SceneSystem {
public:
    void PhysicsPhase(float) override { gStamps.afterPhysics = BenchClock::now(); }
    void AnimationPhase(float, float) override { gStamps.afterUpdates = BenchClock::now(); }
};

/// A scene whose physics world the two marks bracket (call before anything else joins it).
template <class Physics>
void BracketPhysics(Scene& scene) {
    scene.Get<MarkBeforePhysics>();
    scene.Get<Physics>();
    scene.Get<MarkAfterPhysics>();
}

/// Median milliseconds of a bracketed scene's frames: the whole frame, its physics phase and its
/// per-frame calls.
struct FrameMedians {
    double frameMs = 0.0, physicsMs = 0.0, updatesMs = 0.0;
};

/// Runs `frames` frames of 1/60 s; `after` runs after each one, untimed.
inline FrameMedians TimeFrames(Scene& scene, int frames, const std::function<void()>& after = {}) {
    std::vector<double> frame, physics, updates;
    for (int i = 0; i < frames; ++i) {
        const auto start = BenchClock::now();
        scene.Frame(static_cast<float>(kDt));
        const auto end = BenchClock::now();
        frame.push_back(1e3 * Seconds(start, end));
        physics.push_back(1e3 * Seconds(gStamps.beforePhysics, gStamps.afterPhysics));
        updates.push_back(1e3 * Seconds(gStamps.afterPhysics, gStamps.afterUpdates));
        if (after) after();
    }
    return {Median(frame), Median(physics), Median(updates)};
}

/// The bench line of a crowd: `<what>=<count> frame_ms= physics_ms= <perName>=<frame/count>`.
inline void PrintCrowdLine(const char* what, int count, const FrameMedians& f,
                           const char* perName) {
    std::printf("%s=%d frame_ms=%.3f physics_ms=%.3f %s=%.4f\n", what, count, f.frameMs,
                f.physicsMs, perName, 1e3 * f.frameMs / count);
    std::fflush(stdout);
}

// ---- Ten minutes of play ----

/// Points the game's stored data (best times, preferences) at a folder of the bench's own.
inline void KeepDataApart() {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "hexkeep-bench";
    std::filesystem::create_directories(data);
    setenv("HEXKEEP_DATA_DIR", data.c_str(), 1);
}

/// A headless `--autoplay play` run of the scene at 1/60 s a frame. Exits with a message when the
/// scene cannot be opened.
inline std::unique_ptr<Host> OpenBotRun(const std::string& sceneName, uint64_t seed) {
    HostOptions options;
    options.scene = sceneName;
    options.autoplay = "play";
    options.seed = seed;
    options.headless = true;
    options.dt = kDt;
    std::string error;
    std::unique_ptr<Host> host = Host::Open(options, Scenes(), &error);
    if (!host) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(2);
    }
    return host;
}

/// Wall seconds for one headless `--autoplay play` run of the scene until its game clock has
/// counted ten minutes. Exits with a message when the scene cannot be opened or its clock stalls.
inline double PlayTenMinutes(const std::string& sceneName, uint64_t seed) {
    std::unique_ptr<Host> host = OpenBotRun(sceneName, seed);
    // Game time stands nearly still behind the menus; a run that never gets going is a failure,
    // not a fast run.
    const uint64_t frameCap = static_cast<uint64_t>(4.0 * kGameSeconds / kDt);
    const auto start = BenchClock::now();
    while (host->scene().clock().time < kGameSeconds && host->framesRun() < frameCap) {
        if (!host->Frame(kDt)) break;
    }
    const auto end = BenchClock::now();
    if (host->scene().clock().time < kGameSeconds) {
        std::fprintf(stderr, "bench: the bot's %s run stopped the clock at %.1f s of game time\n",
                     sceneName.c_str(), static_cast<double>(host->scene().clock().time));
        std::exit(1);
    }
    host->Finish();
    return Seconds(start, end);
}

/// The median wall time of `runs` ten-minute runs (seeds 7, 8, ...), printed as the bench line
/// `game_s=600 wall_s= speedup=`.
inline void PrintTenMinuteLine(const std::string& sceneName, int runs) {
    std::vector<double> walls;
    for (int i = 0; i < runs; ++i)
        walls.push_back(PlayTenMinutes(sceneName, 7 + static_cast<uint64_t>(i)));
    const double wall = Median(walls);
    std::printf("game_s=600 wall_s=%.3f speedup=%.1f\n", wall, kGameSeconds / wall);
    std::fflush(stdout);
}

/// The value of `--flag N` (a whole number from 1), or `fallback` when the flag is absent. A bad
/// value ends the bench with a one-line message.
inline int IntFlag(int argc, char** argv, const std::string& flag, int fallback) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != flag) continue;
        const char* text = i + 1 < argc ? argv[i + 1] : "";
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || value < 1 || value > 1000000) {
            std::fprintf(stderr, "bench: %s needs a whole number from 1 to 1000000, not '%s'\n",
                         flag.c_str(), text);
            std::exit(2);
        }
        return static_cast<int>(value);
    }
    return fallback;
}

}  // namespace hk::bench
