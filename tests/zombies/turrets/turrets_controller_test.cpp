// Turret firing: choosing the nearest zombie below within 10 units, turning the head and tilting
// the barrel, firing within 5 degrees, direct hits, punch-through, blasts, kills paid in credits,
// and the beam.

#include "zombies/turrets/turrets_controller.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "platform/render/renderable.h"
#include "zombies/turrets/turret.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

/// A zombie that rays and blasts can hit but that never moves: a capsule on its feet, no body.
TemplateRef ShotZombieTemplate() {
    static const TemplateRef t = MakeTemplate("Zombie", [](Node& root) {
        root.AddComponent<Zombie>();
        root.AddComponent<CapsuleCollider>(0.35f, 1.8f, 1, glm::vec3(0.0f, 0.9f, 0.0f));
    });
    return t;
}

struct Counts : public SceneSystem {
    int splashes = 0;
    int blasts = 0;
    int bursts = 0;
};

// The turret's root sits at (0, 10, 0) pointing down with its up along +x, as if on a wall
// facing +x; its barrel is then 0.95 out along +x.
const glm::vec3 kRoot{0.0f, 10.0f, 0.0f};
const glm::vec3 kBarrel{0.95f, 10.0f, 0.0f};

/// A turret range: the match's controllers without placements or doors, and counters of the
/// effects the shots make.
class TurretYard {
public:
    TurretYard() {
        MatchSetup setup;
        setup.doors = {};
        setup.placements = false;
        m.Build(setup);
        m.turrets->bloodSplashTemplate =
            MakeTemplate("Splash", [](Node& root) { ++root.scene().Get<Counts>().splashes; });
        m.turrets->explosionTemplate =
            MakeTemplate("Blast", [](Node& root) { ++root.scene().Get<Counts>().blasts; });
        m.walkers->bloodExplosionTemplate =
            MakeTemplate("Burst", [](Node& root) { ++root.scene().Get<Counts>().bursts; });
        m.Frame();
    }

    NodeHandle AddTurret(TurretKind kind, glm::vec3 at = kRoot, glm::vec3 out = {1, 0, 0}) {
        NodeHandle t =
            m.scene.Instantiate(MakeTurretTemplate(kind), at, LookRotation(-kWorldUp, out));
        m.turrets->AddTurret(t);
        return t;
    }
    Turret& TurretOf(NodeHandle t) { return *t->GetComponent<Turret>(); }
    NodeHandle AddZombie(glm::vec3 feet, float health = 5.0f,
                         const TemplateRef& t = ShotZombieTemplate()) {
        NodeHandle z = m.scene.Instantiate(t, feet, kIdentity);
        z->GetComponent<Zombie>()->health = health;
        m.walkers->AddZombie(z);
        return z;
    }
    float Health(NodeHandle z) { return z->GetComponent<Zombie>()->health; }
    Counts& counts() { return m.scene.Get<Counts>(); }
    /// Where the effects named so stand, in the order they were made.
    std::vector<glm::vec3> Placed(const char* name) {
        std::vector<glm::vec3> out;
        m.scene.ForEachNode([&](Node& n) {
            if (n.name == name) out.push_back(n.position());
        });
        return out;
    }
    /// Frames until the turret has fired once (its shot clock goes back to 0), at most `limit`.
    bool FireOnce(NodeHandle t, int limit = 600) {
        for (int i = 0; i < limit; ++i) {
            const float before = TurretOf(t).timeSinceLastShot;
            m.Frame();
            if (TurretOf(t).timeSinceLastShot < before) return true;
        }
        return false;
    }

    ZombieMatch m;
};

class TurretsTest : public ::testing::Test, public TurretYard {};

// ---- Targets ----

