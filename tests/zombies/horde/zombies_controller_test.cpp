// Zombies on the ramp: the walking rule round radius 16, zombies in the air, the quiet removal of
// the fallen, kills with their blood burst, and the door trigger that notes the first zombie.

#include "zombies/horde/zombies_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/physics.h"
#include "zombies/zombie_fixtures.h"

namespace hk::zombies {
namespace {

// Counts blood bursts in a scene system, so that tests can tell a kill from a quiet removal. The
// fixture lays a ground and one ZombiesController whose burst template raises that count each time
// its build function runs. Tests place zombies through Add, which also hands them to the
// controller, then step the scene frame by frame and compare positions, the controller's list and
// the count. The node handles are part of the checks too, as a handle turns false once its node is
// gone.
struct BurstCount : public SceneSystem {
    int bursts = 0;
};

class ZombiesControllerTest : public ::testing::Test {
protected:
    ZombiesControllerTest() {
        NodeHandle ground = scene.CreateNode("Ground");
        // The box is 1 high and centred at -0.5, so its top lies at y = 0. It reaches 30 out from
        // the centre along x and z, which is why zombies placed at x = 40 or 50 have nothing under
        // them.
        ground->AddComponent<BoxCollider>(glm::vec3(60.0f, 1.0f, 60.0f),
                                          glm::vec3(0.0f, -0.5f, 0.0f));
        NodeHandle n = scene.CreateNode("ZombieDefence");
        walkers = n->AddComponent<ZombiesController>();
        walkers->bloodExplosionTemplate =
            MakeTemplate("BloodBurst", [](Node& root) { ++root.scene().Get<BurstCount>().bursts; });
        scene.Frame(kDt);
    }

    /// A zombie placed at `at` facing along `facing`, walking at `speed`.
    NodeHandle Add(glm::vec3 at, float speed = 2.0f, const TemplateRef& t = StillZombieTemplate(),
                   glm::vec3 facing = glm::vec3(0, 0, -1)) {
        NodeHandle z = scene.Instantiate(t, at, LookRotation(facing));
        z->GetComponent<Zombie>()->speed = speed;
        walkers->AddZombie(z);
        return z;
    }
    int bursts() { return scene.Get<BurstCount>().bursts; }

