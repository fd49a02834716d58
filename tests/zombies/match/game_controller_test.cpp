// The zombie-defence match: placement spirals, spawn points, waves with their pay, health and
// speed, and the delay that shortens wave by wave.

#include "zombies/match/game_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

// Point on the placements' circle of radius 15 round the tower's axis. 0 degrees lies on -z, the
// camera's starting side, and 90 on +x, so 90 degrees gives (15, height, 0).
glm::vec3 OnSpiral(float degrees, float height) {
    const float a = glm::radians(degrees);
    return glm::vec3(std::sin(a) * 15.0f, height, -std::cos(a) * 15.0f);
}

// Counts the walkers' own list, which is what the match adds its spawned zombies to, and not the
// nodes under the zombies' parent.
int ZombieCount(ZombieMatch& m) {
    return static_cast<int>(m.walkers->GetZombies().size());
}

// ---- Set-up ----

TEST(GameControllerSetUpTest, BuildsTwoSpiralsOfPlacements) {
    ZombieMatch m;
    m.Build();
    m.Frame();
    Node& placements = m.placementsNode();
    ASSERT_EQ(placements.childCount(), 85 + 90);

    std::vector<Node*> traps;
    std::vector<Node*> turrets;
    for (int i = 0; i < placements.childCount(); ++i) {
        // Sorted by name, with everything that is not a trap taken for a turret placement. Sibling
        // order is kept, and the checks below rely on it to match each placement to its angle.
        Node* n = placements.child(i).get();
        (n->name == "TrapPlacement" ? traps : turrets).push_back(n);
    }
    ASSERT_EQ(traps.size(), 85u);
    ASSERT_EQ(turrets.size(), 90u);

    // Traps at 20, 40, ... 1780 degrees but none on a whole turn; turrets at 10, 30, ... 1790.
    std::vector<float> trapAngles;
    for (int i = 1; i < 90; ++i) {
        // 18 steps of 20 degrees are a whole turn, so steps 18, 36, 54 and 72 are left out: 89 - 4
        // = 85 traps.
        if (i % 18 != 0) trapAngles.push_back(20.0f * static_cast<float>(i));
    }
    ASSERT_EQ(trapAngles.size(), 85u);
    for (size_t i = 0; i < traps.size(); ++i) {
        const float a = trapAngles[i];
        SCOPED_TRACE(a);
        // The spiral climbs 0.4 for every 20 degrees, or 7.2 a turn, the same rise as the
        // camera's. The first trap is at 0.4 + 7.2 = 7.6 and the last, at 1780 degrees, at 35.6 +
        // 7.2 = 42.8.
        EXPECT_LT(glm::distance(traps[i]->position(), OnSpiral(a, a / 20.0f * 0.4f + 7.2f)), 1e-3f);
        EXPECT_LT(AngleBetween(traps[i]->rotation(), AngleAxis(-a, kWorldUp)), 0.01f);
    }
    for (size_t i = 0; i < turrets.size(); ++i) {
        const float b = 10.0f + 20.0f * static_cast<float>(i);
        SCOPED_TRACE(b);
        // Same slope as the traps from a base 3.1 higher, and half a step out of phase: 10 degrees
        // gives 0.2 + 10.3 = 10.5, and 1790 gives 35.8 + 10.3 = 46.1.
        EXPECT_LT(glm::distance(turrets[i]->position(), OnSpiral(b, b / 20.0f * 0.4f + 10.3f)),
                  1e-3f);
        // Facing the tower's axis.
        const glm::vec3 in =
            -Normalized(glm::vec3(turrets[i]->position().x, 0.0f, turrets[i]->position().z));
        EXPECT_LT(Angle(turrets[i]->forward(), in), 0.01f);
    }
    EXPECT_NEAR(traps.front()->position().y, 7.6f, 1e-4f);
    EXPECT_NEAR(traps.back()->position().y, 42.8f, 1e-4f);
    EXPECT_NEAR(turrets.front()->position().y, 10.5f, 1e-4f);
    EXPECT_NEAR(turrets.back()->position().y, 46.1f, 1e-4f);
}

