// The siege's speed, headless at 1/60 s per frame:
//   game_s=600 wall_s=<median> speedup=<game/wall>   ten minutes of game time, --autoplay play
//   spiders=1000 frame_ms=<median> physics_ms=<median>   a frame with 1,000 spiders on the faces
// Goals: speedup at least 100; the 1,000-spider frame under 2 ms, its logic no costlier than its
// physics step. A breakdown of the spider frame goes to stderr.
//
// Usage: bench_siege [--runs N] [--frames N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/scene_registry.h"
#include "content/siege/spider_templates.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/host/host.h"
#include "platform/physics/physics.h"
#include "siege/match/princess_game_controller.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"

namespace hk {
namespace {

using BenchClock = std::chrono::steady_clock;

double Seconds(BenchClock::time_point a, BenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

constexpr double kDt = 1.0 / 60.0;
constexpr double kGameSeconds = 600.0;

// ---- Ten minutes of play ----

/// Wall seconds for one run of the siege until the game clock has counted ten minutes.
double PlayTenMinutes(uint64_t seed) {
    HostOptions options;
    options.scene = "siege";
    options.autoplay = "play";
    options.seed = seed;
    options.headless = true;
    options.dt = kDt;
    std::string error;
    std::unique_ptr<Host> host = Host::Open(options, Scenes(), &error);
    if (!host) {
        std::fprintf(stderr, "bench_siege: %s\n", error.c_str());
        std::exit(2);
    }
    // Game time stands nearly still behind the menus; a run that never gets going is a failure,
    // not a fast run.
    const uint64_t frameCap = static_cast<uint64_t>(4.0 * kGameSeconds / kDt);
    const auto start = BenchClock::now();
    while (host->scene().clock().time < kGameSeconds && host->framesRun() < frameCap) {
        if (!host->Frame(kDt)) break;
    }
    const auto end = BenchClock::now();
    if (host->scene().clock().time < kGameSeconds) {
        std::fprintf(stderr,
                     "bench_siege: the bot's match stopped the clock at %.1f s of game time\n",
                     static_cast<double>(host->scene().clock().time));
        std::exit(1);
    }
    host->Finish();
    return Seconds(start, end);
}

// ---- A thousand spiders ----

// Stamps the frame's phases: systems run in the order they joined the scene, so one that joins
// before the physics world and one after it bracket the physics phase, and the second one's
// animation hook closes the per-frame calls.
struct PhaseClock {
    BenchClock::time_point beforePhysics, afterPhysics, afterUpdates;
};
PhaseClock gStamps;

class MarkBeforePhysics : public SceneSystem {
public:
    void PhysicsPhase(float) override { gStamps.beforePhysics = BenchClock::now(); }
};
class MarkAfterPhysics : public SceneSystem {
public:
    void PhysicsPhase(float) override { gStamps.afterPhysics = BenchClock::now(); }
    void AnimationPhase(float, float) override { gStamps.afterUpdates = BenchClock::now(); }
};

struct SpiderFrame {
    double frameMs, physicsMs, updatesMs, managerMs;
    int live;
};

SpiderFrame ThousandSpiders(int frames) {
    Scene scene(3);
    scene.Get<MarkBeforePhysics>();
    scene.Get<PhysicsWorld>();
    scene.Get<MarkAfterPhysics>();
    if (!BuildSceneByName("siege", scene)) {
        std::fprintf(stderr, "bench_siege: no siege scene\n");
        std::exit(2);
    }
    scene.Frame(static_cast<float>(kDt));  // set-up calls

    NodeHandle controllerNode;
    scene.ForEachNode([&](Node& n) {
        if (!controllerNode && n.GetComponent<PrincessGameController>())
            controllerNode = n.handle();
    });
    auto* controller = controllerNode->GetComponent<PrincessGameController>();
    auto* manager = controllerNode->GetComponent<SpidersManager>();
    controller->StartGame();
    controller->UnpauseGame();  // the instructions dismissed
    scene.Frame(static_cast<float>(kDt));

    // 1,000 spiders spread over the six faces, heights -50 to 20, all climbing.
    const SpiderKind kinds[] = {SpiderKind::Normal, SpiderKind::Normal, SpiderKind::Big,
                                SpiderKind::Fast, SpiderKind::Boss};
    Random placement(99);
    for (int i = 0; i < 1000; ++i) {
        const int side = i % 6;
        const glm::vec3 d = SideDirection(side), l = SideLateral(side);
        const float r = placement.Range(-2.0f, 2.0f);
        const float height = placement.Range(-50.0f, 20.0f);
        const glm::vec3 at = 8.0f * d + height * kWorldUp + r * l;
        NodeHandle copy =
            scene.Instantiate(MakeSpiderTemplate(kinds[i % 5]), at, LookRotation(kWorldUp, d),
                              controller->spidersContainer->child(side));
        Spider* spider = copy->GetComponent<Spider>();
        spider->gameController = controller;
        spider->side = side;
        spider->toOutsideAndUp = Normalized(d + kWorldUp);
        spider->waypoints = {
            30.0f * d - 60.0f * kWorldUp + r * l, 8.0f * d - 50.0f * kWorldUp + r * l,
            8.0f * d + 24.5f * kWorldUp + r * l,  6.0f * d + 24.5f * kWorldUp,
            5.76f * d + 28.18f * kWorldUp,        27.5f * kWorldUp};
        manager->spiders.push_back(spider);
    }
    scene.Frame(static_cast<float>(kDt));  // their set-up calls
    for (Ref<Spider>& s : manager->spiders) {
        if (s) s->targetWayPointIndex = 2;
    }
    for (int i = 0; i < 30; ++i) scene.Frame(static_cast<float>(kDt));  // settle

    std::vector<double> frame, physics, updates, managerOnly;
    for (int i = 0; i < frames; ++i) {
        const auto start = BenchClock::now();
        scene.Frame(static_cast<float>(kDt));
        const auto end = BenchClock::now();
        frame.push_back(1e3 * Seconds(start, end));
        physics.push_back(1e3 * Seconds(gStamps.beforePhysics, gStamps.afterPhysics));
        updates.push_back(1e3 * Seconds(gStamps.afterPhysics, gStamps.afterUpdates));
        // The manager's pass alone, run again on the same state (it moves them one more step).
        const auto m0 = BenchClock::now();
        manager->Update();
        managerOnly.push_back(1e3 * Seconds(m0, BenchClock::now()));
    }
    int live = 0;
    for (Ref<Spider>& s : manager->spiders) live += s && s->isAlive;
    return {Median(frame), Median(physics), Median(updates), Median(managerOnly), live};
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    int runs = 3;
    int frames = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (flag == "--frames")
            frames = std::max(1, std::atoi(argv[i + 1]));
    }
    // Keep the best time the runs store away from the player's own.
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "hexkeep-bench";
    std::filesystem::create_directories(data);
    setenv("HEXKEEP_DATA_DIR", data.c_str(), 1);

    std::vector<double> walls;
    for (int i = 0; i < runs; ++i)
        walls.push_back(hk::PlayTenMinutes(7 + static_cast<uint64_t>(i)));
    const double wall = hk::Median(walls);
    std::printf("game_s=600 wall_s=%.3f speedup=%.1f\n", wall, hk::kGameSeconds / wall);

    const hk::SpiderFrame f = hk::ThousandSpiders(frames);
    std::printf("spiders=1000 frame_ms=%.3f physics_ms=%.3f\n", f.frameMs, f.physicsMs);
    std::fflush(stdout);
    std::fprintf(stderr,
                 "bench_siege: per-frame calls %.3f ms, spiders manager alone %.3f ms, %d live "
                 "spiders\n",
                 f.updatesMs, f.managerMs, f.live);
    return 0;
}
