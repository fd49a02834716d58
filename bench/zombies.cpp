// The zombie defence's speed, headless at 1/60 s per frame:
//   zombies=<n> frame_ms=<median> physics_ms=<median> per_zombie_us=<frame/n>
//     the scene with all 90 turret placements built (machine guns, cannons and railguns in turn),
//     upgraded to the top level and firing, and n zombies walking the ramp, for n = 200, 1,000
//     and 2,000 (too tough to die while measured, so that n stay alive)
//   idle_zombies=<n> frame_ms=<median> bullet_ms=<median> ours_ms=<frame-bullet>
//       ours_to_bullet=<ours/bullet>
//     a match nobody plays, once its waves have brought 1,500 zombies onto the ramp (about
//     eight minutes of game time, played first and not measured): what of its frame is the
//     physics library's own steps and what is ours (the rules, the walk, the world's upkeep)
//   game_s=600 wall_s=<median> speedup=<game/wall>   ten minutes of game time, --autoplay play
// Goals, pinned to one core: per_zombie_us at 2,000 within 1.5 times that at 200 (the frame grows
// linearly with the zombies); the 1,000-zombie frame under 6 ms; ours_to_bullet at most 0.6 in
// the idle crowd; speedup at least 200. A breakdown of each zombie frame goes to stderr.
//
// Usage: bench_zombies [--runs N] [--frames N]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench/game_run.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/ui/animator.h"
#include "scenes/scene_registry.h"
#include "zombies/horde/zombie.h"
#include "zombies/horde/zombies_controller.h"
#include "zombies/match/game_controller.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_scenery.h"
#include "zombies/scene/zombie_templates.h"
#include "zombies/turrets/turret.h"
#include "zombies/turrets/turrets_controller.h"

