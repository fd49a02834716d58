// The physics world under the siege mode's load: a static hexagonal tower mesh, 1,000 climbing
// spiders (kinematic, a capsule and a sphere each, placed by their nodes every step, the sphere's
// radius following the height), 200 dynamic bodies (100 arrows at 200 units per second, launched
// again once they hit or after 0.4 s, and 100 falling bodies with a sphere each, dropped again
// below -45), 100 ray casts and 20 sphere queries per step.
//
// Each step times the whole physics phase (node sync, step, write-back, reports) from outside and
// the simulation library's own stepSimulation from inside the same phase, on the same world.
//
// Then the game's move-then-query pattern on the same world: 1,000 times in a frame, one spider's
// node moves and a ray is cast at it at once (as the zombies' ground probes do), against the same
// 1,000 rays with nothing moved:
//   interleaved_ms=<median> still_ms=<median>   goal: interleaved within 1.5 times still
// The last line reads: phase_ms=<median> bullet_ms=<median> ratio=<phase/bullet>.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "siege/match/tower_side.h"

namespace hk {
namespace {

using siege::SideDirection;
using siege::SideLateral;

constexpr int kSpiders = 1000;
constexpr int kArrows = 100;
constexpr int kFalling = 100;
constexpr int kRays = 100;
constexpr int kSphereQueries = 20;
constexpr float kStep = 0.02f;
constexpr float kTowerRadius = 8.0f;
constexpr float kApothem = kTowerRadius * 0.8660254f;

// Counts arrow hits. A hit arrow is spent, as in the game (the spider takes its body away);
// here it is launched again instead.
class HitCounter : public Component {
public:
    HK_COMPONENT(HitCounter)
    void OnContactBegan(const ContactReport&) override {
        ++hits;
        spent = true;
    }
    int hits = 0;
    bool spent = false;
};

struct Spider {
    NodeHandle node;
    SphereCollider* sphere = nullptr;
    int side = 0;
    float lateral = 0.0f;
    float height = 0.0f;
};

struct Projectile {
    NodeHandle node;
    RigidBody* body = nullptr;
    float age = 0.0f;
    int side = 0;  // arrows: the bowman's side and place on its platform
    float slot = 0.0f;
};

class SiegeLoad {
public:
    SiegeLoad() : world_(scene_.Get<PhysicsWorld>()), random_(7) {
        BuildTower();
        BuildSpiders();
        BuildProjectiles();
        scene_.Frame(0.0f);                    // set-up calls: everything joins the world
        for (int i = 0; i < 100; ++i) Step();  // settle
    }

    /// The game's part of a step: spiders climb, spent projectiles are relaunched.
    void MoveGame() {
        for (Spider& s : spiders_) {
            s.height += 2.0f * kStep;
            if (s.height > 24.0f) s.height = -40.0f;
            s.node->SetLocalPosition(SpiderPosition(s));
            s.sphere->radius = 7.0f - std::clamp((s.height + 40.0f) / 20.0f, 0.0f, 2.0f);
        }
        for (size_t i = 0; i < arrows_.size(); ++i) {
            Projectile& a = arrows_[i];
            a.age += kStep;
            auto* counter = a.node->GetComponent<HitCounter>();
            if (a.age > 0.4f || counter->spent) {
                counter->spent = false;
                LaunchArrow(a);
            }
        }
        for (Projectile& f : falling_) {
            if (f.node->position().y < -45.0f) DropSpider(f);
        }
    }

    /// The whole physics phase for one step; returns (phase seconds, simulation seconds).
    std::pair<double, double> Step() {
        const auto started = std::chrono::steady_clock::now();
        world_.PhysicsPhase(kStep);
        const double phase =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return {phase, world_.stats().simulationSeconds};
    }

