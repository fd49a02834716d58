// The zombie-defence scene as the binary opens it: its contract with the rules (node names,
// templates, links), zombies walking up the ramp, the run's summary, and the autoplay bot.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "platform/host/scene_run.h"
#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "platform/ui/animator.h"
#include "scoped_env.h"
#include "scratch_dir.h"
#include "zombies/bots/zombie_bot.h"
#include "zombies/scene/tuning.h"
#include "zombies/scene/zombie_scene.h"
#include "zombies/scene/zombie_scenery.h"
#include "zombies/turrets/turret.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

GameController& MatchOf(Scene& scene) {
    return *scene.Find("ZombieDefence")->GetComponent<GameController>();
}

TEST(ZombieSceneTest, IsListedWithItsAutoplayMode) {
    const SceneEntry entry = ZombiesSceneEntry();
    EXPECT_EQ(entry.name, "zombies");
    EXPECT_EQ(entry.autoplayModes, std::vector<std::string>{"play"});
    EXPECT_FALSE(entry.isDefault);
}

TEST(ZombieSceneTest, TheTuningGoesToTheMatchThePanelsAndTheTurrets) {
    Scene scene;
    BuildZombiesScene(scene);
    GameController& match = MatchOf(scene);
    const UIController& ui = *scene.Find("Overlay")->GetComponent<UIController>();
    const TurretsController& turrets =
        *scene.Find("ZombieDefence")->GetComponent<TurretsController>();
    EXPECT_EQ(Fields::ToJson(match.waves), Fields::ToJson(tuning::kWaves));
    EXPECT_EQ(Fields::ToJson(match.turretPrices), Fields::ToJson(tuning::kTurretPrices));
    EXPECT_EQ(Fields::ToJson(ui.turretPrices), Fields::ToJson(tuning::kTurretPrices));
    EXPECT_EQ(turrets.creditsPerKill, tuning::kCreditsPerKill);
    // The build panel's price tags say what a build costs.
    const Node& panel = ui.turretBuildPanel->node();
    struct Case {
        const char* button;
        int price;
    };
    for (const Case& c : {Case{"BuildMachineGunButton", tuning::kTurretPrices.machineGunCost},
                          Case{"BuildCannonButton", tuning::kTurretPrices.cannonCost},
                          Case{"BuildRailgunButton", tuning::kTurretPrices.railgunCost}}) {
        EXPECT_EQ(panel.FindChild(c.button)->child(1)->GetComponent<UiText>()->text,
                  std::to_string(c.price))
            << c.button;
    }
}

TEST(ZombieSceneTest, TheTowerHoldsThePlacementsTheDoorsAndTheDoorTrigger) {
    Scene scene;
    BuildZombiesScene(scene);
    scene.Frame(kDt);
    GameController& match = MatchOf(scene);
    Node& tower = *match.tower;
    EXPECT_EQ(tower.FindChild("Placements")->childCount(), 85 + 90);
    EXPECT_EQ(FieldsOf(match)["zombieSpawnPoints"].size(), 2u);
    NodeHandle trigger = tower.FindChild("EntranceDoor")->FindChild("DoorTrigger");
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->tag, "Door");
    ASSERT_NE(trigger->GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(trigger->GetComponent<BoxCollider>()->isTrigger);
    EXPECT_NE(Camera::main(scene), nullptr);
    EXPECT_EQ(match.upgradeTextures.size(), 7u);
    EXPECT_TRUE(match.zombiesController && match.turretsController && match.uiController);
    EXPECT_TRUE(match.spawnZombies);
    EXPECT_EQ(match.currentCredits(), match.startCredits);
}