TEST(GameControllerSetUpTest, SpawnPointsAreTheTowersChildlessDoorChildren) {
    ZombieMatch m;
    MatchSetup setup;
    // The fixture's own doors are left out, so only the nodes made here can become spawn points.
    // They have to exist before the first frame, when the match collects them.
    setup.doors = {};
    m.Build(setup);
    NodeHandle front = m.scene.CreateNode("FrontDoor", m.tower);
    m.scene.CreateNode("Gate", m.tower);
    NodeHandle framed = m.scene.CreateNode("DoorWithFrame", m.tower);
    m.scene.CreateNode("Frame", framed);
    NodeHandle wall = m.scene.CreateNode("Wall", m.tower);
    m.scene.CreateNode("Door", wall);  // not a direct child of the tower
    NodeHandle back = m.scene.CreateNode("Door", m.tower);
    m.Frame();
    const nlohmann::json points = m.state()["zombieSpawnPoints"];
    // Two of the nodes qualify. Gate fails on its name, DoorWithFrame because it has a child, and
    // the Door under Wall because it is a grandchild of the tower. The points keep the order of
    // the tower's children, which is also the order in which bursts use them.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], Fields::ToJson(front));
    EXPECT_EQ(points[1], Fields::ToJson(back));
}

TEST(GameControllerSetUpTest, StartingValues) {
    ZombieMatch m;
    MatchSetup setup;
    setup.waveNumber = 3;
    setup.startCredits = 140;
    m.Build(setup);
    m.match->zombieSpawnDelay = 0.4f;  // set-up puts it back to 1
    m.Frame();
    const nlohmann::json s = m.state();
    EXPECT_EQ(s["credits"], 140);
    // A wave has its number plus nine bursts, so wave 3 has 12, just as wave 1 has 10. Despite the
    // field's name it counts bursts and not zombies: each one sends a zombie from every door.
    EXPECT_EQ(s["zombiesLeftInWave"], 12);
    EXPECT_EQ(s["zombieSpawnDelay"], 1.0f);
    EXPECT_EQ(s["camDistance"], 26.0f);
    EXPECT_EQ(s["zoom"], 0.0f);
    EXPECT_EQ(s["camAngle"], 0.0f);
    EXPECT_EQ(s["timeBeforeNextWave"], 0.0f);
    EXPECT_EQ(s["cam"], Fields::ToJson(m.camera->handle()));
    EXPECT_EQ(s["placements"], Fields::ToJson(m.tower->FindChild("Placements")));
}

TEST(GameControllerSetUpTest, AddCreditsAndQuit) {
    ZombieMatch m;
    m.Build();
    m.Frame();
    m.match->AddCredits(5);
    m.match->AddCredits(20);
    EXPECT_EQ(m.match->currentCredits(), 25);
    EXPECT_FALSE(m.scene.clock().quitRequested);
    // Quitting only raises a flag on the scene's clock, which is why the test can carry on and
    // read it.
    m.match->Quit();
    EXPECT_TRUE(m.scene.clock().quitRequested);
}

// ---- Waves ----

// Quarter seconds add up exactly, so burst times can be checked frame by frame.
constexpr float kQuarter = 0.25f;

// Fixture for the wave timing. A test sets up the match, steps it in quarter seconds and compares
// zombie counts and state with the burst schedule: one burst per spawn delay, the wave's end on
// its last burst, then the pause plus the new, shorter delay.
class WavesTest : public ::testing::Test {
protected:
    // Spawning is forced on and placements off whatever the caller passes, so a test only needs to
    // set doors, credits or the wave number.
    void Build(MatchSetup setup = {}) {
        setup.spawnZombies = true;
        setup.placements = false;
        m.Build(setup);
    }
    ZombieMatch m;
};

