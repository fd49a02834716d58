// Posing: one model's parts placed by one of its motions, as the render list does for every
// posed model every frame: a spider crawling, a bowman drawing his bow, a zombie shambling, each
// at clip times and clocks that move from call to call. Figures per pose; compare instruction
// counts with valgrind --tool=callgrind when a change to the rigs or the motions matters.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/render/model.h"
#include "platform/render/posing.h"
#include "siege/art/siege_art.h"
#include "siege/art/siege_motions.h"
#include "zombies/art/zombie_art.h"
#include "zombies/art/zombie_motions.h"

namespace hk {
namespace {

void Pose(benchmark::State& state, const char* modelName, const Motion* motion) {
    siege::UseSiegeArt();
    zombies::UseZombieArt();
    const Model* model = FindModel(modelName);
    if (!model) {
        state.SkipWithError("no such model");
        return;
    }
    std::vector<glm::mat4> pose;
    int i = 0;
    for (auto _ : state) {
        PoseInput in;
        in.motion = motion;
        in.normalizedTime = 0.001f * static_cast<float>(i % 1000);
        in.time = 0.01f * static_cast<float>(i);
        in.seed = static_cast<uint32_t>(i);
        in.moveSpeed = (i & 1) ? 1.0f : 0.0f;  // people step every other call
        PoseModel(*model, in, pose);
        benchmark::DoNotOptimize(pose.data());
        ++i;
    }
}

void BM_SpiderCrawl(benchmark::State& state) {
    Pose(state, "spider_normal", siege::UseSpiderMotions().crawl);
}
void BM_BowmanDraw(benchmark::State& state) {
    Pose(state, "bowman", siege::UsePeopleMotions().bowDraw);
}
void BM_ZombieShamble(benchmark::State& state) {
    Pose(state, "zombie", zombies::UseZombieMotions().shamble);
}

BENCHMARK(BM_SpiderCrawl);
BENCHMARK(BM_BowmanDraw);
BENCHMARK(BM_ZombieShamble);

}  // namespace
}  // namespace hk

BENCHMARK_MAIN();