TEST_F(TurretsTest, TheNearestZombieBelowWithinTenUnitsIsTheTarget) {
    struct Case {
        const char* name;
        std::vector<glm::vec3> zombies;  // feet; the aim point is 0.9 higher
        int target;                      // index, or -1 for none
    };
    const Case cases[] = {
        {"exactly 10 units to the aim point", {{0, -0.9f, 0}}, 0},
        {"10.01 units", {{0, -0.91f, 0}}, -1},
        {"level with the root", {{1, 10, 0}}, -1},
        {"above it", {{2, 11, 1}}, -1},
        {"the nearer of two", {{0, 2, 0}, {0, 5, 1}}, 1},
        {"equally near: the earlier in the list", {{3, 5, 0}, {-3, 5, 0}}, 0},
        {"equally near, the other order", {{-3, 5, 0}, {3, 5, 0}}, 0},
        {"a nearer one level with it does not count", {{1, 10, 0}, {0, 3, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TurretYard fresh;
        NodeHandle t = fresh.AddTurret(TurretKind::MachineGun);
        std::vector<NodeHandle> zs;
        for (glm::vec3 at : c.zombies) zs.push_back(fresh.AddZombie(at));
        fresh.m.Frame();
        const NodeHandle expected = c.target < 0 ? NodeHandle() : zs[static_cast<size_t>(c.target)];
        EXPECT_EQ(fresh.TurretOf(t).target, expected);
    }
}

TEST_F(TurretsTest, ATargetOutOfRangeIsKeptUntilAnotherIsInRange) {
    NodeHandle t = AddTurret(TurretKind::MachineGun);
    NodeHandle z = AddZombie({6, 3, 0});
    m.Frame();
    ASSERT_EQ(TurretOf(t).target, z);
    z->SetPosition({30, -1, 0});  // far off, but still above the fallen line
    const glm::quat barrel = t->child(0)->child(0)->rotation();
    const float shotClock = TurretOf(t).timeSinceLastShot;
    m.Frames(30);
    EXPECT_EQ(TurretOf(t).target, z);  // kept, but it neither turns nor fires
    EXPECT_EQ(t->child(0)->child(0)->rotation(), barrel);
    EXPECT_FLOAT_EQ(TurretOf(t).timeSinceLastShot, shotClock + 30 * kDt);
    NodeHandle near = AddZombie({1, 4, 0});
    m.Frame();
    EXPECT_EQ(TurretOf(t).target, near);
}

TEST_F(TurretsTest, ATargetClimbingAboveTheTurretIsKeptWhileInRange) {
    NodeHandle t = AddTurret(TurretKind::MachineGun);
    NodeHandle z = AddZombie({4, 3, 0});
    m.Frame();
    z->SetPosition({4, 11, 0});
    AddZombie({0, 6, 0});  // nearer and below, but the target still counts
    m.Frame();
    EXPECT_EQ(TurretOf(t).target, z);
}

// ---- Aiming ----

TEST_F(TurretsTest, TheHeadOnlyTurnsTheBarrelOnlyTiltsAtThirtyDegreesASecond) {
    NodeHandle t = AddTurret(TurretKind::MachineGun);  // a shot every 0.25 s once on target
    NodeHandle z = AddZombie({5, 4, 4}, 100.0f);
    Node& head = *t->child(0);
    Node& barrel = *head.child(0);
    const glm::vec3 aim = z->position() + glm::vec3(0, 0.9f, 0);
    bool fired = false;
    float waited = 0.0f;
    for (int i = 0; i < 600 && !fired; ++i) {
        const glm::quat headBefore = head.rotation();
        const glm::quat barrelBefore = barrel.localRotation();
        const float clock = TurretOf(t).timeSinceLastShot;
        m.Frame();
        // Pure turns about the parent's y and pure tilts about the head's x.
        const glm::vec3 headEuler = QuatToEuler(head.localRotation());
        const glm::vec3 barrelEuler = QuatToEuler(barrel.localRotation());
        ASSERT_NEAR(std::min(headEuler.x, 360.0f - headEuler.x), 0.0f, 1e-2f);
        ASSERT_NEAR(std::min(headEuler.z, 360.0f - headEuler.z), 0.0f, 1e-2f);
        ASSERT_NEAR(std::min(barrelEuler.y, 360.0f - barrelEuler.y), 0.0f, 1e-2f);
        ASSERT_NEAR(std::min(barrelEuler.z, 360.0f - barrelEuler.z), 0.0f, 1e-2f);
        ASSERT_LE(AngleBetween(headBefore, head.rotation()), 30.0f * kDt + 0.02f);
        ASSERT_LE(AngleBetween(barrelBefore, barrel.localRotation()), 30.0f * kDt + 0.02f);
        const float angle = Angle(barrel.forward(), aim - barrel.position());
        fired = TurretOf(t).timeSinceLastShot < clock;
        if (fired) {
            EXPECT_LT(angle, 5.0f);
            waited = clock;
        }
    }
    ASSERT_TRUE(fired);
    // It held fire while 5 degrees or more off, long after its interval had passed.
    EXPECT_GT(waited, 1.0f);
    // Near enough to fire may still be off the capsule; settled on the aim point, it hits.
    m.Frames(120);
    EXPECT_LT(Angle(barrel.forward(), aim - barrel.position()), 0.5f);
    EXPECT_LT(Health(z), 100.0f);
}

// ---- Shots ----

TEST_F(TurretsTest, AMissStillCountsAsAShotAndDrawsAHundredUnitBeam) {
    const glm::vec3 aside(0.0f, 0.0f, 2.0f);
    NodeHandle t = AddTurret(TurretKind::MachineGun, kRoot + aside);
    AddZombie(glm::vec3(0.95f, 3, 0) + aside, 5.0f, StillZombieTemplate());  // no shape to hit
    ASSERT_TRUE(FireOnce(t));
    const LineStrip& beam = *t->GetComponent<LineStrip>();
    EXPECT_LT(glm::distance(beam.GetPosition(0), kBarrel + aside + glm::vec3(0, -0.7f, 0)), 1e-4f);
    EXPECT_LT(glm::distance(beam.GetPosition(1), kBarrel + aside + glm::vec3(0, -100, 0)), 1e-3f);
    EXPECT_EQ(TurretOf(t).timeSinceLastShot, 0.0f);
    EXPECT_EQ(counts().splashes, 0);
    // Off again once 0.05 s have passed.
    m.Frames(3);
    EXPECT_EQ(beam.GetPosition(0), glm::vec3(0.0f));
    EXPECT_EQ(beam.GetPosition(1), glm::vec3(0.0f));
}

TEST_F(TurretsTest, ADirectHitTakesTheDamageOfTheLevel) {
    struct Case {
        int level;
        float health;
    };
    for (const Case c : {Case{0, 4.0f}, Case{2, 3.6f}, Case{6, 2.8f}}) {
        SCOPED_TRACE(c.level);
        TurretYard fresh;
        NodeHandle t = fresh.AddTurret(TurretKind::MachineGun);
        fresh.TurretOf(t).damage = 1.0f;
        fresh.TurretOf(t).upgradeLevel = c.level;
        NodeHandle z = fresh.AddZombie({0.95f, 3, 0});
        ASSERT_TRUE(fresh.FireOnce(t));
        EXPECT_FLOAT_EQ(fresh.Health(z), c.health);
        ASSERT_EQ(fresh.counts().splashes, 1);
        // The splash and the beam's end are where the ray met the top of the capsule.
        EXPECT_LT(glm::distance(fresh.Placed("Splash").at(0), glm::vec3(0.95f, 4.8f, 0)), 1e-3f);
        EXPECT_LT(
            glm::distance(t->GetComponent<LineStrip>()->GetPosition(1), glm::vec3(0.95f, 4.8f, 0)),
            1e-3f);
    }
}

TEST_F(TurretsTest, AKillPaysFiveAndHandsTheZombieToTheZombiesController) {
    NodeHandle t = AddTurret(TurretKind::MachineGun);
    TurretOf(t).damage = 1.0f;
    NodeHandle z = AddZombie({0.95f, 3, 0}, 1.0f);
    const int credits = m.match->currentCredits();
    ASSERT_TRUE(FireOnce(t));
    EXPECT_FALSE(z);  // destroyed at the end of that frame
    EXPECT_TRUE(m.walkers->GetZombies().empty());
    EXPECT_EQ(m.match->currentCredits(), credits + 5);
    EXPECT_EQ(counts().bursts, 1);

    // A kill pays what the turrets' controller is set to.
    m.turrets->creditsPerKill = 9;
    NodeHandle next = AddZombie({0.95f, 3, 0}, 1.0f);
    ASSERT_TRUE(FireOnce(t));
    EXPECT_FALSE(next);
    EXPECT_EQ(m.match->currentCredits(), credits + 5 + 9);
}

TEST_F(TurretsTest, AWallInTheWayTakesTheShot) {
    NodeHandle t = AddTurret(TurretKind::MachineGun);
    NodeHandle wall = m.scene.CreateNode("Ledge");
    wall->SetLocalPosition(glm::vec3(0.95f, 7.0f, 0.0f));
    wall->AddComponent<BoxCollider>(glm::vec3(2.0f, 0.2f, 2.0f));
    NodeHandle z = AddZombie({0.95f, 3, 0});
    ASSERT_TRUE(FireOnce(t));
    EXPECT_EQ(Health(z), 5.0f);
    EXPECT_EQ(counts().splashes, 0);
    EXPECT_NEAR(t->GetComponent<LineStrip>()->GetPosition(1).y, 7.1f, 1e-3f);
}

TEST_F(TurretsTest, PunchThroughHitsTheZombieBehindToo) {
    NodeHandle t = AddTurret(TurretKind::Railgun);
    Turret& rail = TurretOf(t);
    rail.damage = 2.0f;
    rail.explosion = false;
    rail.punchThrough = true;
    NodeHandle upper = AddZombie({0.95f, 5, 0});
    NodeHandle lower = AddZombie({0.95f, 1, 0});
    ASSERT_TRUE(FireOnce(t));
    EXPECT_FLOAT_EQ(Health(upper), 3.0f);
    EXPECT_FLOAT_EQ(Health(lower), 3.0f);
    EXPECT_LT(
        glm::distance(t->GetComponent<LineStrip>()->GetPosition(1), glm::vec3(0.95f, 2.8f, 0)),
        1e-3f);
    // With nothing behind, the beam runs on for 100 units; the first zombie is still hit.
    m.walkers->RemoveZombie(lower);
    m.Frame();
    ASSERT_TRUE(FireOnce(t));
    EXPECT_FLOAT_EQ(Health(upper), 1.0f);
    EXPECT_LT(
        glm::distance(t->GetComponent<LineStrip>()->GetPosition(1), kBarrel - glm::vec3(0, 100, 0)),
        1e-3f);
}

TEST_F(TurretsTest, ABlastHurtsByDistanceKillsThrowsAndLeavesThoseBeyondAlone) {
    NodeHandle ground = m.scene.CreateNode("Ground");
    ground->AddComponent<BoxCollider>(glm::vec3(40, 1, 40), glm::vec3(0, -0.5f, 0));
    NodeHandle t = AddTurret(TurretKind::Cannon);
    Turret& cannon = TurretOf(t);
    cannon.damage = 6.0f;
    cannon.explosion = true;
    cannon.punchThrough = false;
    // What it aims at has no shape: the shot meets the ground at (0.95, 0, 0).
    AddZombie({0.95f, 0.0f, 0.0f}, 5.0f, StillZombieTemplate());
    const TemplateRef walker = MakeZombieTemplate();
    NodeHandle pushed = AddZombie({3.95f, 0, 0}, 5.0f, walker);     // aim 3.13 from the blast
    NodeHandle killed = AddZombie({0.95f, 0, 2.0f}, 1.0f, walker);  // aim 2.19 from it
    NodeHandle edge = AddZombie({6.15f, 0, 0}, 5.0f, walker);       // reaches in, aim 5.28 off
    NodeHandle beyond = AddZombie({8.0f, 0, 0}, 5.0f, walker);      // wholly outside
    m.Frames(10);  // let the walkers settle on the ground
    const int credits = m.match->currentCredits();
    ASSERT_TRUE(FireOnce(t));
    EXPECT_EQ(counts().blasts, 1);

    auto expectedLoss = [&](glm::vec3 feet) {
        const float r = glm::distance(feet + glm::vec3(0, 0.9f, 0), glm::vec3(0.95f, 0, 0));
        return 6.0f * (5.0f - r) / 5.0f;
    };
    EXPECT_NEAR(Health(pushed), 5.0f - expectedLoss(pushed->position()), 1e-3f);
    EXPECT_EQ(Health(edge), 5.0f);  // reaching in from beyond the radius: no harm, no healing
    EXPECT_EQ(Health(beyond), 5.0f);
    EXPECT_FALSE(killed);
    EXPECT_EQ(m.match->currentCredits(), credits + 5);
    EXPECT_EQ(counts().bursts, 1);
    EXPECT_EQ(counts().splashes, 3);  // pushed, killed and edge: one at each aim point
    m.Frame();
    EXPECT_GT(pushed->GetComponent<RigidBody>()->velocity().x, 1.0f);  // thrown away from it
    EXPECT_NEAR(beyond->GetComponent<RigidBody>()->velocity().x, 0.0f, 1e-3f);
}

TEST_F(TurretsTest, AnExplodingShotHurtsItsFirstHitOnlyByTheBlast) {
    struct Case {
        bool punchThrough;
        float upper, lower;  // health after one shot
    };
    // The upper zombie's aim point is 0.9 under the hit on its head: 6 * 4.1 / 5 = 4.92. With
    // punch-through the lower one, 4 down, is hit directly and reached by the blast as well.
    const float lowerBlast =
        6.0f * (5.0f - glm::distance(glm::vec3(0.95f, 1.9f, 0), glm::vec3(0.95f, 4.8f, 0))) / 5.0f;
    for (const Case c : {Case{false, 10.0f - 4.92f, 10.0f - lowerBlast},
                         Case{true, 10.0f - 4.92f, 10.0f - 6.0f - lowerBlast}}) {
        SCOPED_TRACE(c.punchThrough);
        TurretYard fresh;
        NodeHandle t = fresh.AddTurret(TurretKind::Cannon);
        Turret& cannon = fresh.TurretOf(t);
        cannon.damage = 6.0f;
        cannon.explosion = true;
        cannon.punchThrough = c.punchThrough;
        NodeHandle upper = fresh.AddZombie({0.95f, 3, 0}, 10.0f);
        NodeHandle lower = fresh.AddZombie({0.95f, 1, 0}, 10.0f);
        ASSERT_TRUE(fresh.FireOnce(t));
        EXPECT_NEAR(fresh.Health(upper), c.upper, 1e-4f);
        EXPECT_NEAR(fresh.Health(lower), c.lower, 1e-4f);
        EXPECT_EQ(fresh.Placed("Blast").size(), 1u);
        EXPECT_LT(glm::distance(fresh.Placed("Blast").at(0), glm::vec3(0.95f, 4.8f, 0)), 1e-3f);
    }
}

TEST_F(TurretsTest, KillsLeaveTheListBeforeTheNextTurretChooses) {
    NodeHandle quick = AddTurret(TurretKind::MachineGun);
    TurretOf(quick).fireRate = 1000.0f;  // fires in its first frame
    TurretOf(quick).damage = 1.0f;
    NodeHandle slow = AddTurret(TurretKind::MachineGun, kRoot + glm::vec3(0, 0, 0.5f));
    NodeHandle nearest = AddZombie({0.95f, 3, 0}, 1.0f);
    NodeHandle next = AddZombie({0.95f, 1, 2.0f});
    m.Frame();
    EXPECT_FALSE(nearest);
    EXPECT_EQ(TurretOf(slow).target, next);
}

TEST_F(TurretsTest, ASoldTurretStopsShooting) {
    NodeHandle t = AddTurret(TurretKind::MachineGun);
    AddZombie({0.95f, 3, 0});
    m.Frames(5);
    m.turrets->RemoveTurret(t);
    const float clock = TurretOf(t).timeSinceLastShot;
    m.Frames(60);
    EXPECT_EQ(TurretOf(t).timeSinceLastShot, clock);
    EXPECT_EQ(FieldsOf(*m.turrets)["turrets"].size(), 0u);
}

}  // namespace
}  // namespace hk::zombies