TEST_F(WavesTest, FirstBurstComesAfterOneSecondWithOneZombiePerDoor) {
    Build();
    m.Frames(3, kQuarter);
    EXPECT_EQ(ZombieCount(m), 0);
    m.Frame(kQuarter);  // 1 s
    EXPECT_EQ(ZombieCount(m), 2);
    EXPECT_EQ(m.zombiesNode->childCount(), 2);
    m.Frames(3, kQuarter);
    EXPECT_EQ(ZombieCount(m), 2);
    m.Frame(kQuarter);  // 2 s
    EXPECT_EQ(ZombieCount(m), 4);
    EXPECT_EQ(m.state()["zombiesLeftInWave"], 8);
}

TEST_F(WavesTest, ThreeDoorsSpawnThreeAtOnce) {
    MatchSetup setup;
    setup.doors = {{0, 5, -16}, {16, 6, 0}, {0, 7, 16}};
    Build(setup);
    m.Frames(4, kQuarter);
    EXPECT_EQ(ZombieCount(m), 3);
}

TEST_F(WavesTest, ZombiesComeOutOfTheDoorSquareWithItsTurnAndAWalkStyle) {
    Build();
    std::set<int> styles;
    m.Frames(40, kQuarter);  // all ten bursts of the first wave
    ASSERT_EQ(ZombieCount(m), 20);
    const std::vector<glm::vec3> doors = MatchSetup{}.doors;
    for (int i = 0; i < ZombieCount(m); ++i) {
        Node& z = *m.walkers->GetZombies()[static_cast<size_t>(i)];
        // Each burst goes through the doors in order, so with two doors the even entries of the
        // list came from the first door and the odd ones from the second.
        const glm::vec3 door = doors[static_cast<size_t>(i % 2)];  // bursts go door by door
        EXPECT_EQ(z.parent(), m.zombiesNode);
        EXPECT_EQ(z.position().y, door.y);
        // A zombie may be up to half a unit off the door in x and in z, while its height is
        // exactly the door's.
        EXPECT_LE(std::abs(z.position().x - door.x), 0.5f);
        EXPECT_LE(std::abs(z.position().z - door.z), 0.5f);
        EXPECT_LT(AngleBetween(z.rotation(), LookRotation(glm::vec3(1, 0, 0))), 0.01f);
        styles.insert(z.GetComponent<Animator>()->GetInteger("WalkStyle"));
    }
    EXPECT_EQ(styles, (std::set<int>{0, 1}));
}