TEST(ZombieSceneTest, TemplatesCarryWhatTheRulesLookFor) {
    Scene scene;
    BuildZombiesScene(scene);
    GameController& match = MatchOf(scene);

    NodeHandle zombie = scene.Instantiate(match.zombieTemplate, NodeHandle());
    EXPECT_NE(zombie->name.find("Zombie"), std::string::npos);
    EXPECT_NE(zombie->GetComponent<Zombie>(), nullptr);
    EXPECT_NE(zombie->GetComponent<RigidBody>(), nullptr);
    EXPECT_NE(zombie->GetComponent<Collider>(), nullptr);
    ASSERT_NE(zombie->GetComponent<Animator>(), nullptr);
    EXPECT_TRUE(zombie->GetComponent<Animator>()->HasParameter("WalkStyle"));

    NodeHandle placement = scene.Instantiate(match.turretPlacementTemplate, NodeHandle());
    EXPECT_NE(placement->name.find("Turret"), std::string::npos);
    EXPECT_EQ(placement->childCount(), 1);
    EXPECT_NE(placement->GetComponent<Collider>(), nullptr);

    const struct {
        TemplateRef t;
        const char* kind;
    } turrets[] = {{match.machineGunTemplate, "MachineGun"},
                   {match.cannonTemplate, "Cannon"},
                   {match.railgunTemplate, "Railgun"}};
    for (const auto& k : turrets) {
        SCOPED_TRACE(k.kind);
        NodeHandle t = scene.Instantiate(k.t, NodeHandle());
        EXPECT_NE(t->name.find(k.kind), std::string::npos);
        EXPECT_NE(t->GetComponent<Turret>(), nullptr);
        EXPECT_NE(t->GetComponent<LineStrip>(), nullptr);
        ASSERT_NE(t->GetComponent<Renderable>(), nullptr);
        EXPECT_TRUE(t->GetComponent<Renderable>()->material.HasTexture("_EmitTex"));
        ASSERT_EQ(t->childCount(), 1);
        EXPECT_EQ(t->child(0)->childCount(), 1);
        // No shape of its own: taps on a turret reach its placement.
        EXPECT_EQ(t->GetComponentInChildren<Collider>(), nullptr);
    }
}

TEST(ZombieSceneTest, ZombiesComeOutOfTheDoorsAndWalkUpTheRamp) {
    Scene scene;
    BuildZombiesScene(scene);
    for (int i = 0; i < 20 * 60; ++i) scene.Frame(kDt);
    const std::vector<NodeHandle>& zombies = MatchOf(scene).zombiesController->GetZombies();
    ASSERT_GE(zombies.size(), 20u);
    for (size_t i = 0; i < zombies.size(); ++i) {
        SCOPED_TRACE(i);
        const glm::vec3 p = zombies[i]->position();
        const float r = std::hypot(p.x, p.z);
        // Fresh ones may still be stepping off the wall; the older ones keep to the circle.
        EXPECT_GT(r, 14.9f);
        EXPECT_LT(r, 16.6f);
        if (i < 10) {
            EXPECT_NEAR(r, 16.0f, 0.05f);
        }
        EXPECT_GT(p.y, 0.0f);
    }
    // The first ones out have climbed well above their door (at height 0.5 or 4.1).
    EXPECT_GT(zombies[0]->position().y, 2.5f);
    EXPECT_GT(zombies[1]->position().y, 6.0f);
}

// The ramp answers rays as the drawn ramp stands: its surface where the drawing has it, its
// underside and rim for a ray that starts inside it (a shot going on through what it hit), and the
// tower's wall beside it.
TEST(ZombieSceneTest, RaysMeetTheRampAndTheWallWhereTheyAreDrawn) {
    Scene scene;
    BuildZombiesScene(scene);
    MatchOf(scene).spawnZombies = false;
    scene.Frame(kDt);
    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    namespace zt = tuning;
    struct Case {
        const char* ray;
        float degrees, radius, below;  // the origin, below the ramp's surface there
        glm::vec3 direction;           // x out from the axis, y up, z along the climb
        const char* hits;
        float distance;
    };
    const Case cases[] = {
        {"down onto the surface", 200.0f, 16.0f, -1.0f, {0, -1, 0}, "Ramp", 1.0f},
        {"down onto the surface near the wall", 207.0f, 15.0f, -1.0f, {0, -1, 0}, "Ramp", 1.0f},
        {"down from inside, to the underside",
         200.0f,
         16.0f,
         0.2f,
         {0, -1, 0},
         "Ramp",
         zt::kRampThickness - 0.2f},
        {"out from inside, to the rim (where two pieces meet)",
         40.0f,
         18.0f,
         0.3f,
         {1, 0, 0},
         "Ramp",
         zt::kRampOuterRadius - 18.0f},
        {"in above the ramp, to the wall",
         300.0f,
         16.0f,
         -1.0f,
         {-1, 0, 0},
         "Tower",
         16.0f - zt::kTowerRadius},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ray);
        const float a = glm::radians(c.degrees);
        const glm::vec3 out(std::sin(a), 0.0f, -std::cos(a)), along(std::cos(a), 0.0f, std::sin(a));
        const glm::vec3 origin = AroundTower(c.degrees, c.radius, RampHeight(c.degrees) - c.below);
        const glm::vec3 dir =
            out * c.direction.x + kWorldUp * c.direction.y + along * c.direction.z;
        RaycastHit hit;
        ASSERT_TRUE(physics.Raycast(origin, dir, &hit));
        EXPECT_EQ(hit.node->name, c.hits);
        EXPECT_NEAR(hit.distance, c.distance, 0.06f);
    }
}