namespace hk {
namespace {

using namespace zombies;

using bench::kDt;
namespace zt = zombies::tuning;

struct ZombieFrame {
    bench::FrameMedians medians;
    double bulletMs;  // the simulation library's own steps within the physics phase
    int alive, turrets, levels;
};

template <class T>
T* FindComponent(Scene& scene) {
    T* found = nullptr;
    scene.ForEachNode([&](Node& n) {
        if (!found) found = n.GetComponent<T>();
    });
    return found;
}

/// Every turret placement built on, in turn with each kind, and upgraded to the top, through the
/// match's own selection, purchases and upgrades.
void BuildEveryTurret(Scene& scene, GameController& match) {
    match.AddCredits(10'000'000);
    std::vector<NodeHandle> placements;
    scene.ForEachNode([&](Node& n) {
        if (n.name == "TurretPlacement") placements.push_back(n.handle());
    });
    for (size_t i = 0; i < placements.size(); ++i) {
        match.Select(placements[i]);
        switch (i % 3) {
            case 0:
                match.SpawnMachineGun();
                break;
            case 1:
                match.SpawnCannon();
                break;
            default:
                match.SpawnRailgun();
                break;
        }
        for (int level = 0; level < kMaxUpgradeLevel; ++level) {
            match.Select(placements[i]);
            match.UpgradeTurret();
        }
    }
}

/// `count` zombies from the scene's template, in four lanes along the whole ramp, walking.
void PlaceZombies(Scene& scene, GameController& match, ZombiesController& walkers, int count) {
    const TemplateRef zombie = MakeZombieTemplate();
    constexpr float kLanes[] = {15.4f, 16.2f, 17.0f, 17.8f};
    constexpr float kFirst = -330.0f;
    constexpr float kLast = 1740.0f;
    const int perLane = (count + 3) / 4;
    for (int i = 0; i < count; ++i) {
        const int lane = i % 4;
        const float step = (kLast - kFirst) / static_cast<float>(perLane);
        const float degrees =
            kFirst + step * (static_cast<float>(i / 4) + 0.5f * static_cast<float>(lane % 2));
        const float a = glm::radians(degrees);
        const glm::vec3 at =
            AroundTower(degrees, kLanes[lane], RampHeight(degrees) + zt::kSpawnLift);
        NodeHandle z = scene.Instantiate(
            zombie, at, LookRotation(glm::vec3(std::cos(a), 0.0f, std::sin(a))), match.zombies);
        if (auto* animator = z->GetComponent<Animator>()) animator->SetInteger("WalkStyle", i % 2);
        if (auto* stats = z->GetComponent<Zombie>()) {
            stats->health = 1e9f;  // the measured count stays alive
            stats->speed = 2.0f;   // a first wave's pace
        }
        walkers.AddZombie(z);
    }
}

/// The zombie scene in `scene`, whose physics the bench's marks bracket, and its match and zombies
/// controllers. Exits with a message when the scene or either controller is missing.
std::pair<GameController*, ZombiesController*> BuildZombieScene(Scene& scene) {
    bench::BracketPhysics<PhysicsWorld>(scene);
    if (!BuildSceneByName("zombies", scene)) {
        std::fprintf(stderr, "bench_zombies: no zombies scene\n");
        std::exit(2);
    }
    auto* match = FindComponent<GameController>(scene);
    auto* walkers = FindComponent<ZombiesController>(scene);
    if (!match || !walkers) {
        std::fprintf(stderr, "bench_zombies: the scene has no match or no zombies controller\n");
        std::exit(2);
    }
    return {match, walkers};
}

/// The median frame of the zombie scene with every turret up and `count` zombies on the ramp.
ZombieFrame Zombies(int count, int frames) {
    Scene scene(3);
    const auto [match, walkers] = BuildZombieScene(scene);
    match->spawnZombies = false;           // the bench places its own
    scene.Frame(static_cast<float>(kDt));  // set-up calls: the placements are built
    BuildEveryTurret(scene, *match);
    scene.Frame(static_cast<float>(kDt));  // the turrets' set-up calls
    PlaceZombies(scene, *match, *walkers, count);
    for (int i = 0; i < 30; ++i) scene.Frame(static_cast<float>(kDt));  // land on the ramp

    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    std::vector<double> bullet;
    const bench::FrameMedians medians = bench::TimeFrames(
        scene, frames, [&] { bullet.push_back(1e3 * physics.stats().simulationSeconds); });
    int turrets = 0;
    int levels = 0;
    scene.ForEachNode([&](Node& n) {
        if (const Turret* t = n.GetComponent<Turret>()) {
            ++turrets;
            levels += t->upgradeLevel;
        }
    });
    return {medians, bench::Median(bullet), static_cast<int>(walkers->GetZombies().size()), turrets,
            levels};
}

/// The frame of a match nobody plays, once its waves have brought `count` zombies onto the ramp
/// (the minutes that takes are played, not measured).
ZombieFrame IdleCrowd(int count, int frames) {
    Scene scene(1);
    ZombiesController* walkers = BuildZombieScene(scene).second;
    const auto start = bench::BenchClock::now();
    constexpr int kFrameCap = 60 * 60 * 30;  // half an hour of game time
    for (int i = 0; i < kFrameCap && static_cast<int>(walkers->GetZombies().size()) < count; ++i) {
        scene.Frame(static_cast<float>(kDt));
    }
    std::fprintf(stderr, "bench_zombies: idle crowd of %zu after %.0f s of game time (%.1f s)\n",
                 walkers->GetZombies().size(), static_cast<double>(scene.clock().time),
                 bench::Seconds(start, bench::BenchClock::now()));
    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    std::vector<double> bullet;
    const bench::FrameMedians medians = bench::TimeFrames(
        scene, frames, [&] { bullet.push_back(1e3 * physics.stats().simulationSeconds); });
    return {medians, bench::Median(bullet), static_cast<int>(walkers->GetZombies().size()), 0, 0};
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    const int runs = hk::bench::IntFlag(argc, argv, "--runs", 3);
    const int frames = hk::bench::IntFlag(argc, argv, "--frames", 300);
    hk::bench::KeepDataApart();

    for (const int count : {200, 1000, 2000}) {
        const hk::ZombieFrame f = hk::Zombies(count, frames);
        hk::bench::PrintCrowdLine("zombies", count, f.medians, "per_zombie_us");
        std::fprintf(stderr,
                     "bench_zombies: %d zombies: per-frame calls %.3f ms, Bullet's steps %.3f ms "
                     "of the physics phase, %d alive at the end, %d turrets with %d upgrade "
                     "levels\n",
                     count, f.medians.updatesMs, f.bulletMs, f.alive, f.turrets, f.levels);
    }
    {
        // What is ours in the idle crowd's frame against what the physics library's steps take.
        const hk::ZombieFrame f = hk::IdleCrowd(1500, frames);
        const double ours = f.medians.frameMs - f.bulletMs;
        std::printf(
            "idle_zombies=%d frame_ms=%.3f bullet_ms=%.3f ours_ms=%.3f ours_to_bullet=%.2f\n",
            f.alive, f.medians.frameMs, f.bulletMs, ours,
            f.bulletMs > 0.0 ? ours / f.bulletMs : 0.0);
        std::fflush(stdout);
        std::fprintf(stderr,
                     "bench_zombies: idle crowd: physics phase %.3f ms (Bullet's steps %.3f), "
                     "per-frame calls %.3f ms\n",
                     f.medians.physicsMs, f.bulletMs, f.medians.updatesMs);
    }
    hk::bench::PrintTenMinuteLine("zombies", runs);
    return 0;
}