TEST_F(WavesTest, HealthAndSpeedGrowWithTheWave) {
    struct Case {
        int wave;
        float health;
        float speed;
    };
    // Health is 5 plus 0.5 for each wave after the first, without a limit: wave 40 has 5 + 39 *
    // 0.5 = 24.5. Speed starts at 2 and gains 0.1 a wave, reaching its limit of 3 in wave 11, so
    // wave 12 is no faster.
    const Case cases[] = {{1, 5.0f, 2.0f},   {2, 5.5f, 2.1f},   {5, 7.0f, 2.4f},  {10, 9.5f, 2.9f},
                          {11, 10.0f, 3.0f}, {12, 10.5f, 3.0f}, {40, 24.5f, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        // Every case needs its own match, because the wave number is given when the match is
        // built.
        ZombieMatch wave;
        MatchSetup setup;
        setup.spawnZombies = true;
        setup.placements = false;
        setup.waveNumber = c.wave;
        wave.Build(setup);
        wave.Frames(4, kQuarter);
        ASSERT_EQ(ZombieCount(wave), 2);
        for (const NodeHandle& z : wave.walkers->GetZombies()) {
            EXPECT_FLOAT_EQ(z->GetComponent<Zombie>()->health, c.health);
            EXPECT_FLOAT_EQ(z->GetComponent<Zombie>()->speed, c.speed);
        }
    }
}

TEST_F(WavesTest, AWaveEndsOnItsLastBurstAndPays) {
    MatchSetup setup;
    setup.startCredits = 7;
    Build(setup);
    m.Frames(39, kQuarter);  // 9.75 s: nine bursts out
    EXPECT_EQ(m.state()["zombiesLeftInWave"], 1);
    EXPECT_EQ(m.state()["credits"], 7);
    m.Frame(kQuarter);  // the tenth: the wave ends in the same frame, before any zombie dies
    const nlohmann::json s = m.state();
    EXPECT_EQ(ZombieCount(m), 20);
    // 7 at the start plus the wave's pay of 20. The pay comes with the last burst and does not
    // depend on kills, as all 20 zombies are still there.
    EXPECT_EQ(s["credits"], 27);
    EXPECT_EQ(s["waveNumber"], 2);
    EXPECT_EQ(s["zombiesLeftInWave"], 11);
    EXPECT_FLOAT_EQ(s["zombieSpawnDelay"].get<float>(), 0.95f);
    // The pause is made by setting the timer below zero: it has to climb from -5 to the new delay
    // of 0.95 before the next burst, which takes 5.95 s.
    EXPECT_EQ(s["timeSinceLastZombie"], -5.0f);
    EXPECT_EQ(s["timeBeforeNextWave"], 5.0f);
}

TEST_F(WavesTest, TheNextWaveWaitsFiveSecondsAndTheNewDelay) {
    Build();
    m.Frames(40, kQuarter);  // the first wave is out at 10 s
    m.Frames(23, kQuarter);  // 15.75 s
    EXPECT_EQ(ZombieCount(m), 20);
    m.Frame(kQuarter);  // 16 s: 5 + 0.95 after the last burst
    EXPECT_EQ(ZombieCount(m), 22);
    for (const NodeHandle& z : m.walkers->GetZombies()) {
        // The first wave's zombies hold sibling indices 0 to 19, so from 20 on they belong to wave
        // 2 and have its health of 5.5.
        if (z->siblingIndex() >= 20) {
            EXPECT_FLOAT_EQ(z->GetComponent<Zombie>()->health, 5.5f);
        }
    }
}

TEST_F(WavesTest, WithoutSpawnPointsBurstsStillCountAndWavesStillPay) {
    MatchSetup setup;
    // With no doors a burst creates nothing, yet it still counts down the wave. After ten of them
    // the wave ends and pays 20 as usual.
    setup.doors = {};
    Build(setup);
    m.Frames(40, kQuarter);
    EXPECT_EQ(ZombieCount(m), 0);
    EXPECT_EQ(m.state()["credits"], 20);
    EXPECT_EQ(m.state()["waveNumber"], 2);
}

TEST_F(WavesTest, TheDelayFallsByAFifthOfATenthPerWaveDownToAQuarter) {
    MatchSetup setup;
    setup.doors = {};
    Build(setup);
    int lastWave = 1;
    float expected = 1.0f;
    // Eighteen waves at most 28 bursts each, plus their pauses: 400 s is plenty.
    for (int frame = 0; frame < 1600 && lastWave < 19; ++frame) {
        m.Frame(kQuarter);
        const nlohmann::json s = m.state();
        // The delay changes only when a wave ends, so it is compared just on the frames where the
        // number moves on. It drops by 0.05 each time from 1 and reaches its floor of 0.25 in wave
        // 16, so the last waves checked show that it stays there.
        if (s["waveNumber"] != lastWave) {
            lastWave = s["waveNumber"];
            expected = std::max(expected - 0.05f, 0.25f);
            SCOPED_TRACE(lastWave);
            EXPECT_NEAR(s["zombieSpawnDelay"].get<float>(), expected, 1e-5f);
        }
    }
    EXPECT_EQ(lastWave, 19);
    EXPECT_FLOAT_EQ(m.state()["zombieSpawnDelay"].get<float>(), 0.25f);
    EXPECT_EQ(m.state()["credits"], 18 * 20);
}

TEST_F(WavesTest, AnotherTuningShapesTheWavesTheSameWay) {
    Build();
    // Assigned before the first frame, since that is when set-up takes the burst count and the
    // first delay from the tuning.
    m.match->waves = WaveTuning{.extraBursts = 1,
                                .firstSpawnDelay = 0.5f,
                                .spawnDelayDrop = 0.25f,
                                .minSpawnDelay = 0.25f,
                                .wavePause = 1.0f,
                                .wavePay = 3,
                                .baseHealth = 10.0f,
                                .healthPerWave = 2.0f,
                                .baseSpeed = 1.0f,
                                .wavesPerSpeedUnit = 4.0f,
                                .maxSpeed = 1.5f};
    m.Frame(kQuarter);
    EXPECT_EQ(m.state()["zombiesLeftInWave"], 2) << "wave 1 has 1 + 1 bursts";
    m.Frame(kQuarter);  // 0.5 s: the first burst
    EXPECT_EQ(ZombieCount(m), 2);
    m.Frames(2, kQuarter);  // 1 s: the second, and the wave is out
    const nlohmann::json s = m.state();
    EXPECT_EQ(ZombieCount(m), 4);
    EXPECT_EQ(s["credits"], 3);
    EXPECT_EQ(s["waveNumber"], 2);
    EXPECT_EQ(s["zombiesLeftInWave"], 3);
    EXPECT_FLOAT_EQ(s["zombieSpawnDelay"].get<float>(), 0.25f);
    EXPECT_EQ(s["timeBeforeNextWave"], 1.0f);
    for (const NodeHandle& z : m.walkers->GetZombies()) {
        // The per-wave part already counts in wave 1: 10 + 1 * 2 = 12 health and 1 + 1 / 4 = 1.25
        // speed. Wave 2 gives 14, and 1 + 2 / 4 = 1.5, which is exactly the limit.
        EXPECT_FLOAT_EQ(z->GetComponent<Zombie>()->health, 12.0f);
        EXPECT_FLOAT_EQ(z->GetComponent<Zombie>()->speed, 1.25f);
    }
    m.Frames(4, kQuarter);  // 2 s: the pause is over, the new delay not yet
    EXPECT_EQ(ZombieCount(m), 4);
    m.Frame(kQuarter);  // 2.25 s: wave 2's first burst, capped in speed
    ASSERT_EQ(ZombieCount(m), 6);
    // New zombies go to the end of the list, so the last entry belongs to the latest burst.
    const Zombie& late = *m.walkers->GetZombies().back()->GetComponent<Zombie>();
    EXPECT_FLOAT_EQ(late.health, 14.0f);
    EXPECT_FLOAT_EQ(late.speed, 1.5f);
}

TEST_F(WavesTest, SwitchedOffNothingSpawnsAndNoWaveEnds) {
    Build();
    m.match->spawnZombies = false;
    // 20 s, twice as long as the first wave takes when spawning is on. The burst counter staying
    // at 10 shows that the countdown itself stands still, and not just the creation of zombies.
    m.Frames(80, kQuarter);
    EXPECT_EQ(ZombieCount(m), 0);
    EXPECT_EQ(m.state()["waveNumber"], 1);
    EXPECT_EQ(m.state()["zombiesLeftInWave"], 10);
}

TEST_F(WavesTest, TheLabelsShowTheWaveAndCreditsEveryFrame) {
    MatchSetup setup;
    setup.startCredits = 42;
    Build(setup);
    m.Frame();
    EXPECT_EQ(m.ui->waveText->text, "Wave : 1");
    EXPECT_EQ(m.ui->creditsText->text, "Credits : 42");
    // The tenth burst falls on the last of these frames, so the labels already show a wave that
    // ended in the same frame, with 42 + 20 credits.
    m.Frames(40, kQuarter);
    EXPECT_EQ(m.ui->waveText->text, "Wave : 2");
    EXPECT_EQ(m.ui->creditsText->text, "Credits : 62");
}

}  // namespace
}  // namespace hk::zombies