    /// The game's queries of a step: taps and aims, blasts.
    double Queries() {
        const auto started = std::chrono::steady_clock::now();
        const uint32_t mask = LayerMask({"Spiders", "Tower"});
        int hits = 0;
        for (int i = 0; i < kRays; ++i) {
            const Spider& target = spiders_[static_cast<size_t>(random_.Range(0, kSpiders))];
            const glm::vec3 eye = SideDirection(target.side) * 40.0f + glm::vec3(0, 10, 0);
            RaycastHit hit;
            hits += world_.Raycast(eye, target.node->position() - eye, 150.0f, mask, true, &hit);
        }
        for (int i = 0; i < kSphereQueries; ++i) {
            const glm::vec3 c = SideDirection(random_.Range(0, 6)) * (kApothem + 1.0f) +
                                glm::vec3(0, random_.Range(-40.0f, 24.0f), 0);
            hits += static_cast<int>(world_.OverlapSphere(c, 5.0f).size());
        }
        benchmark::DoNotOptimize(hits);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    /// One spider after another: its node moves up a little and a ray is cast at it from the
    /// side it climbs, so each ray must see the move just made. Returns seconds.
    double MoveThenQuery() { return RaysAtEachSpider(true); }
    /// The same rays with nothing moved in between.
    double StillQueries() { return RaysAtEachSpider(false); }

    const PhysicsStats& stats() const { return world_.stats(); }
    int arrowHits() const {
        int total = 0;
        for (const Projectile& a : arrows_) total += a.node->GetComponent<HitCounter>()->hits;
        return total;
    }

private:
    double RaysAtEachSpider(bool move) {
        const uint32_t mask = LayerMask({"Spiders", "Tower"});
        int hits = 0;
        const auto started = std::chrono::steady_clock::now();
        for (Spider& s : spiders_) {
            if (move) {
                s.height += 0.001f;
                s.node->SetLocalPosition(SpiderPosition(s));
            }
            const glm::vec3 at = s.node->position();
            const glm::vec3 eye = at + SideDirection(s.side) * 3.0f;
            hits += world_.Raycast(eye, at - eye, 6.0f, mask, true);
        }
        benchmark::DoNotOptimize(hits);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

    void BuildTower() {
        // A hexagonal prism from the ground to the battlements.
        std::vector<glm::vec3> v;
        for (int i = 0; i < 6; ++i) {
            const glm::vec3 d = HorizontalDirection(60.0f * static_cast<float>(i)) * kTowerRadius;
            v.push_back(d + glm::vec3(0, -60, 0));
            v.push_back(d + glm::vec3(0, 25, 0));
        }
        std::vector<uint32_t> idx;
        for (uint32_t i = 0; i < 6; ++i) {
            const uint32_t a = 2 * i, b = 2 * i + 1, c = 2 * ((i + 1) % 6), d = c + 1;
            idx.insert(idx.end(), {a, c, b, b, c, d});
        }
        for (uint32_t i = 1; i + 1 < 6; ++i) {
            idx.insert(idx.end(), {0, 2 * (i + 1), 2 * i, 1, 2 * i + 1, 2 * (i + 1) + 1});
        }
        NodeHandle tower = scene_.CreateNode("Tower");
        tower->SetLayer(LayerIndex("Tower"));
        tower->AddComponent<MeshCollider>(std::move(v), std::move(idx));
        NodeHandle ground = scene_.CreateNode("Ground");
        ground->SetPosition(glm::vec3(0, -61, 0));
        ground->AddComponent<BoxCollider>(glm::vec3(400, 2, 400));
    }

    glm::vec3 SpiderPosition(const Spider& s) const {
        const glm::vec3 out = SideDirection(s.side);
        const glm::vec3 along = SideLateral(s.side);
        return out * (kApothem + 0.8f) + along * s.lateral + glm::vec3(0, s.height, 0);
    }

    void BuildSpiders() {
        NodeHandle container = scene_.CreateNode("Spiders");
        std::vector<NodeHandle> sides;
        for (int s = 0; s < 6; ++s) sides.push_back(scene_.CreateNode("Side", container));
        const int layer = LayerIndex("Spiders");
        for (int i = 0; i < kSpiders; ++i) {
            Spider s;
            s.side = i % 6;
            s.lateral = random_.Range(-3.0f, 3.0f);
            s.height = random_.Range(-40.0f, 24.0f);
            s.node = scene_.CreateNode("Spider", sides[static_cast<size_t>(s.side)]);
            s.node->SetLayer(layer);
            s.node->SetLocalScale(glm::vec3(0.1f));
            s.node->SetLocalRotation(LookRotation(glm::vec3(0, 1, 0), SideDirection(s.side)));
            s.node->SetLocalPosition(SpiderPosition(s));
            s.node->AddComponent<RigidBody>()->isKinematic = true;
            s.node->AddComponent<CapsuleCollider>(3.0f, 12.0f, 2);
            s.sphere = s.node->AddComponent<SphereCollider>(7.0f);
            spiders_.push_back(s);
        }
    }

    void BuildProjectiles() {
        for (int i = 0; i < kArrows; ++i) {
            Projectile a;
            a.node = scene_.CreateNode("Arrow");
            a.body = a.node->AddComponent<RigidBody>();
            a.body->mass = 0.1f;
            a.node->AddComponent<CapsuleCollider>(0.03f, 0.8f, 2);
            a.node->AddComponent<HitCounter>();
            a.side = i % 6;
            a.slot = static_cast<float>(i / 6) * 0.5f - 4.0f;
            LaunchArrow(a);
            a.age = random_.Range(0.0f, 0.4f);
            arrows_.push_back(a);
        }
        for (int i = 0; i < kFalling; ++i) {
            Projectile f;
            f.node = scene_.CreateNode("DeadSpider");
            f.body = f.node->AddComponent<RigidBody>();
            f.node->AddComponent<SphereCollider>(0.5f);
            DropSpider(f);
            f.node->SetPosition(f.node->position() - glm::vec3(0, random_.Range(0.0f, 60.0f), 0));
            falling_.push_back(f);
        }
    }

    void LaunchArrow(Projectile& a) {
        // Each arrow has its own bowman, so arrows never start inside one another.
        const int index = 6 * random_.Range(0, kSpiders / 6) + a.side;
        const Spider& target = spiders_[static_cast<size_t>(index)];
        const glm::vec3 from =
            SideDirection(a.side) * 12.0f + SideLateral(a.side) * a.slot + glm::vec3(0, 24.5f, 0);
        const glm::vec3 aim = SpiderPosition(target);
        const glm::vec3 dir = Normalized(aim - from);
        a.node->SetPositionAndRotation(from, LookRotation(dir, glm::vec3(0, 0, 1)));
        a.body->SetVelocity(dir * 200.0f);
        a.age = 0.0f;
    }

    void DropSpider(Projectile& f) {
        const int side = random_.Range(0, 6);
        f.node->SetPosition(SideDirection(side) * (kApothem + 2.0f) +
                            glm::vec3(0, random_.Range(0.0f, 20.0f), 0));
        f.body->SetVelocity(glm::vec3(0));
    }

    Scene scene_;
    PhysicsWorld& world_;
    Random random_;
    std::vector<Spider> spiders_;
    std::vector<Projectile> arrows_;
    std::vector<Projectile> falling_;
};

std::vector<double> phaseTimes;
std::vector<double> bulletTimes;
std::vector<double> queryTimes;
int arrowHits = 0;
int lastReports = 0;

void BM_SiegePhysics(benchmark::State& state) {
    SiegeLoad load;
    for (auto _ : state) {
        load.MoveGame();
        const auto [phase, bullet] = load.Step();
        const double queries = load.Queries();
        state.SetIterationTime(phase);
        phaseTimes.push_back(phase);
        bulletTimes.push_back(bullet);
        queryTimes.push_back(queries);
        lastReports += load.stats().reports;
    }
    arrowHits = load.arrowHits();
    state.counters["bullet_ms"] = bulletTimes.back() * 1e3;
    state.counters["touching"] = load.stats().touchingPairs;
}
BENCHMARK(BM_SiegePhysics)->Iterations(2000)->UseManualTime()->Unit(benchmark::kMillisecond);

std::vector<double> interleavedTimes;
std::vector<double> stillTimes;

void BM_MoveThenQuery(benchmark::State& state) {
    SiegeLoad load;
    for (auto _ : state) {
        load.MoveGame();
        load.Step();
        const double still = load.StillQueries();
        const double interleaved = load.MoveThenQuery();
        state.SetIterationTime(interleaved);
        interleavedTimes.push_back(interleaved);
        stillTimes.push_back(still);
    }
}
BENCHMARK(BM_MoveThenQuery)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace
}  // namespace hk

int main(int argc, char** argv) {
    hk::SetDevLogEnabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double phase = hk::Median(hk::phaseTimes) * 1e3;
    const double bullet = hk::Median(hk::bulletTimes) * 1e3;
    std::printf("steps=%zu arrow_hits=%d reports=%d queries_ms=%.4f (100 rays + 20 spheres)\n",
                hk::phaseTimes.size(), hk::arrowHits, hk::lastReports,
                hk::Median(hk::queryTimes) * 1e3);
    std::printf("interleaved_ms=%.4f still_ms=%.4f\n", hk::Median(hk::interleavedTimes) * 1e3,
                hk::Median(hk::stillTimes) * 1e3);
    std::printf("phase_ms=%.4f bullet_ms=%.4f ratio=%.3f\n", phase, bullet,
                bullet > 0.0 ? phase / bullet : 0.0);
    return 0;
}
