// The siege's speed, headless at 1/60 s per frame:
//   game_s=600 wall_s=<median> speedup=<game/wall>   ten minutes of game time, --autoplay play
//   spiders=<n> frame_ms=<median> physics_ms=<median> per_spider_us=<frame/n>
//     a frame with n spiders climbing the faces, for n = 1,000, 3,000 and 10,000
// Goals, pinned to one core: speedup at least 250; the 1,000-spider frame under 0.35 ms, its logic
// no costlier than its physics step; per_spider_us at 3,000 and 10,000 within 1.5 times the
// 1,000-spider figure (the frame grows linearly with the spiders). A breakdown of each spider
// frame goes to stderr.
//
// Usage: bench_siege [--runs N] [--frames N]

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game_run.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "scenes/scene_registry.h"
#include "siege/match/princess_game_controller.h"
#include "siege/match/tower_side.h"
#include "siege/scene/spider_templates.h"
#include "siege/spiders/spider.h"
#include "siege/spiders/spiders_manager.h"

namespace hk {
namespace {

using namespace siege;

using bench::BenchClock;
using bench::kDt;

// ---- Spiders on the faces ----

struct SpiderFrame {
    bench::FrameMedians medians;
    double managerMs;
    int live;
};

/// The median frame with `count` spiders spread over the faces, all climbing.
SpiderFrame Spiders(int count, int frames) {
    Scene scene(3);
    bench::BracketPhysics<PhysicsWorld>(scene);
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

    // Spread over the six faces, heights -50 to 20, all climbing.
    const SpiderKind kinds[] = {SpiderKind::Normal, SpiderKind::Normal, SpiderKind::Big,
                                SpiderKind::Fast, SpiderKind::Boss};
    Random placement(99);
    for (int i = 0; i < count; ++i) {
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

    std::vector<double> managerOnly;
    const bench::FrameMedians medians = bench::TimeFrames(scene, frames, [&] {
        // The manager's pass alone, run again on the same state (it moves them one more step).
        const auto m0 = BenchClock::now();
        manager->Update();
        managerOnly.push_back(1e3 * bench::Seconds(m0, BenchClock::now()));
    });
    int live = 0;
    for (Ref<Spider>& s : manager->spiders) live += s && s->isAlive;
    return {medians, bench::Median(managerOnly), live};
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    const int runs = hk::bench::IntFlag(argc, argv, "--runs", 3);
    const int frames = hk::bench::IntFlag(argc, argv, "--frames", 300);
    hk::bench::KeepDataApart();  // the runs' best times stay away from the player's own
    hk::bench::PrintTenMinuteLine("siege", runs);

    for (const int count : {1000, 3000, 10000}) {
        const hk::SpiderFrame f = hk::Spiders(count, frames);
        hk::bench::PrintCrowdLine("spiders", count, f.medians, "per_spider_us");
        std::fprintf(stderr,
                     "bench_siege: %d spiders: per-frame calls %.3f ms, spiders manager alone "
                     "%.3f ms, %d live spiders\n",
                     count, f.medians.updatesMs, f.managerMs, f.live);
    }
    return 0;
}