    Scene scene;
    ZombiesController* walkers = nullptr;
};

constexpr float kFoot = 0.05f;  // just above the ground, well within the probe below the feet

// The expected way is a sum of two parts: 16 minus the radius, pointing outward, and a length of 1
// round the circle. At 15.2 that gives 0.8 out and 1 round; at 20 it gives -4, so inward, and 1
// round. Round means +z at +x and +x at -z, one sense of rotation throughout. Under 15.2 the round
// part is dropped.
TEST_F(ZombiesControllerTest, OnTheGroundAZombieKeepsToRadiusSixteenAndWalksRound) {
    struct Case {
        const char* name;
        glm::vec3 at;
        glm::vec3 way;  // expected direction, before making it unit length
    };
    const Case cases[] = {
        {"inside 15.2: straight out from the wall", {14.6f, kFoot, 0.0f}, {1, 0, 0}},
        {"at 15.2: back towards 16 and round", {15.2f, kFoot, 0.0f}, {0.8f, 0, 1}},
        {"at 20: mostly inward", {20.0f, kFoot, 0.0f}, {-4, 0, 1}},
        {"at exactly 16: round only", {16.0f, kFoot, 0.0f}, {0, 0, 1}},
        {"on the -z side at 15.5", {0.0f, kFoot, -15.5f}, {1, 0, -0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeHandle z = Add(c.at, 3.0f);
        // The turn is a blend from the rotation before the frame, so it has to be kept before
        // stepping.
        const glm::quat before = z->rotation();
        scene.Frame(kDt);
        const glm::vec3 w = glm::normalize(c.way);
        EXPECT_LT(glm::distance(z->position(), c.at + w * 3.0f * kDt), 1e-5f);
        EXPECT_LT(AngleBetween(z->rotation(), NormalizedBlend(before, LookRotation(w), 4.0f * kDt)),
                  0.01f);
        // Each case starts with an empty list; the frame after the removal lets the node go before
        // the next zombie is placed.
        walkers->RemoveZombie(z);
        scene.Frame(kDt);
    }
}

TEST_F(ZombiesControllerTest, FromInsideFifteenPointTwoItStepsOutThenJoinsTheCircle) {
    NodeHandle z = Add({14.9f, kFoot, 0.0f}, 3.0f);
    bool joined = false;
    for (int i = 0; i < 120; ++i) {
        const glm::vec3 before = z->position();
        scene.Frame(kDt);
        // The radius from before the frame decides, because that is the position the controller
        // chose its rule by. The step that crosses 15.2 therefore still has to be a straight one.
        if (std::hypot(before.x, before.z) < 15.2f) {
            ASSERT_FALSE(joined);
            // A step straight out along x adds nothing to z, so the comparison can be exact and
            // catches the slightest move round.
            EXPECT_EQ(z->position().z, 0.0f);
        } else {
            joined = true;
        }
    }
    EXPECT_TRUE(joined);
    EXPECT_NEAR(std::hypot(z->position().x, z->position().z), 16.0f, 0.05f);
    EXPECT_GT(z->position().z, 4.0f);  // well on its way round
}

TEST_F(ZombiesControllerTest, AZombieInTheAirNeitherTurnsNorWalks) {
    const glm::vec3 at(16.0f, 3.0f, 0.0f);
    // At radius 16 the way round would be +z, so a zombie facing +x would show a turn as well as a
    // step.
    NodeHandle z = Add(at, 3.0f, StillZombieTemplate(), glm::vec3(1, 0, 0));
    const glm::quat turn = z->rotation();
    scene.Frame(kDt);
    EXPECT_EQ(z->position(), at);
    EXPECT_EQ(z->rotation(), turn);
}

TEST_F(ZombiesControllerTest, TheFallenGoQuietlyAndTheNextIsStillMoved) {
    // The limit itself counts as fallen: -2.0 goes and -1.99 stays. Two fallen zombies stand next
    // to each other at the head of the list, so a loop that skips an entry after removing one
    // would leave the second behind or fail to move the walker.
    NodeHandle fallen = Add({40.0f, -2.0f, 0.0f});
    NodeHandle deeper = Add({40.0f, -30.0f, 5.0f});
    NodeHandle hanging = Add({40.0f, -1.99f, 0.0f});  // not yet
    NodeHandle walker = Add({16.0f, kFoot, 0.0f});
    scene.Frame(kDt);
    EXPECT_FALSE(fallen);
    EXPECT_FALSE(deeper);
    EXPECT_TRUE(hanging);
    ASSERT_EQ(walkers->GetZombies().size(), 2u);
    EXPECT_EQ(walkers->GetZombies()[0], hanging);
    EXPECT_EQ(walkers->GetZombies()[1], walker);
    EXPECT_GT(walker->position().z, 0.0f);
    EXPECT_EQ(bursts(), 0);
}

TEST_F(ZombiesControllerTest, AZombieFallingOffTheEdgeDisappearsUnderMinusTwo) {
    // This zombie has to fall by physics, which the still template does not do, and x = 50 is well
    // past the ground's edge.
    NodeHandle z = Add({50.0f, 1.0f, 0.0f}, 2.0f, MakeZombieTemplate());
    int frames = 0;
    while (z && frames < 240) {
        scene.Frame(kDt);
        ++frames;
    }
    EXPECT_FALSE(z);
    EXPECT_TRUE(walkers->GetZombies().empty());
    EXPECT_EQ(bursts(), 0);
    // From 1 up to -2 at 9.81 is about 0.78 s of falling.
    EXPECT_NEAR(static_cast<float>(frames) * kDt, 0.78f, 0.1f);
}

TEST_F(ZombiesControllerTest, AKilledZombieBurstsLeavesTheListAndGoesAtTheFrameEnd) {
    NodeHandle a = Add({16.0f, kFoot, 0.0f});
    NodeHandle b = Add({0.0f, kFoot, 16.0f});
    walkers->RemoveZombie(a);
    // The burst and the list change happen inside RemoveZombie, before any frame runs. The node
    // itself outlives the call, so its handle still holds until the frame ends.
    EXPECT_EQ(bursts(), 1);
    ASSERT_EQ(walkers->GetZombies().size(), 1u);
    EXPECT_EQ(walkers->GetZombies()[0], b);
    EXPECT_TRUE(a);
    scene.Frame(kDt);
    EXPECT_FALSE(a);
    bool burstWhereItStood = false;
    scene.ForEachNode([&](Node& n) {
        if (n.name == "BloodBurst") {
            burstWhereItStood = glm::distance(n.position(), glm::vec3(16.0f, kFoot, 0.0f)) < 1e-5f;
        }
    });
    EXPECT_TRUE(burstWhereItStood);
}

TEST_F(ZombiesControllerTest, AZombieDestroyedElsewhereLeavesTheList) {
    NodeHandle a = Add({16.0f, kFoot, 0.0f});
    NodeHandle b = Add({0.0f, kFoot, 16.0f});
    // This goes past RemoveZombie, so the controller has to notice the loss itself. Two frames
    // give it a pass over its list after the node is gone.
    scene.Destroy(a);
    scene.Frame(kDt);
    scene.Frame(kDt);
    ASSERT_EQ(walkers->GetZombies().size(), 1u);
    EXPECT_EQ(walkers->GetZombies()[0], b);
}

// ---- The door ----

TEST_F(ZombiesControllerTest, OnlyTheFirstZombieThroughTheDoorIsNoted) {
    auto trigger = [&](const char* tag, glm::vec3 at) {
        NodeHandle n = scene.CreateNode("DoorTrigger");
        n->tag = tag;
        n->SetLocalPosition(at);
        auto* box = n->AddComponent<BoxCollider>(glm::vec3(3.0f, 3.0f, 1.0f));
        box->isTrigger = true;
        return std::pair{n, box};
    };
    // Both zombies walk round from the +z side towards -x; a wrongly tagged trigger comes first.
    auto [decoy, decoyBox] =
        trigger("door", HorizontalDirection(95.0f) * 16.0f + glm::vec3(0, 1.5f, 0));
    auto [door, doorBox] =
        trigger("Door", HorizontalDirection(105.0f) * 16.0f + glm::vec3(0, 1.5f, 0));
    // The lead zombie starts 15 degrees before the door, about 4.2 along the circle or 1.4 s at
    // speed 3. The other follows 8 degrees behind, about 2.2, so the two reach the door one after
    // the other.
    const glm::vec3 lead = HorizontalDirection(90.0f) * 16.0f;
    const glm::vec3 behind = HorizontalDirection(82.0f) * 16.0f;
    NodeHandle first = Add(lead, 3.0f, MakeZombieTemplate());
    NodeHandle second = Add(behind, 3.0f, MakeZombieTemplate());
    scene.Frame(kDt);

    Zombie& a = *first->GetComponent<Zombie>();
    Zombie& b = *second->GetComponent<Zombie>();
    for (int i = 0; i < 240 && !a.closeToDoor; ++i) scene.Frame(kDt);
    ASSERT_TRUE(a.closeToDoor);
    EXPECT_EQ(a.door, door);
    // Noting the first zombie switches the door's trigger off, which is what keeps the second from
    // being noted. The decoy, passed earlier, stays on because its tag differs in case.
    EXPECT_FALSE(doorBox->enabled);
    EXPECT_TRUE(decoyBox->enabled);
    for (int i = 0; i < 240; ++i) scene.Frame(kDt);
    // The second has walked through the door too, unnoted.
    const glm::vec3 p = second->position();
    // The door stands at 105 degrees, so an angle over 110 proves that the second zombie really
    // went through and did not stop short.
    EXPECT_GT(glm::degrees(std::atan2(p.z, p.x)), 110.0f);
    EXPECT_FALSE(b.closeToDoor);
    EXPECT_FALSE(b.door);
}

}  // namespace
}  // namespace hk::zombies