TEST(ZombieSceneTest, AZombieOffTheRampFallsAndIsGoneWithoutPay) {
    Scene scene;
    BuildZombiesScene(scene);
    GameController& match = MatchOf(scene);
    match.spawnZombies = false;
    scene.Frame(kDt);
    // Just past the ramp's outer edge, level with its second turn.
    NodeHandle z = scene.Instantiate(match.zombieTemplate, glm::vec3(0.0f, 8.0f, -19.0f), kIdentity,
                                     match.zombies);
    z->GetComponent<Zombie>()->speed = 2.0f;
    match.zombiesController->AddZombie(z);
    const int credits = match.currentCredits();
    for (int i = 0; i < 180 && z; ++i) scene.Frame(kDt);
    EXPECT_FALSE(z);
    EXPECT_TRUE(match.zombiesController->GetZombies().empty());
    EXPECT_EQ(match.currentCredits(), credits);
}

// ---- Runs through the host ----

/// A headless run of the scene from an empty store of its own (a run remembers the hints it
/// showed and the wave it reached).
HostReport RunZombies(double seconds, const std::string& autoplay, uint64_t seed = 1) {
    static int runs = 0;
    const auto store = ScratchDir() / ("store-" + std::to_string(++runs));
    std::filesystem::create_directories(store);
    ScopedEnv env;
    env.Set("HEXKEEP_DATA_DIR", store.string());
    HostOptions o;
    o.scene = "zombies";
    o.seconds = seconds;
    o.seed = seed;
    o.autoplay = autoplay;
    o.hash = true;
    std::string error;
    auto host = Host::Open(o, {ZombiesSceneEntry()}, &error);
    EXPECT_TRUE(host) << error;
    if (!host) return {};
    while (host->Frame(o.dt)) {
    }
    return host->Finish();
}

TEST(ZombieSceneTest, TheSummaryLineCountsWavesCreditsZombiesAndTurrets) {
    const HostReport r = RunZombies(12.0, "");
    EXPECT_EQ(r.exitCode, 0);
    // Ten bursts of two by 10 s; the wave's pay of 20 on top of the starting 150.
    EXPECT_EQ(r.summary,
              "zombies: wave 2, 170 credits, 20 zombies spawned, 0 killed, 0 fallen, 20 alive, "
              "0 turrets built, 0 standing, 0 upgrade levels");
}

TEST(ZombieSceneTest, TheBotBuildsAndTheTurretsKillWhatReachesThem) {
    const HostReport r = RunZombies(75.0, "play");
    // sscanf rather than <regex>, whose inlined state machine trips GCC 12's
    // maybe-uninitialized warning in the sanitizer build.
    int wave = 0, credits = 0, spawned = 0, killed = 0, fallen = 0, alive = 0, built = 0,
        standing = 0, levels = 0, end = -1;
    const int read = std::sscanf(r.summary.c_str(),
                                 "zombies: wave %d, %d credits, %d zombies spawned, %d killed, %d "
                                 "fallen, %d alive, %d turrets built, %d standing, %d upgrade "
                                 "levels%n",
                                 &wave, &credits, &spawned, &killed, &fallen, &alive, &built,
                                 &standing, &levels, &end);
    ASSERT_EQ(read, 9) << r.summary;
    ASSERT_EQ(end, static_cast<int>(r.summary.size())) << r.summary;
    EXPECT_GE(wave, 5) << r.summary;
    EXPECT_GE(killed, 40) << r.summary;
    EXPECT_GE(built, 6) << r.summary;
    EXPECT_EQ(built, standing) << r.summary;  // it never sells
}

TEST(ZombieSceneTest, TheBotUpgradesOnceEnoughTurretsStand) {
    Scene scene;
    scene.Get<SceneRun>().autoplay = "play";
    BuildZombiesScene(scene);
    ZombiesBot& bot = *scene.Find("ZombiesBot")->GetComponent<ZombiesBot>();
    bot.turretsBeforeUpgrades = 2;
    for (int i = 0; i < 60 * 60; ++i) scene.Frame(kDt);
    EXPECT_GE(bot.builds(), 2);
    EXPECT_GE(bot.upgrades(), 2);
    int levels = 0;
    scene.ForEachNode([&](Node& n) {
        if (const Turret* t = n.GetComponent<Turret>()) levels += t->upgradeLevel;
    });
    EXPECT_EQ(levels, bot.upgrades());
}

TEST(ZombieSceneTest, RunsWithTheSameSeedPlayTheSame) {
    const HostReport a = RunZombies(8.0, "play", 3);
    const HostReport b = RunZombies(8.0, "play", 3);
    ASSERT_TRUE(a.hash && b.hash);
    EXPECT_EQ(*a.hash, *b.hash);
    EXPECT_EQ(a.summary, b.summary);
}

}  // namespace
}  // namespace hk::zombies
