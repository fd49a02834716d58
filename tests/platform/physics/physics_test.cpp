// What the game relies on from the physics world: contacts, triggers, queries, bodies and the
// timing of registration and removal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace hk {
namespace {

// The length of one fixed physics step. A frame of this length runs exactly one step, so in most
// tests here frames and steps can be counted as the same thing.
constexpr float kStep = 0.02f;

// Keeps every report its node receives.
class Recorder : public Component {
public:
    HK_COMPONENT(Recorder)
    void OnContactBegan(const ContactReport& r) override {
        // The report is stored before the callback runs, so a callback that looks at the list
        // already finds the current report in it.
        contacts.push_back(r);
        if (onContact) onContact(r);
    }
    void OnTriggerEntered(const TriggerReport& r) override {
        triggers.push_back(r);
        if (onTrigger) onTrigger(r);
    }
    std::vector<ContactReport> contacts;
    std::vector<TriggerReport> triggers;
    std::function<void(const ContactReport&)> onContact;
    std::function<void(const TriggerReport&)> onTrigger;
};

// The world belongs to the scene, and `world` is initialised from it, so `scene` has to stay
// declared first. Tests that loop over cases share this one scene and therefore destroy their
// nodes and run a frame before the next case.
class PhysicsTest : public ::testing::Test {
protected:
    Scene scene;
    PhysicsWorld& world = scene.Get<PhysicsWorld>();

    // The position is in world space, below a parent too, because it is set after the node has its
    // parent. A leg put at (0, 0, 10) under a spider at (0, 0, 10) therefore stands at z = 10, not
    // 20.
    NodeHandle Node(const std::string& name, glm::vec3 pos, NodeHandle parent = {}) {
        NodeHandle n = scene.CreateNode(name, parent);
        n->SetPosition(pos);
        return n;
    }
    // Gravity is off unless asked for, so a dynamic body floats where it was put and a test sees
    // only the motion it caused itself.
    RigidBody* Body(NodeHandle n, bool kinematic, bool gravity = false) {
        auto* b = n->AddComponent<RigidBody>();
        b->isKinematic = kinematic;
        b->useGravity = gravity;
        return b;
    }
    void Frames(int count, float dt = kStep) {
        for (int i = 0; i < count; ++i) scene.Frame(dt);
    }
    // Casts without a limit on distance and counts triggers unless told otherwise. `dir` need not
    // have length one.
    bool RayHits(glm::vec3 origin, glm::vec3 dir, RaycastHit* hit = nullptr,
                 uint32_t mask = kAllLayers, bool triggers = true) {
        return world.Raycast(origin, dir, kUnlimited, mask, triggers, hit);
    }
};

// ---- Contacts ----

struct ArrowCase {
    const char* name;
    bool capsule;   // else a small sphere
    // The physics step stays at its fixed length whatever this is, so the cases differ in how
    // frames and steps fall together.
    float frameDt;  // real seconds per frame
};

// Listings and failures name the case instead of dumping its bytes.
void PrintTo(const ArrowCase& c, std::ostream* os) {
    *os << c.name;
}

class ArrowTest : public PhysicsTest, public ::testing::WithParamInterface<ArrowCase> {};

// At 200 units a second the arrow covers 4 units in a step of 0.02 s, while the spider is 1 unit
// across. Testing for overlap at the ends of steps alone could miss it, so the hit depends on the
// path between them being checked. It arrives after about 0.1 s of the second that is run.
TEST_P(ArrowTest, FastArrowHitsSphereOnceWithPointOnIt) {
    const ArrowCase c = GetParam();
    NodeHandle target = Node("Spider", glm::vec3(0, 0, 20));
    Body(target, true);
    target->AddComponent<SphereCollider>(0.5f);
    auto* targetLog = target->AddComponent<Recorder>();

    NodeHandle arrow = Node("Arrow", glm::vec3(0, 0, 0));
    RigidBody* rb = Body(arrow, false);
    rb->mass = 0.1f;
    if (c.capsule) {
        // Axis 2 is z, the direction of flight, so the long thin capsule flies point first.
        arrow->AddComponent<CapsuleCollider>(0.03f, 0.8f, 2);
    } else {
        arrow->AddComponent<SphereCollider>(0.05f);
    }
    auto* arrowLog = arrow->AddComponent<Recorder>();
    rb->SetVelocity(glm::vec3(0, 0, 200));

    Frames(static_cast<int>(1.0f / c.frameDt), c.frameDt);

    // Both sides get one report, and each names the other node. The size is asserted first since
    // the lines below read element 0.
    ASSERT_EQ(arrowLog->contacts.size(), 1u);
    ASSERT_EQ(targetLog->contacts.size(), 1u);
    EXPECT_EQ(arrowLog->contacts[0].other, target);
    EXPECT_EQ(targetLog->contacts[0].other, arrow);
    // The spider's report has the point on its own surface, on the side the arrow came from.
    ASSERT_FALSE(targetLog->contacts[0].points.empty());
    const ContactPoint& p = targetLog->contacts[0].points[0];
    EXPECT_NEAR(glm::length(p.point - glm::vec3(0, 0, 20)), 0.5f, 0.01f);
    EXPECT_LT(p.point.z, 20.0f);
    EXPECT_GT(p.normal.z, 0.9f);  // pushes the spider away from the arrow
    ASSERT_FALSE(arrowLog->contacts[0].points.empty());
    // The arrow's own report has the point on the arrow instead, which has sunk a little into the
    // spider and so lies less than the radius from its centre.
    EXPECT_LT(glm::length(arrowLog->contacts[0].points[0].point - glm::vec3(0, 0, 20)), 0.5f);
    EXPECT_LT(arrow->position().z, 20.0f);
}

// The last argument makes the case's name part of the test's name, and googletest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Arrows, ArrowTest,
                         ::testing::Values(ArrowCase{"Sphere60fps", false, 1.0f / 60.0f},
                                           ArrowCase{"Capsule60fps", true, 1.0f / 60.0f},
                                           ArrowCase{"Capsule30fps", true, 1.0f / 30.0f}),
                         [](const auto& p) { return p.param.name; });

// The ball starts with its underside 1.5 above the ground and lands after about 0.55 s of the 3 s
// that are run. Without bounce the touch then lasts, and a lasting touch must not be reported
// again; with bounce the ball leaves the ground and each landing is a new contact.
TEST_F(PhysicsTest, RestingContactReportsOnceAndBouncingReportsEachTouch) {
    struct Case {
        float bounciness;
        bool once;
    };
    for (const Case c : {Case{0.0f, true}, Case{0.9f, false}}) {
        NodeHandle ground = Node("Ground", glm::vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>(glm::vec3(20, 1, 20))->bounciness = c.bounciness;
        NodeHandle ball = Node("Ball", glm::vec3(0, 2, 0));
        Body(ball, false, true);
        ball->AddComponent<SphereCollider>(0.5f)->bounciness = c.bounciness;
        auto* log = ball->AddComponent<Recorder>();
        Frames(150);
        if (c.once) {
            EXPECT_EQ(log->contacts.size(), 1u);
            EXPECT_NEAR(ball->position().y, 0.5f, 0.05f);  // resting on the ground
        } else {
            EXPECT_GE(log->contacts.size(), 2u);
        }
        for (const ContactReport& r : log->contacts) EXPECT_EQ(r.other, ground);
        // Both nodes go, and a frame passes, before the next case builds its own ground in the
        // same place.
        scene.Destroy(ground);
        scene.Destroy(ball);
        Frames(1);
    }
}

// Spheres and capsules on scenery made of convex pieces rest on them and touch them, in the middle
// of a piece, on the seam between two and near one, and stay on them while moved along by hand
// (as walkers are) over seam after seam.
TEST_F(PhysicsTest, RoundBodiesStandOnConvexPiecesAcrossTheirSeams) {
    // A row of slabs 1 long, half a unit thick, their tops at height 0, the row turned about the
    // vertical so that no piece lies along the axes.
    const glm::quat turn = AngleAxis(30.0f, kWorldUp);
    // The direction of the row in the world after the turn. Walkers are placed and moved along it,
    // and their progress is measured by the dot product with it.
    const glm::vec3 row = turn * glm::vec3(1, 0, 0);
    NodeHandle floor = Node("Floor", glm::vec3(0));
    floor->SetLocalRotation(turn);
    // Piece i covers i - 6 to i - 5 along the row, so the twelve reach from -6 to 6 and the seams
    // lie at whole numbers. Hence -4.5 below is the middle of a piece and -4.0 is a seam.
    for (int i = 0; i < 12; ++i) {
        std::vector<glm::vec3> corners;
        for (const float y : {-0.5f, 0.0f}) {
            const float x0 = static_cast<float>(i) - 6.0f, x1 = x0 + 1.0f;
            corners.insert(corners.end(), {{x0, y, -1}, {x1, y, -1}, {x1, y, 1}, {x0, y, 1}});
        }
        // A convex piece needs just its eight corners; the list of triangles stays empty.
        floor->AddComponent<MeshCollider>(std::move(corners), std::vector<uint32_t>{}, true);
    }
    struct Case {
        const char* walker;
        bool capsule;
        float along;  // where it is put down on the row
    };
    const Case cases[] = {
        {"capsule mid-piece", true, -4.5f},   {"capsule on a seam", true, -4.0f},
        {"capsule near a seam", true, -3.9f}, {"sphere mid-piece", false, -4.5f},
        {"sphere on a seam", false, -4.0f},   {"sphere near a seam", false, -3.97f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.walker);
        // Dropped from 0.3 above the floor. Both shapes are shifted up so that their lowest point
        // is the node's origin (0.9 for a capsule 1.8 high, 0.3 for a sphere of radius 0.3), so a
        // height of 0 means standing for either.
        NodeHandle walker = Node("Walker", row * c.along + glm::vec3(0, 0.3f, 0));
        // With its rotation frozen the capsule cannot topple while it is pushed along.
        Body(walker, false, true)->freezeRotation = true;
        if (c.capsule) {
            walker->AddComponent<CapsuleCollider>(0.45f, 1.8f, 1, glm::vec3(0, 0.9f, 0));
        } else {
            walker->AddComponent<SphereCollider>(0.3f, glm::vec3(0, 0.3f, 0));
        }
        auto* log = walker->AddComponent<Recorder>();
        Frames(40);
        EXPECT_NEAR(walker->position().y, 0.0f, 0.05f) << "standing on the pieces";
        ASSERT_FALSE(log->contacts.empty());
        EXPECT_EQ(log->contacts.front().other, floor);
        float lowest = walker->position().y;
        // 140 moves of 0.06 make 8.4 units, across eight seams. The walker that starts furthest
        // along, at -3.9, ends at 4.5, still on the row.
        for (int i = 0; i < 140; ++i) {
            walker->SetPosition(walker->position() + row * 0.06f);
            Frames(1);
            // The lowest height is kept over the whole way, because a walker that sank at a seam
            // and came up again would look right at the end.
            lowest = std::min(lowest, walker->position().y);
        }
        EXPECT_GT(lowest, -0.05f) << "never sinking in on the way";
        EXPECT_NEAR(glm::dot(walker->position(), row), c.along + 8.4f, 0.1f) << "moved along";
        scene.Destroy(walker);
        Frames(1);
    }
}

// Scenery that nobody touches is passed over by the step; whatever is done to it, or to a node
// above it, still reaches the simulation at the next step.
TEST_F(PhysicsTest, SceneryChangedBetweenFramesIsWhereTheNextStepFindsIt) {
    struct World {
        NodeHandle stand, ground, ball;
    };
    struct Case {
        const char* change;
        void (*apply)(World&);
        // The ball's radius is 0.5, so this is the height of the ground's top plus 0.5. A value of
        // -10 means that nothing carries the ball any more.
        float ballHeight;  // where the ball rests a second later (below -5: fallen through)
    };
    using B = BoxCollider;
    const Case cases[] = {
        {"nothing", [](World&) {}, 0.5f},
        {"its parent lowered",
         [](World& w) {
             // The stand goes down by 1 and takes the ground along: its top is now at -1, so the
             // ball rests at -0.5.
             w.stand->SetLocalPosition({0, -3, 0});
         },
         -0.5f},
        {"it raised a little",
         [](World& w) {
             // The ground's middle is then at -2 + 1.7 = -0.3 and its top at 0.2. The ball, which
             // rested at 0.5, has to be lifted to 0.7.
             w.ground->SetLocalPosition({0, 1.7f, 0});
         },
         0.7f},
        {"its parent squashed",
         [](World& w) {
             // The parent's scale halves the ground's offset as well as its thickness: the middle
             // is at -2 + 0.75 = -1.25, the top 0.25 above that at -1.
             w.stand->SetLocalScale({1, 0.5f, 1});
         },
         -0.5f},
        {"it squashed",
         [](World& w) {
             // Scaled itself, the ground keeps its middle at -0.5 and is half as thick, which puts
             // its top at -0.25.
             w.ground->SetLocalScale({1, 0.5f, 1});
         },
         0.25f},
        {"shrunk",
         [](World& w) {
             // This changes a field of the shape and not the node's pose, so it has to be noticed
             // separately. The top is at -0.5 + 0.2 = -0.3.
             w.ground->GetComponent<B>()->size = {20, 0.4f, 20};
         },
         0.2f},
        {"recentred",
         [](World& w) {
             // The box moves within its node: its middle is at -1.5 and its top at -1.
             w.ground->GetComponent<B>()->center = {0, -1, 0};
         },
         -0.5f},
        {"switched off", [](World& w) { w.ground->GetComponent<B>()->enabled = false; }, -10.0f},
        {"its parent made inactive", [](World& w) { w.stand->SetActive(false); }, -10.0f},
        {"made a trigger", [](World& w) { w.ground->GetComponent<B>()->isTrigger = true; }, -10.0f},
    };
    // The change reaches the world at the step, or first at a query made before it: the first
    // query of the frame's phase, or one after that.
    enum class Seen { AtTheStep, ByTheFirstQuery, ByALaterQuery };
    // Every change is tried with all three timings, in a newly built set of nodes each time.
    for (const Seen seen : {Seen::AtTheStep, Seen::ByTheFirstQuery, Seen::ByALaterQuery})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.change);
            SCOPED_TRACE(static_cast<int>(seen));
            // The ground's top at height 0, its middle 1.5 above the stand it sits on.
            World w;
            w.stand = Node("Stand", glm::vec3(0, -2, 0));
            w.ground = Node("Ground", glm::vec3(0, -0.5f, 0), w.stand);
            w.ground->AddComponent<BoxCollider>(glm::vec3(20, 1, 20));
            w.ball = Node("Ball", glm::vec3(0, 0.6f, 0));
            Body(w.ball, false, true)->freezeRotation = true;
            w.ball->AddComponent<SphereCollider>(0.5f);
            Frames(60);  // at rest on the ground, which has not changed for many steps
            ASSERT_NEAR(w.ball->position().y, 0.5f, 0.05f);
            const glm::vec3 away(50, 50, 50);
            // A ray far from everything: its answer does not matter. It uses up the role of the
            // phase's first query, so the change after it has to be picked up by the second one.
            if (seen == Seen::ByALaterQuery) RayHits(away, glm::vec3(1, 0, 0));
            c.apply(w);
            if (seen != Seen::AtTheStep) RayHits(away, glm::vec3(1, 0, 0));
            Frames(60);
            // In 1.2 s of free fall the ball drops about 7 units, so -2 tells a falling ball
            // clearly from the lowest resting height in the table, -0.5.
            if (c.ballHeight < -5.0f) {
                EXPECT_LT(w.ball->position().y, -2.0f);
            } else {
                EXPECT_NEAR(w.ball->position().y, c.ballHeight, 0.05f);
            }
            // The ground is a child of the stand and goes with it.
            scene.Destroy(w.stand);
            scene.Destroy(w.ball);
            Frames(1);
        }
}

// The two shapes overlap from the start, the mover's centre being the wall's. Neither of them can
// be pushed, so the overlap must stay without a report on both sides.
TEST_F(PhysicsTest, KinematicAgainstStaticReportsNothing) {
    NodeHandle wall = Node("Wall", glm::vec3(0, 0, 0));
    wall->AddComponent<BoxCollider>(glm::vec3(2, 2, 2));
    auto* wallLog = wall->AddComponent<Recorder>();
    NodeHandle mover = Node("Mover", glm::vec3(0, 0, 0));
    Body(mover, true);
    mover->AddComponent<SphereCollider>(1.0f);
    auto* moverLog = mover->AddComponent<Recorder>();
    Frames(10);
    EXPECT_TRUE(wallLog->contacts.empty());
    EXPECT_TRUE(moverLog->contacts.empty());
}

// A row of kinematic bodies, each overlapping its neighbours, never pair among themselves, but
// each still meets every other kind of body, whichever side moves, and queries find them all.
// A crowd with more contacts than Bullet's pools hold (their overflow comes from the heap) still
// stands on the ground, every body of it.
TEST_F(PhysicsTest, MoreContactsThanThePoolsHoldAllHold) {
    NodeHandle ground = Node("Ground", glm::vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>(glm::vec3(200, 1, 200));
    std::vector<NodeHandle> crowd;
    // Rows of 70 balls, 2 apart and 1 wide, so no ball touches another and each needs its own
    // contact with the ground. They cover about -70 to 72, inside the ground's 200 by 200, and
    // start 0.1 above their resting height.
    for (int i = 0; i < 5000; ++i) {
        const glm::vec3 at(static_cast<float>(i % 70) * 2.0f - 70.0f, 0.6f,
                           static_cast<float>(i / 70) * 2.0f - 70.0f);
        NodeHandle ball = Node("Ball", at);
        Body(ball, false, true);
        ball->AddComponent<SphereCollider>(0.5f);
        crowd.push_back(ball);
    }
    Frames(30);
    int standing = 0;
    // Adds one for each ball within 0.05 of its resting height, so a single lost contact makes the
    // total fall short of 5000.
    for (const NodeHandle& ball : crowd) standing += std::abs(ball->position().y - 0.5f) < 0.05f;
    EXPECT_EQ(standing, 5000);
}

// The walkers stand 0.6 apart with a radius of 0.5: direct neighbours overlap by 0.4, those two
// places apart do not touch. The test sends this row against falling balls, a trigger, sleeping
// crates, queries and late arrivals, and at last takes one walker out of the crowd. The stages
// build on each other, so their order matters.
TEST_F(PhysicsTest, AKinematicCrowdMeetsEverythingButItself) {
    constexpr int kCrowd = 30;
    auto along = [](int i, float y, float z) {
        return glm::vec3(0.6f * static_cast<float>(i), y, z);
    };
    std::vector<NodeHandle> crowd;
    std::vector<Recorder*> logs;
    std::vector<Recorder*> ballLogs;
    for (int i = 0; i < kCrowd; ++i) {
        NodeHandle n = Node("Walker", along(i, 0, 0));
        Body(n, true);
        n->AddComponent<SphereCollider>(0.5f);
        logs.push_back(n->AddComponent<Recorder>());
        crowd.push_back(n);
        // A ball falls onto each walker.
        NodeHandle ball = Node("Ball", along(i, 3, 0));
        // No gravity, just a speed of 8 downwards. The gap of 2.3 between ball and walker closes
        // in about 0.3 s, half of the 30 frames run below.
        Body(ball, false)->SetVelocity(glm::vec3(0, -8, 0));
        ball->AddComponent<SphereCollider>(0.2f);
        ballLogs.push_back(ball->AddComponent<Recorder>());
    }
    Frames(30);
    for (int i = 0; i < kCrowd; ++i) {
        ASSERT_FALSE(ballLogs[static_cast<size_t>(i)]->contacts.empty()) << "ball " << i;
        EXPECT_EQ(ballLogs[static_cast<size_t>(i)]->contacts[0].other,
                  crowd[static_cast<size_t>(i)]);
        EXPECT_FALSE(logs[static_cast<size_t>(i)]->contacts.empty()) << "walker " << i;
    }
    for (Recorder* log : logs) {
        // The neighbours have overlapped all the time, so a pair within the crowd would show up
        // here under the name Walker.
        for (const ContactReport& r : log->contacts) EXPECT_EQ(r.other->name, "Ball");
    }

    // The crowd walks through a trigger and onto crates that sleep there.
    NodeHandle zone = Node("Zone", glm::vec3(9, 0, 20));
    zone->AddComponent<BoxCollider>(glm::vec3(40, 3, 3))->isTrigger = true;
    std::vector<Recorder*> crateLogs;
    for (int i = 0; i < kCrowd; ++i) {
        NodeHandle crate = Node("Crate", along(i, 0, 40));
        Body(crate, false);
        // The crates are 0.4 wide at a spacing of 0.6, which leaves gaps of 0.2. A crate's first
        // contact is thus expected from a walker and not from the crate beside it.
        crate->AddComponent<BoxCollider>(glm::vec3(0.4f));
        crateLogs.push_back(crate->AddComponent<Recorder>());
    }
    Frames(200);  // asleep by now
    // Moves the whole row by 0.25 a frame. A walker spends several frames inside the zone, which
    // is 3 deep, and must still log one entry; the crates are sleeping when the walkers reach them
    // and must react all the same.
    for (float z = 0.0f; z <= 40.0f; z += 0.25f) {
        for (int i = 0; i < kCrowd; ++i) crowd[static_cast<size_t>(i)]->SetPosition(along(i, 0, z));
        Frames(1);
    }
    for (Recorder* log : logs) EXPECT_EQ(log->triggers.size(), 1u);
    for (int i = 0; i < kCrowd; ++i) {
        ASSERT_FALSE(crateLogs[static_cast<size_t>(i)]->contacts.empty()) << "crate " << i;
        EXPECT_EQ(crateLogs[static_cast<size_t>(i)]->contacts[0].other->name, "Walker");
    }

    // Queries see every one of them.
    EXPECT_EQ(world.OverlapSphere(along(kCrowd / 2, 0, 40), 0.6f).size(), 3u);
    RaycastHit hit;
    ASSERT_TRUE(RayHits(glm::vec3(-5, 0, 40), glm::vec3(1, 0, 0), &hit));
    EXPECT_EQ(hit.node, crowd[0]);

    // Bodies that come into being already overlapping: a ball inside a standing walker, and a
    // new walker on a crate that sleeps.
    NodeHandle ball = Node("Ball", along(5, 0, 40));
    Body(ball, false);
    ball->AddComponent<SphereCollider>(0.2f);
    auto* insideLog = ball->AddComponent<Recorder>();
    NodeHandle sleeper = Node("Crate", glm::vec3(-30, 0, -30));
    Body(sleeper, false);
    sleeper->AddComponent<BoxCollider>(glm::vec3(0.4f));
    auto* sleeperLog = sleeper->AddComponent<Recorder>();
    // Long enough for the crate, which nothing touches, to fall asleep before the late walker is
    // put onto it.
    Frames(200);
    NodeHandle late = Node("Walker", glm::vec3(-30, 0, -30));
    Body(late, true);
    late->AddComponent<SphereCollider>(0.5f);
    Frames(2);
    // Looks through all reports because the ball is in reach of the neighbouring walkers too, and
    // which contact is listed first is not laid down.
    EXPECT_TRUE(std::any_of(insideLog->contacts.begin(), insideLog->contacts.end(),
                            [&](const ContactReport& r) { return r.other == crowd[5]; }));
    ASSERT_FALSE(sleeperLog->contacts.empty());
    EXPECT_EQ(sleeperLog->contacts[0].other, late);

    // One turned dynamic leaves the crowd and falls onto the ground.
    NodeHandle ground = Node("Ground", glm::vec3(0, -10, 40));
    ground->AddComponent<BoxCollider>(glm::vec3(80, 1, 80));
    crowd[0]->GetComponent<RigidBody>()->isKinematic = false;
    crowd[0]->GetComponent<RigidBody>()->useGravity = true;
    Frames(150);
    ASSERT_FALSE(logs[0]->contacts.empty());
    // The newest report is taken, because older ones come from the balls, and as a dynamic body
    // the walker may also touch its former neighbours on the way out.
    EXPECT_EQ(logs[0]->contacts.back().other, ground);
}

// ---- Triggers ----

TEST_F(PhysicsTest, TriggerEntryIsReportedOnceWithTheTriggerNode) {
    // The trigger covers z from 4 to 6. At speed 2 the zombie covers 10 units in the 5 s run, so
    // it enters, stays in for many steps and leaves, and one report must be all that comes of it.
    NodeHandle door = Node("Door", glm::vec3(0, 0, 5));
    door->tag = "Door";
    auto* doorShape = door->AddComponent<BoxCollider>(glm::vec3(4, 4, 2));
    doorShape->isTrigger = true;
    NodeHandle zombie = Node("Zombie", glm::vec3(0, 0, 0));
    RigidBody* rb = Body(zombie, false);
    zombie->AddComponent<CapsuleCollider>(0.4f, 1.8f);
    auto* log = zombie->AddComponent<Recorder>();
    rb->SetVelocity(glm::vec3(0, 0, 2));
    Frames(250);  // walks in, through and out
    ASSERT_EQ(log->triggers.size(), 1u);
    EXPECT_EQ(log->triggers[0].triggerNode, door);
    EXPECT_EQ(log->triggers[0].triggerNode->tag, "Door");
    // The report names the shape as well as the node, so a node with several triggers could tell
    // them apart.
    EXPECT_EQ(log->triggers[0].trigger.get(), doorShape);
    EXPECT_TRUE(log->contacts.empty());  // a trigger never collides
    EXPECT_GT(zombie->position().z, 7.0f);
}

// The zombies start level with each other, 1.5 to either side, with the same speed, so both reach
// the trigger in the same step. The first one's callback switches it off, and the second entry,
// already found by that step, must then be dropped.
TEST_F(PhysicsTest, TriggerSwitchedOffByTheFirstEntrantIsNotReportedToTheNext) {
    NodeHandle door = Node("Door", glm::vec3(0, 0, 0));
    auto* doorShape = door->AddComponent<BoxCollider>(glm::vec3(6, 2, 2));
    doorShape->isTrigger = true;
    std::vector<Recorder*> logs;
    for (float x : {-1.5f, 1.5f}) {
        NodeHandle z = Node("Zombie", glm::vec3(x, 0, -3));
        Body(z, false)->SetVelocity(glm::vec3(0, 0, 3));
        z->AddComponent<SphereCollider>(0.4f);
        auto* log = z->AddComponent<Recorder>();
        log->onTrigger = [](const TriggerReport& r) { r.trigger->enabled = false; };
        logs.push_back(log);
    }
    Frames(100);
    // The sum is checked and not the single logs, since either zombie may be the one served first.
    EXPECT_EQ(logs[0]->triggers.size() + logs[1]->triggers.size(), 1u);
}

TEST_F(PhysicsTest, KinematicBodyEntersStaticTrigger) {
    NodeHandle zone = Node("Zone", glm::vec3(0, 0, 0));
    zone->AddComponent<SphereCollider>(1.0f)->isTrigger = true;
    NodeHandle mover = Node("Mover", glm::vec3(0, 0, -5));
    Body(mover, true);
    mover->AddComponent<SphereCollider>(0.5f);
    auto* log = mover->AddComponent<Recorder>();
    // Moved by hand from z = -5 to 0 in steps of 0.1. The shapes meet when the centres are 1.5
    // apart, after about 35 frames; the mover stays inside for the rest without a second report.
    for (int i = 0; i < 50; ++i) {
        mover->Translate(glm::vec3(0, 0, 0.1f));
        Frames(1);
    }
    EXPECT_EQ(log->triggers.size(), 1u);
}

// ---- Ray casts ----

TEST_F(PhysicsTest, RayStopsAtTowerInFrontOfSpider) {
    const int tower = LayerIndex("Tower");
    const int spiders = LayerIndex("Spiders");
    NodeHandle wall = Node("TowerWall", glm::vec3(0, 0, 5));
    wall->SetLayer(tower);
    wall->AddComponent<BoxCollider>(glm::vec3(4, 4, 1));
    NodeHandle spider = Node("Spider", glm::vec3(0, 0, 10));
    Body(spider, true);
    NodeHandle leg = Node("Leg", glm::vec3(0, 0, 10), spider);
    leg->SetLayer(spiders);
    auto* legShape = leg->AddComponent<SphereCollider>(1.0f);
    NodeHandle other = Node("Other", glm::vec3(0, 0, 2));  // a Default-layer shape in the way
    other->AddComponent<SphereCollider>(0.5f);
    Frames(1);

    const glm::vec3 origin(0, 0, -10);
    const glm::vec3 dir(0, 0, 1);
    struct Case {
        uint32_t mask;
        NodeHandle expected;
    };
    // With both layers in the mask the ray ends at the wall, and the nearer shape on the default
    // layer is passed over. With the spiders' layer alone the wall does not block. With all layers
    // the nearest shape wins.
    for (const Case& c : {Case{LayerMask({"Spiders", "Tower"}), wall},
                          Case{LayerMask({"Spiders"}), spider}, Case{kAllLayers, other}}) {
        RaycastHit hit;
        ASSERT_TRUE(world.Raycast(origin, dir, 150.0f, c.mask, true, &hit));
        // A shape without a body above it reports its own node here, which is why the wall and the
        // other shape can be expected directly.
        EXPECT_EQ(hit.bodyNode, c.expected);
    }
    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(origin, dir, 150.0f, LayerMask({"Spiders"}), true, &hit));
    EXPECT_EQ(hit.node, leg);  // the shape's node; the body's node is the spider
    EXPECT_EQ(hit.collider.get(), legShape);
    // From z = -10 to the leg's near side at 10 - 1 = 9 makes 19. The last cast of this test
    // reaches 18 and so stops one unit short.
    EXPECT_NEAR(hit.distance, 19.0f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_FALSE(world.Raycast(origin, dir, 18.0f, LayerMask({"Spiders"}), true, &hit));
}

TEST_F(PhysicsTest, RayCountsOrIgnoresTriggersAsAsked) {
    NodeHandle trigger = Node("Trigger", glm::vec3(0, 0, 3));
    trigger->AddComponent<BoxCollider>(glm::vec3(2, 2, 2))->isTrigger = true;
    NodeHandle solid = Node("Solid", glm::vec3(0, 0, 8));
    solid->AddComponent<BoxCollider>(glm::vec3(2, 2, 2));
    Frames(1);
    // Along the ray the trigger's face comes first, at z = 2, the solid one's at 7. Ignoring
    // triggers must give the shape behind and not a miss.
    for (const bool triggers : {true, false}) {
        RaycastHit hit;
        ASSERT_TRUE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1), &hit, kAllLayers, triggers));
        EXPECT_EQ(hit.node, triggers ? trigger : solid);
    }
}

TEST_F(PhysicsTest, RayStartingInsideAShapeIgnoresIt) {
    // The zombies' ground test starts inside the zombie's own shape.
    NodeHandle ground = Node("Ground", glm::vec3(0, -0.5f, 0));
    ground->AddComponent<BoxCollider>(glm::vec3(10, 1, 10));
    NodeHandle zombie = Node("Zombie", glm::vec3(0, 0, 0));
    Body(zombie, false, true);
    zombie->AddComponent<CapsuleCollider>(0.4f, 1.8f, 1, glm::vec3(0, 0.9f, 0));
    Frames(1);
    RaycastHit hit;
    // The ray starts 0.1 above the feet, inside the capsule, which reaches from 0 to 1.8, and ends
    // 0.1 below the ground's top. If a shape that holds the start counted as a hit, the zombie
    // would find itself and not the ground.
    ASSERT_TRUE(world.Raycast(zombie->position() + glm::vec3(0, 0.1f, 0), glm::vec3(0, -1, 0), 0.2f,
                              kAllLayers, true, &hit));
    EXPECT_EQ(hit.node, ground);
}

TEST_F(PhysicsTest, RayHitsEveryShapeKindAtItsSurface) {
    struct Case {
        const char* name;
        std::function<void(NodeHandle)> add;
        float expectedDistance;  // from x = -10 along +x, to a shape centred at the origin
    };
    // A cube from -1 to 1. The ray meets its x = -1 side in the centre, on the diagonal shared by
    // triangles (0, 3, 7) and (0, 7, 4), so the triangle mesh must not let a ray slip through an
    // edge.
    const std::vector<glm::vec3> cube = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<uint32_t> cubeTris = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                            3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
    // The distance is 10 less how far the shape reaches towards -x. A sphere of 1.5 gives 8.5. A
    // capsule's height includes its round ends, so 4 gives 8. Box sizes are full widths, so 3
    // gives 8.5. The offset box reaches to -2 - 0.5, which gives 7.5.
    const std::vector<Case> cases = {
        {"sphere", [](NodeHandle n) { n->AddComponent<SphereCollider>(1.5f); }, 8.5f},
        {"capsule along x", [](NodeHandle n) { n->AddComponent<CapsuleCollider>(0.5f, 4.0f, 0); },
         8.0f},
        {"box", [](NodeHandle n) { n->AddComponent<BoxCollider>(glm::vec3(3, 1, 1)); }, 8.5f},
        {"convex hull", [&](NodeHandle n) { n->AddComponent<MeshCollider>(cube, cubeTris, true); },
         9.0f},
        {"triangle mesh",
         [&](NodeHandle n) { n->AddComponent<MeshCollider>(cube, cubeTris, false); }, 9.0f},
        {"scaled sphere",
         [](NodeHandle n) {
             // A node's scale multiplies the radius: 1 becomes 2.
             n->SetLocalScale(glm::vec3(2.0f));
             n->AddComponent<SphereCollider>(1.0f);
         },
         8.0f},
        {"offset box",
         [](NodeHandle n) {
             n->AddComponent<BoxCollider>(glm::vec3(1, 1, 1), glm::vec3(-2, 0, 0));
         },
         7.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeHandle n = Node("Shape", glm::vec3(0));
        c.add(n);
        Frames(1);
        RaycastHit hit;
        ASSERT_TRUE(RayHits(glm::vec3(-10, 0, 0), glm::vec3(1, 0, 0), &hit));
        EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-4f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-4f);
        scene.Destroy(n);
        Frames(1);
        // Also guards the next case: a shape left behind would be hit in place of the new one.
        EXPECT_FALSE(RayHits(glm::vec3(-10, 0, 0), glm::vec3(1, 0, 0)));
    }
}

TEST_F(PhysicsTest, BadRayInputIsRefusedQuietly) {
    NodeHandle n = Node("Shape", glm::vec3(0));
    n->AddComponent<SphereCollider>(1.0f);
    Frames(1);
    // A direction of length zero leads nowhere, and a negative reach is no reach: both count as a
    // miss, not as an error.
    EXPECT_FALSE(RayHits(glm::vec3(-5, 0, 0), glm::vec3(0)));
    EXPECT_FALSE(world.Raycast(glm::vec3(-5, 0, 0), glm::vec3(1, 0, 0), -1.0f));
    EXPECT_TRUE(RayHits(glm::vec3(-5, 0, 0), glm::vec3(7, 0, 0)));  // any length of direction
}

// ---- Sphere queries ----

TEST_F(PhysicsTest, SphereQueryIsExactNotBounds) {
    // A box turned 45 degrees: its bounding box reaches the query sphere, the box does not.
    NodeHandle turned = Node("Turned", glm::vec3(0, 0, 0));
    turned->SetLocalRotation(AngleAxis(45.0f, glm::vec3(0, 1, 0)));
    turned->AddComponent<BoxCollider>(glm::vec3(2, 2, 2));
    NodeHandle plain = Node("Plain", glm::vec3(4, 0, 0));
    plain->AddComponent<BoxCollider>(glm::vec3(2, 2, 2));
    Frames(1);
    // The turned box's side is 1 from the centre along the diagonal, and this point is 1.91 along
    // it, so the gap is about 0.9. The bounds reach 1.41 on both axes and do contain the point, so
    // a test against bounds alone would report a hit.
    const glm::vec3 corner(1.35f, 0.0f, 1.35f);  // inside the turned box's bounds only
    EXPECT_TRUE(world.OverlapSphere(corner, 0.1f).empty());
    // The sphere spans x from 1.9 to 3.1: it reaches the plain box, which begins at 3, and stays
    // clear of the turned one, which ends at 1.41.
    const auto hits = world.OverlapSphere(glm::vec3(2.5f, 0, 0), 0.6f);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0]->nodeHandle(), plain);
}

TEST_F(PhysicsTest, SphereQueryFindsEveryKindInRegistrationOrder) {
    std::vector<NodeHandle> nodes;
    // Two of each shape kind. Node 4 has a kinematic body and node 5 is a trigger, so scenery,
    // bodies and triggers come mixed, and the order of the results must not depend on which of
    // these a shape is.
    for (int i = 0; i < 6; ++i) {
        std::string name = "N";
        name += std::to_string(i);
        NodeHandle n =
            Node(name, glm::vec3(static_cast<float>(i % 3), 0, static_cast<float>(i / 3)));
        if (i % 3 == 0) n->AddComponent<SphereCollider>(0.3f);
        if (i % 3 == 1) n->AddComponent<CapsuleCollider>(0.2f, 1.0f);
        if (i % 3 == 2) n->AddComponent<BoxCollider>(glm::vec3(0.5f));
        if (i == 4) Body(n, true);
        if (i == 5) n->GetComponent<Collider>()->isTrigger = true;
        nodes.push_back(n);
    }
    Frames(1);
    const auto all = world.OverlapSphere(glm::vec3(1, 0, 0.5f), 3.0f);
    ASSERT_EQ(all.size(), 6u);
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->nodeHandle(), nodes[i]);
    // Leaving triggers out drops node 5.
    EXPECT_EQ(world.OverlapSphere(glm::vec3(1, 0, 0.5f), 3.0f, kAllLayers, false).size(), 5u);
    nodes[2]->GetComponent<Collider>()->enabled = false;
    Frames(1);
    EXPECT_EQ(world.OverlapSphere(glm::vec3(1, 0, 0.5f), 3.0f).size(), 5u);
}

TEST_F(PhysicsTest, SphereRadiusCanChangeEveryFrame) {
    NodeHandle spider = Node("Spider", glm::vec3(0));
    Body(spider, true);
    spider->AddComponent<CapsuleCollider>(0.2f, 1.0f);
    auto* sphere = spider->AddComponent<SphereCollider>(1.0f);
    Frames(1);
    // The sizes go up and down, so both growing and shrinking are covered. The query sphere has a
    // radius of 1: centred 0.9 beyond the radius it overlaps by 0.1, at 1.1 it misses by 0.1. The
    // capsule on the same body is too small to be reached, so the count is the sphere's alone.
    for (float r : {1.0f, 3.0f, 2.0f, 5.0f}) {
        sphere->radius = r;
        Frames(1);
        EXPECT_EQ(world.OverlapSphere(glm::vec3(r + 0.9f, 0, 0), 1.0f).size(), 1u) << r;
        EXPECT_TRUE(world.OverlapSphere(glm::vec3(r + 1.1f, 0, 0), 1.0f).empty()) << r;
    }
}

// ---- Bodies ----

TEST_F(PhysicsTest, KinematicBodyMovedByItsNodeCarriesItsShapes) {
    NodeHandle n = Node("Mover", glm::vec3(0, 0, 0));
    Body(n, true);
    n->AddComponent<SphereCollider>(0.5f);
    NodeHandle child = Node("Part", glm::vec3(0, 3, 0), n);
    child->AddComponent<BoxCollider>(glm::vec3(1));
    Frames(1);
    n->SetPosition(glm::vec3(10, 0, 0));  // no frame in between: queries see the move
    RaycastHit hit;
    ASSERT_TRUE(RayHits(glm::vec3(10, 0, -5), glm::vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.node, n);
    ASSERT_TRUE(RayHits(glm::vec3(10, 3, -5), glm::vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.node, child);
    EXPECT_EQ(hit.bodyNode, n);
    // The old place must be empty too: the shape is moved, not added a second time.
    EXPECT_FALSE(RayHits(glm::vec3(0, 0, -5), glm::vec3(0, 0, 1)));
    Frames(1);
    EXPECT_EQ(n->GetComponent<RigidBody>()->position(), glm::vec3(10, 0, 0));
    // Turning the body turns its child's shape around it.
    n->SetLocalRotation(AngleAxis(90.0f, glm::vec3(0, 0, 1)));
    Frames(1);
    // The quarter turn about z carries the child's offset from (0, 3, 0) to (-3, 0, 0), so it now
    // stands at x = 7.
    ASSERT_TRUE(RayHits(glm::vec3(7, 0, -5), glm::vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.node, child);
}

TEST_F(PhysicsTest, KinematicBodyReadsItsNodesPoseInFramesWithoutAStep) {
    // A walker moves from its body's position each frame; at 60 or 120 frames a second many
    // frames run no fixed step, and it must still advance every frame.
    for (float dt : {1.0f / 60.0f, 1.0f / 120.0f}) {
        NodeHandle n = Node("Walker", glm::vec3(0));
        RigidBody* rb = Body(n, true);
        n->AddComponent<SphereCollider>(0.5f);
        Frames(1, dt);
        for (int i = 0; i < 30; ++i) {
            // The next position is built on what the body reports. If the body took its node's
            // pose at steps only, moves made in between would be lost: 30 frames at 120 a second
            // hold about 12 steps, and the walker would end near 12 instead of 30.
            n->SetPosition(rb->position() + glm::vec3(0, 0, 1));
            Frames(1, dt);
        }
        EXPECT_NEAR(rb->position().z, 30.0f, 1e-4f) << "dt " << dt;
        scene.Destroy(n);
        Frames(1, dt);
    }
}

TEST_F(PhysicsTest, KinematicBodyPushesDynamicBody) {
    NodeHandle pusher = Node("Pusher", glm::vec3(-2, 0, 0));
    Body(pusher, true);
    pusher->AddComponent<BoxCollider>(glm::vec3(1, 2, 2));
    NodeHandle crate = Node("Crate", glm::vec3(0, 0, 0));
    Body(crate, false);
    crate->AddComponent<BoxCollider>(glm::vec3(1));
    // The pusher goes from -2 to 0.5, which puts its front at 1. The crate is 1 wide and must be
    // ahead of it, so the centres end about 1 apart; the check allows 0.05 of overlap.
    for (int i = 0; i < 50; ++i) {
        pusher->Translate(glm::vec3(0.05f, 0, 0));
        Frames(1);
    }
    EXPECT_GT(crate->position().x, 0.5f);
    EXPECT_GE(crate->position().x - pusher->position().x, 0.95f);
}

TEST_F(PhysicsTest, DynamicBodyFallsAndWritesItsPoseToItsNode) {
    NodeHandle ball = Node("Ball", glm::vec3(0, 10, 0));
    RigidBody* rb = Body(ball, false, true);
    ball->AddComponent<SphereCollider>(0.5f);
    Frames(50);  // one second
    // The tolerance covers the stepping: adding up speed in steps of 0.02 s gives a fall of about
    // 5.0 in a second, where the formula gives 4.905.
    EXPECT_NEAR(ball->position().y, 10.0f - 0.5f * 9.81f, 0.2f);
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.1f);
    EXPECT_EQ(rb->position(), ball->position());
    // The game may place a dynamic body's node: the body goes there, keeping its speed.
    ball->SetPosition(glm::vec3(5, 20, 0));
    Frames(1);
    EXPECT_NEAR(ball->position().x, 5.0f, 1e-4f);
    // The speed of about 10 survives the move, so the one frame after it already takes the ball
    // down by 0.2.
    EXPECT_NEAR(ball->position().y, 20.0f - 0.2f, 0.05f);
}

TEST_F(PhysicsTest, GravitySwitchAndVelocity) {
    NodeHandle n = Node("Bolt", glm::vec3(0));
    RigidBody* rb = Body(n, false, false);
    n->AddComponent<SphereCollider>(0.1f);
    rb->SetVelocity(glm::vec3(20, 0, 0));
    // The body enters the simulation at the next frame; until then the component has to hold the
    // speed itself and hand it over.
    EXPECT_EQ(rb->velocity(), glm::vec3(20, 0, 0));  // reads back before the body exists
    Frames(50);
    EXPECT_NEAR(n->position().x, 20.0f, 1e-3f);
    EXPECT_NEAR(n->position().y, 0.0f, 1e-5f);
}

TEST_F(PhysicsTest, DeadSpiderFallsFreeWithoutShapes) {
    // While alive the node is placed by the game; at death the shapes go and gravity takes it.
    NodeHandle spider = Node("Spider", glm::vec3(0, 0, 0));
    RigidBody* rb = Body(spider, true);
    auto* capsule = spider->AddComponent<CapsuleCollider>(0.5f, 2.0f);
    auto* sphere = spider->AddComponent<SphereCollider>(1.0f);
    Frames(2);
    spider->SetPosition(glm::vec3(0, 1, 0));
    Frames(1);
    // The order is that of a dying spider: the shapes are destroyed first, then the body is
    // switched to dynamic within the same frame. The body must go on without a shape and not
    // vanish with the last one.
    scene.Destroy(capsule->handle());
    scene.Destroy(sphere->handle());
    rb->SetVelocity(glm::vec3(0));
    rb->isKinematic = false;
    rb->useGravity = true;
    // The force points along the line through the body's position, so it lifts the spider without
    // turning it.
    rb->AddForceAtPosition(50.0f * spider->up(), rb->position() + glm::vec3(0, 0.1f, 0));
    Frames(50);
    EXPECT_LT(spider->position().y, 1.0f - 4.0f);
    EXPECT_TRUE(world.OverlapSphere(spider->position(), 3.0f).empty());
}

TEST_F(PhysicsTest, ForceActsOverOneStep) {
    NodeHandle n = Node("Box", glm::vec3(0));
    RigidBody* rb = Body(n, false);
    rb->mass = 2.0f;
    n->AddComponent<BoxCollider>(glm::vec3(1));
    Frames(1);
    rb->AddForce(glm::vec3(100, 0, 0));
    Frames(5);
    // One step of 0.02 s with a force of 100 on a mass of 2 gives a speed of 1. Five frames are
    // run, so a force that kept acting would give 5.
    EXPECT_NEAR(rb->velocity().x, 100.0f / 2.0f * kStep, 1e-3f);
}

TEST_F(PhysicsTest, ExplosionPushesInsideItsRadiusOnly) {
    struct Case {
        glm::vec3 position;
        bool pushed;
    };
    const glm::vec3 centre(0, 0, 0);
    // The radius is 5 and is measured to the shape, not its centre: at 4.4 the sphere's near side
    // is 3.9 away, at 6 it is 5.5 away and outside.
    for (const Case c : {Case{glm::vec3(3, 0, 0), true}, Case{glm::vec3(0, 0, -4.4f), true},
                         Case{glm::vec3(6, 0, 0), false}, Case{glm::vec3(0, 7, 0), false}}) {
        NodeHandle n = Node("Zombie", c.position);
        RigidBody* rb = Body(n, false);
        n->AddComponent<SphereCollider>(0.5f);
        Frames(1);
        rb->AddExplosionForce(400.0f, centre, 5.0f, 0.1f);
        Frames(1);
        const glm::vec3 v = rb->velocity();
        if (c.pushed) {
            EXPECT_GT(glm::dot(v, c.position - centre), 0.0f) << c.position.x << c.position.z;
            EXPECT_GT(v.y, 0.0f);  // the lowered centre lifts it
        } else {
            // Compared exactly: out of range means that no push was applied, not a very small one.
            // Gravity is off and adds nothing.
            EXPECT_EQ(v, glm::vec3(0.0f));
        }
        scene.Destroy(n);
        Frames(1);
    }
}

TEST_F(PhysicsTest, ExplosionFallsOffWithDistance) {
    std::vector<float> speeds;
    for (float x : {1.0f, 2.0f, 4.0f}) {
        NodeHandle n = Node("Zombie", glm::vec3(x, 0, 0));
        RigidBody* rb = Body(n, false);
        n->AddComponent<SphereCollider>(0.5f);
        Frames(1);
        rb->AddExplosionForce(400.0f, glm::vec3(0), 5.0f);
        Frames(1);
        speeds.push_back(glm::length(rb->velocity()));
        scene.Destroy(n);
        Frames(1);
    }
    // Measured to the nearest point of the shape (0.5 in front of the centre).
    EXPECT_NEAR(speeds[0], 400.0f * (1 - 0.5f / 5) * kStep, 0.05f);
    EXPECT_GT(speeds[0], speeds[1]);
    EXPECT_GT(speeds[1], speeds[2]);
}

// ---- Registration, removal, activity ----

TEST_F(PhysicsTest, RemovedShapeAnswersUntilTheEndOfTheFrame) {
    struct Case {
        const char* name;
        bool wholeNode;
    };
    // Removing the shape alone and removing the node it sits on must look the same to queries.
    for (const Case c : {Case{"shape", false}, Case{"node", true}}) {
        SCOPED_TRACE(c.name);
        NodeHandle n = Node("Target", glm::vec3(0, 0, 5));
        auto* shape = n->AddComponent<SphereCollider>(1.0f);
        Frames(1);
        if (c.wholeNode) {
            scene.Destroy(n);
        } else {
            scene.Destroy(shape->handle());
        }
        // No frame has run since the removal was asked for, so both kinds of query still find the
        // shape. Code that destroys something and queries in the same frame has to expect this.
        EXPECT_TRUE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
        EXPECT_EQ(world.OverlapSphere(glm::vec3(0, 0, 5), 0.5f).size(), 1u);
        Frames(1);
        EXPECT_FALSE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
        EXPECT_TRUE(world.OverlapSphere(glm::vec3(0, 0, 5), 0.5f).empty());
        // In the first case the node outlives its shape and has to be removed here; in the second
        // its handle is already empty.
        if (n) scene.Destroy(n);
        Frames(1);
    }
}

TEST_F(PhysicsTest, RemovedBodyLeavesItsShapesAsScenery) {
    NodeHandle n = Node("Arrow", glm::vec3(0, 0, 0));
    RigidBody* rb = Body(n, false, true);
    n->AddComponent<SphereCollider>(0.2f);
    Frames(1);
    scene.Destroy(rb->handle());
    Frames(1);
    // Read after the frame that completes the removal, since the body may still fall until then.
    const glm::vec3 before = n->position();
    Frames(20);
    EXPECT_EQ(n->position(), before);  // nothing moves it any more
    RaycastHit hit;
    ASSERT_TRUE(RayHits(before + glm::vec3(0, 0, -3), glm::vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.bodyNode, n);
    // The node is still named as the body's node although no body is left; the empty rigidbody
    // handle is what tells scenery apart.
    EXPECT_FALSE(hit.rigidbody);
}

TEST_F(PhysicsTest, InactiveNodeLeavesTheWorldAndComesBack) {
    NodeHandle parent = Node("Group", glm::vec3(0));
    NodeHandle n = Node("Target", glm::vec3(0, 0, 5), parent);
    Body(n, true);
    n->AddComponent<SphereCollider>(1.0f);
    Frames(1);
    ASSERT_TRUE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
    parent->SetActive(false);
    // Unlike a removal, switching a node off or on counts at the next query, with no frame in
    // between. It also works from a parent, as the target itself is not touched.
    EXPECT_FALSE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
    Frames(2);
    EXPECT_FALSE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
    parent->SetActive(true);
    EXPECT_TRUE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
}

TEST_F(PhysicsTest, ShapeCreatedDuringAFrameJoinsAtTheNextSetUp) {
    NodeHandle n = Node("Late", glm::vec3(0, 0, 5));
    n->AddComponent<SphereCollider>(1.0f);
    // A new shape differs from a reactivated one: it needs one frame before queries can find it.
    EXPECT_FALSE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));  // not set up yet
    Frames(1);
    EXPECT_TRUE(RayHits(glm::vec3(0), glm::vec3(0, 0, 1)));
}

TEST_F(PhysicsTest, ReparentedShapeJoinsItsNewBody) {
    NodeHandle spider = Node("Spider", glm::vec3(0, 0, 0));
    Body(spider, true);
    spider->AddComponent<SphereCollider>(0.5f);
    NodeHandle stuck = Node("Stuck", glm::vec3(0, 2, 0));
    stuck->AddComponent<BoxCollider>(glm::vec3(0.5f));
    Frames(1);
    // Until now the box was scenery of its own. Under the spider it has to become part of that
    // body, which shows when the spider moves by 10 and the box is found at (10, 2), carried
    // along.
    stuck->SetParent(spider, true);
    Frames(1);
    spider->SetPosition(glm::vec3(10, 0, 0));
    Frames(1);
    RaycastHit hit;
    ASSERT_TRUE(RayHits(glm::vec3(10, 2, -5), glm::vec3(0, 0, 1), &hit));
    EXPECT_EQ(hit.node, stuck);
    EXPECT_EQ(hit.bodyNode, spider);
}

// ---- Queries see what was written just before them ----

// Between a frame phase's first query and the next phase, a query brings up to date only what
// moved: each case changes one thing after a first query and casts a ray at once.
TEST(PhysicsQueries, ARayRightAfterAChangeSeesIt) {
    // Built anew for each case, so changes do not add up. The names tell which shape a ray met,
    // and the nodes stand far enough apart that a ray along z meets at most the one it is aimed
    // at.
    struct World {
        Scene scene;
        PhysicsWorld& physics = scene.Get<PhysicsWorld>();
        NodeHandle group, target, loose, elsewhere, crate, part;
        World() {
            group = scene.CreateNode("Group");
            target = scene.CreateNode("Target", group);
            target->SetPosition({0, 0, 5});
            target->AddComponent<RigidBody>()->isKinematic = true;
            target->AddComponent<SphereCollider>(1.0f);
            loose = scene.CreateNode("Loose");  // scenery: no body
            loose->SetPosition({20, 0, 5});
            loose->AddComponent<SphereCollider>(1.0f);
            elsewhere = scene.CreateNode("Elsewhere");
            elsewhere->SetPosition({0, -6, 0});
            crate = scene.CreateNode("Crate");  // dynamic, floating, with a shape on a child
            crate->SetPosition({10, 0, 5});
            crate->AddComponent<RigidBody>()->useGravity = false;
            crate->AddComponent<SphereCollider>(1.0f);
            part = scene.CreateNode("Part", crate);
            part->SetLocalPosition({0, 3, 0});
            part->AddComponent<BoxCollider>(glm::vec3(1.0f));
            // Sets everything up; before it no query would find a shape.
            scene.Frame(kStep);
        }
        std::string RayFrom(glm::vec3 origin, uint32_t mask = kAllLayers) {
            RaycastHit hit;
            // In this overload the hit comes before the reach. The casts go along +z, so a case is
            // told by the x and y of its origin.
            if (!physics.Raycast(origin, glm::vec3(0, 0, 1), &hit, 50.0f, mask)) return "nothing";
            return hit.node->name;
        }
    };
    struct Case {
        const char* change;
        void (*apply)(World&);
        glm::vec3 origin;
        const char* hits;
        uint32_t mask = kAllLayers;
    };
    const uint32_t defaultOnly = LayerMask({"Default"});
    // Origins are chosen where the old state would answer differently. Reparenting keeps the local
    // position, so the loose shape goes from y = 0 to -6. Scaled by 3 it reaches x = 23, before
    // that 21, so a ray at 22.5 tells. The crate's quarter turn brings its part from (10, 3) to
    // (7, 0). The part scaled by 3 reaches 1.5 from its centre instead of 0.5, so 11.2 lies inside
    // only afterwards.
    const Case cases[] = {
        {"a body's node moved into the ray",
         [](World& w) {
             w.target->SetPosition({3, 0, 5});
         },
         {3, 0, 0},
         "Target"},
        {"a body's node moved out of the ray",
         [](World& w) {
             w.target->SetPosition({3, 0, 5});
         },
         {0, 0, 0},
         "nothing"},
        {"scenery moved",
         [](World& w) {
             w.loose->SetPosition({-3, 0, 5});
         },
         {-3, 0, 0},
         "Loose"},
        {"the parent moved",
         [](World& w) {
             w.group->SetPosition({0, 4, 0});
         },
         {0, 4, 0},
         "Target"},
        {"reparented under a node elsewhere",
         [](World& w) { w.loose->SetParent(w.elsewhere, false); },
         {20, -6, 0},
         "Loose"},
        {"switched off", [](World& w) { w.target->SetActive(false); }, {0, 0, 0}, "nothing"},
        {"its parent switched off",
         [](World& w) { w.group->SetActive(false); },
         {0, 0, 0},
         "nothing"},
        {"put on a layer the ray leaves out",
         [](World& w) { w.target->SetLayer(LayerIndex("Spiders")); },
         {0, 0, 0},
         "nothing",
         defaultOnly},
        {"put on the only layer the ray looks for",
         [](World& w) { w.target->SetLayer(LayerIndex("Spiders")); },
         {0, 0, 0},
         "Target",
         LayerMask({"Spiders"})},
        {"scaled up",
         [](World& w) { w.loose->SetLocalScale(glm::vec3(3.0f)); },
         {22.5f, 0, 0},
         "Loose"},
        {"a body turned, carrying a child's shape",
         [](World& w) { w.crate->SetLocalRotation(AngleAxis(90.0f, glm::vec3(0, 0, 1))); },
         {7, 0, 0},
         "Part"},
        {"a shape below a body scaled up",
         [](World& w) { w.part->SetLocalScale(glm::vec3(3.0f)); },
         {11.2f, 3, 0},
         "Part"},
        {"a dynamic body teleported",
         [](World& w) {
             // Far from where the simulation has the crate: a pose written to a dynamic body's
             // node must win before the next step.
             w.crate->SetPosition({10, -8, 5});
         },
         {10, -8, 0},
         "Crate"},
        {"moved twice",
         [](World& w) {
             // The query between the two moves takes up the first one. The second must then be
             // noted afresh and not be taken for something already dealt with.
             w.target->SetPosition({3, 0, 5});
             (void)w.RayFrom({3, 0, 0});
             w.target->SetPosition({-7, 0, 5});
         },
         {-7, 0, 0},
         "Target"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        World w;
        ASSERT_EQ(w.RayFrom({0, 0, 0}), "Target");  // the phase's first query: all brought up
        // The change comes after a first query and before the next phase, when just the things
        // noted as changed are looked at.
        c.apply(w);
        EXPECT_EQ(w.RayFrom(c.origin, c.mask), c.hits);
    }
}

// A frame phase's first query brings up only the layers it looks at; a later query of other layers
// in the same phase still sees every pose and field written before it.
TEST(PhysicsQueries, AQueryOfOtherLayersLaterInThePhaseSeesEverythingToo) {
    struct World {
        Scene scene;
        PhysicsWorld& physics = scene.Get<PhysicsWorld>();
        NodeHandle wall, crawler, cart, rider;
        World() {
            const int spiders = LayerIndex("Spiders");
            wall = scene.CreateNode("Wall");  // scenery on the default layer
            wall->SetPosition({0, 0, 5});
            wall->AddComponent<BoxCollider>(glm::vec3(1.0f));
            crawler = scene.CreateNode("Crawler");  // a kinematic body on the other layer
            crawler->SetLayer(spiders);
            crawler->SetPosition({10, 0, 5});
            crawler->AddComponent<RigidBody>()->isKinematic = true;
            crawler->AddComponent<SphereCollider>(1.0f);
            // The cart is the hard case: its body is on one layer and a shape it carries is on the
            // other, so a query of either layer has to bring the whole body up without leaving the
            // other layer stale.
            cart = scene.CreateNode("Cart");  // one body, a shape on each layer
            cart->SetPosition({20, 0, 5});
            cart->AddComponent<RigidBody>()->isKinematic = true;
            cart->AddComponent<SphereCollider>(1.0f);
            rider = scene.CreateNode("Rider", cart);
            rider->SetLayer(spiders);
            rider->SetLocalPosition({0, 3, 0});
            rider->AddComponent<BoxCollider>(glm::vec3(2.0f));
            scene.Frame(kStep);
        }
        std::string RayFrom(glm::vec3 origin, uint32_t mask) {
            RaycastHit hit;
            if (!physics.Raycast(origin, glm::vec3(0, 0, 1), &hit, 50.0f, mask)) return "nothing";
            return hit.node->name;
        }
    };
    struct Case {
        const char* change;
        void (*apply)(World&);
        // These are cast where nothing stands. Their answers are dropped; what counts is which
        // layers they bring up before the ray under test.
        std::vector<uint32_t> first;  // the phase's first queries, elsewhere
        glm::vec3 origin;             // then this ray
        uint32_t mask;
        const char* hits;
    };
    const uint32_t plain = LayerMask({"Default"});
    const uint32_t crawlers = LayerMask({"Spiders"});
    void (*moveCrawler)(World&) = [](World& w) { w.crawler->SetPosition({-6, 0, 5}); };
    void (*moveCart)(World&) = [](World& w) { w.cart->SetPosition({-20, 0, 5}); };
    // Grown shapes are tested where only the new size reaches: the crawler at 10 with radius 3
    // covers 12.5, the wall with size 6 reaches 3 and so covers 2.5, and the rider's box around y
    // = 3 reaches up to 6 and covers 5.5. A moved cart has its rider 3 above it, hence the rays at
    // (-20, 3).
    const Case cases[] = {
        {"a body on the other layer moved", moveCrawler, {plain}, {-6, 0, 0}, crawlers, "Crawler"},
        {"a shape on the other layer grew",
         [](World& w) { w.crawler->GetComponent<SphereCollider>()->radius = 3.0f; },
         {plain},
         {12.5f, 0, 0},
         crawlers,
         "Crawler"},
        {"a shape on the first layer grew",
         [](World& w) { w.wall->GetComponent<BoxCollider>()->size = glm::vec3(6.0f); },
         {crawlers},
         {2.5f, 0, 0},
         plain,
         "Wall"},
        {"a body moved, its other layer's shape with it",
         moveCart,
         {plain},
         {-20, 3, 0},
         crawlers,
         "Rider"},
        {"a body moved, seen from its child's layer first",
         moveCart,
         {crawlers},
         {-20, 0, 0},
         plain,
         "Cart"},
        {"moved after both layers were looked at",
         [](World& w) {
             (void)w.RayFrom({0, 0, 0}, LayerMask({"Spiders"}));
             // The frame's own first queries and this one have then seen both layers, so this move
             // must be noted for a layer that already counts as up to date.
             w.crawler->SetPosition({-6, 0, 5});
         },
         {plain},
         {-6, 0, 0},
         crawlers,
         "Crawler"},
        {"a shape below a body grew, seen from the shape's layer (the body is rebuilt)",
         [](World& w) { w.rider->GetComponent<BoxCollider>()->size = glm::vec3(6.0f); },
         {crawlers},
         {20, 5.5f, 0},
         crawlers,
         "Rider"},
        {"a body moved, seen from its child's layer, then its own, then its child's again",
         moveCart,
         {crawlers, plain},
         {-20, 3, 0},
         crawlers,
         "Rider"},
        // Layers and owners as noted at the last change of structure, not at the first sync.
        {"a body put on the first layer frames before, then moved",
         [](World& w) {
             // The frames after the layer change let it settle, so the later move depends on the
             // layer as it is now and not as it was when the crawler was created.
             w.crawler->SetLayer(LayerIndex("Default"));
             w.scene.Frame(kStep);
             w.scene.Frame(kStep);
             w.crawler->SetPosition({-6, 0, 5});
         },
         {},
         {-6, 0, 0},
         plain,
         "Crawler"},
        {"a body given a shape on the other layer frames before, then moved",
         [](World& w) {
             NodeHandle pole = w.scene.CreateNode("Pole");
             pole->SetPosition({30, 0, 5});
             pole->AddComponent<RigidBody>()->isKinematic = true;
             pole->AddComponent<SphereCollider>(1.0f);
             w.scene.Frame(kStep);
             // The pole is already in the world when it gets this child. Moving the pole must from
             // then on also concern queries of the flag's layer, where the pole itself has no
             // shape.
             NodeHandle flag = w.scene.CreateNode("Flag", pole);
             flag->SetLayer(LayerIndex("Spiders"));
             flag->SetLocalPosition({0, 3, 0});
             flag->AddComponent<BoxCollider>(glm::vec3(1.0f));
             w.scene.Frame(kStep);
             w.scene.Frame(kStep);
             pole->SetPosition({-30, 0, 5});
         },
         {},
         {-30, 3, 0},
         crawlers,
         "Flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        World w;
        w.scene.Frame(kStep);  // a new phase follows: nothing brought up yet
        c.apply(w);
        // For the cases with an empty list the ray under test is itself the first query of the
        // phase.
        for (uint32_t mask : c.first) (void)w.RayFrom({0, -30, 0}, mask);
        EXPECT_EQ(w.RayFrom(c.origin, c.mask), c.hits);
    }
}

// A kinematic body moved without turning keeps its orientation in the world; turned, it takes
// the new one at once (rays through where a turned box's corner stands and an unturned one's
// does not).
TEST(PhysicsQueries, AKinematicBodyMovedOrTurnedIsWhereItsNodeIs) {
    Scene scene;
    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    NodeHandle crate = scene.CreateNode("Crate");
    crate->AddComponent<RigidBody>()->isKinematic = true;
    crate->AddComponent<BoxCollider>(glm::vec3(2.0f));
    const glm::quat turned = AngleAxis(45.0f, glm::vec3(0, 1, 0));
    crate->SetLocalRotation(turned);
    // Down through x = 1.3 from the box's centre: inside the turned box's corner (reach 1.41),
    // outside the unturned box (reach 1).
    auto cornerHit = [&](glm::vec3 centre) {
        return physics.Raycast(centre + glm::vec3(1.3f, 5.0f, 0.0f), glm::vec3(0, -1, 0), 10.0f);
    };
    // The turn is written once, before the loop; from the second pass on only the position
    // changes, and the corner must still be found where the turned box has it.
    for (int i = 0; i < 5; ++i) {
        const glm::vec3 at(static_cast<float>(i), 0.0f, 0.0f);
        crate->SetPosition(at);
        scene.Frame(kStep);
        EXPECT_TRUE(cornerHit(at)) << "moved " << i;
    }
    crate->SetLocalRotation(glm::quat(1, 0, 0, 0));
    crate->SetPosition({10, 0, 0});
    scene.Frame(kStep);
    EXPECT_FALSE(cornerHit({10, 0, 0}));
    // Moved once more without a turn, this time unturned, so keeping the orientation is checked
    // for both.
    crate->SetPosition({11, 0, 0});
    scene.Frame(kStep);
    EXPECT_FALSE(cornerHit({11, 0, 0}));
    // Turned without being moved: a change of rotation alone must be enough to update the body.
    crate->SetLocalRotation(turned);
    scene.Frame(kStep);
    EXPECT_TRUE(cornerHit({11, 0, 0}));
}

// Kinematic bodies that cannot touch each other sit in a tree of their own, which a query skips
// when none of its layers is in it; a body that joins that tree between changes of structure (a
// dynamic body made kinematic) must still be found by rays and spheres of its layer.
TEST(PhysicsQueries, ABodyMadeKinematicBetweenFramesIsStillFound) {
    Scene scene;
    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    NodeHandle crawler = scene.CreateNode("Crawler");
    crawler->SetLayer(LayerIndex("Spiders"));
    crawler->SetPosition({0, 0, 5});
    auto* body = crawler->AddComponent<RigidBody>();
    body->useGravity = false;
    crawler->AddComponent<SphereCollider>(1.0f);
    // The body lives through two frames as a dynamic one, so its layer has been dealt with before
    // it changes its kind below.
    scene.Frame(kStep);
    scene.Frame(kStep);
    body->isKinematic = true;
    scene.Frame(kStep);
    const uint32_t mask = LayerMask({"Spiders"});
    // Asked in three ways, as a plain yes or no, for the nearest hit and with a sphere, since each
    // of them could skip the tree on its own.
    EXPECT_TRUE(physics.Raycast(glm::vec3(0), glm::vec3(0, 0, 1), 50.0f, mask, false));
    RaycastHit hit;
    EXPECT_TRUE(physics.Raycast(glm::vec3(0), glm::vec3(0, 0, 1), &hit, 50.0f, mask));
    EXPECT_EQ(physics.OverlapSphere({0, 0, 5}, 0.5f, mask).size(), 1u);
}

// A ray that only asks whether it hits (no hit to fill) stops at the first shape it meets; its
// answer is still that of the nearest-hit search, for every kind of shape, body, layer and
// trigger, short rays and long, from inside shapes and out.
TEST(PhysicsQueries, AskingOnlyWhetherARayHitsAnswersAsTheNearestHitDoes) {
    Scene scene;
    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    // Fixed seeds make the scenes and rays the same in every run, so a failure can be repeated
    // from the number in its trace.
    Random random(11);
    const std::vector<glm::vec3> cube = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                         {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    const std::vector<uint32_t> tris = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                        3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
    const int spiders = LayerIndex("Spiders");
    // The remainders pick the traits: shape kind by 5, body by 4 and 8, layer by 3, trigger by 7.
    // As 8 * 3 * 5 = 120, each shape kind occurs with scenery, kinematic and dynamic bodies on
    // both layers.
    for (int i = 0; i < 120; ++i) {
        NodeHandle n = scene.CreateNode("N");
        n->SetPosition({random.Range(-10.0f, 10.0f), random.Range(-10.0f, 10.0f),
                        random.Range(-10.0f, 10.0f)});
        n->SetLocalRotation(AngleAxis(random.Range(-180.0f, 180.0f), glm::vec3(0.3f, 1, 0.2f)));
        if (i % 4 == 0) n->AddComponent<RigidBody>()->isKinematic = i % 8 == 0;
        // The bodies between the kinematic ones are dynamic and must stay where they were put.
        if (i % 4 == 0 && i % 8 != 0) n->GetComponent<RigidBody>()->useGravity = false;
        if (i % 3 == 0) n->SetLayer(spiders);
        Collider* c = nullptr;
        switch (i % 5) {
            case 0:
                c = n->AddComponent<SphereCollider>(random.Range(0.2f, 1.5f));
                break;
            case 1:
                c = n->AddComponent<CapsuleCollider>(0.4f, 2.0f, i % 3);
                break;
            case 2:
                c = n->AddComponent<BoxCollider>(glm::vec3(random.Range(0.3f, 2.0f)));
                break;
            case 3:
                c = n->AddComponent<MeshCollider>(cube, tris, true);
                break;
            default:
                c = n->AddComponent<MeshCollider>(cube, tris, false);
                break;
        }
        c->isTrigger = i % 7 == 0;
    }
    scene.Frame(kStep);
    const uint32_t masks[] = {kAllLayers, LayerMask({"Spiders"}), ~LayerMask({"Spiders"})};
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        SCOPED_TRACE(i);
        // The box of starting points is a little larger than the one the shapes were put in, so
        // some rays start inside shapes and some outside of everything.
        const glm::vec3 from(random.Range(-12.0f, 12.0f), random.Range(-12.0f, 12.0f),
                             random.Range(-12.0f, 12.0f));
        const glm::vec3 dir =
            i % 3 == 0 ? glm::vec3(0, -1, 0)
                       : glm::vec3(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), 1.0f);
        // Every other ray is short, so that hits beyond the reach have to be turned down by both
        // searches. The direction is not of length one; the reach still counts in units of
        // distance.
        const float reach = i % 2 ? random.Range(0.1f, 2.0f) : kUnlimited;
        const uint32_t mask = masks[i % 3];
        const bool triggers = i % 4 != 0;
        RaycastHit hit;
        const bool nearest = physics.Raycast(from, dir, reach, mask, triggers, &hit);
        // The null pointer is what selects the search that may stop at the first shape; the
        // arguments before it are the same as above.
        EXPECT_EQ(physics.Raycast(from, dir, reach, mask, triggers, nullptr), nearest);
        hits += nearest;
    }
    // Without these bounds the comparison could pass on a scene in which all rays hit or all miss.
    EXPECT_GT(hits, 400) << "many rays hit something";
    EXPECT_LT(hits, 3600) << "many miss";
}

TEST(PhysicsQueries, BringingUpOnlyWhatMovedAnswersAsBringingUpEverything) {
    // Random writes, reparentings, switches and layer changes, each followed by a ray answered
    // from what moved, then the same ray after everything was brought up: the two must agree
    // exactly.
    Scene scene;
    PhysicsWorld& physics = scene.Get<PhysicsWorld>();
    Random random(5);
    std::vector<NodeHandle> nodes;
    for (int i = 0; i < 40; ++i) {
        // From the sixth node on about 60 percent get an earlier node as parent. Choosing among
        // earlier ones builds chains of several levels and cannot form a loop.
        NodeHandle parent = i > 4 && random.Value() < 0.6f
                                ? nodes[static_cast<size_t>(random.Range(0, i))]
                                : NodeHandle{};
        NodeHandle n = scene.CreateNode("N", parent);
        n->SetPosition({random.Range(-8.0f, 8.0f), random.Range(-8.0f, 8.0f), 0.0f});
        // Kinematic and floating dynamic bodies alternate at every fifth node, and these may
        // themselves lie below other bodies.
        if (i % 5 == 0) n->AddComponent<RigidBody>()->isKinematic = i % 10 == 0;
        if (i % 5 == 0 && i % 10 != 0) n->GetComponent<RigidBody>()->useGravity = false;
        if (i % 2 == 0) n->AddComponent<SphereCollider>(random.Range(0.3f, 1.2f));
        if (i % 3 == 0) n->AddComponent<BoxCollider>(glm::vec3(random.Range(0.3f, 1.5f)));
        nodes.push_back(n);
    }
    scene.Frame(kStep);
    const int spiders = LayerIndex("Spiders");
    auto any = [&] { return nodes[static_cast<size_t>(random.Range(0, 40))]; };
    for (int round = 0; round < 3000; ++round) {
        NodeHandle written;
        // Several writes before one query, so changes that fall on the same node or on a parent
        // and its child are covered too. Only the last node written is remembered for the aim.
        for (int k = random.Range(1, 4); k > 0; --k) {
            written = any();
            Node& n = *written;
            // Moves get the largest share: three of the sixteen outcomes set the world position
            // and seven the local one, while parent, activity, layer and scale have one each and
            // rotation two.
            switch (random.Range(0, 16)) {
                case 0:
                    n.SetParent(random.Value() < 0.3f ? NodeHandle{} : any(), true);
                    break;
                case 1:
                    n.SetActive(!n.activeSelf());
                    break;
                case 2:
                    n.SetLayer(n.layer() == spiders ? 0 : spiders);
                    break;
                case 3:
                case 4:
                    n.SetLocalRotation(
                        AngleAxis(random.Range(-180.0f, 180.0f), glm::vec3(0.2f, 0.3f, 1.0f)));
                    break;
                case 5:
                    n.SetLocalScale(glm::vec3(random.Range(0.5f, 1.5f)));
                    break;
                case 6:
                case 7:
                case 8:
                    n.SetPosition({random.Range(-8.0f, 8.0f), random.Range(-8.0f, 8.0f), 0.0f});
                    break;
                default:
                    n.SetLocalPosition(
                        {random.Range(-8.0f, 8.0f), random.Range(-8.0f, 8.0f), 0.0f});
                    break;
            }
        }
        // At a shape on the last node written or below it, where a stale shape would show.
        std::vector<const hk::Node*> shaped;
        // Walks down from the written node with a stack, since a write reaches everything below
        // it. Inactive nodes are left out because their shapes cannot be hit.
        std::vector<const hk::Node*> below{written.get()};
        while (!below.empty()) {
            const hk::Node* n = below.back();
            below.pop_back();
            if (n->GetComponent<Collider>() && n->activeInHierarchy()) shaped.push_back(n);
            for (int c = 0; c < n->childCount(); ++c) below.push_back(n->child(c).get());
        }
        // A written node may have no active shape on or below it; the ray is then aimed at a
        // random node, which also tests that nothing else was disturbed.
        const hk::Node* at =
            shaped.empty()
                ? any().get()
                : shaped[static_cast<size_t>(random.Range(0, static_cast<int>(shaped.size())))];
        // Small random shifts of aim and origin keep the rays from always running straight through
        // a centre, so edges and near misses occur as well.
        const glm::vec3 aim = at->position() + glm::vec3(random.Range(-0.2f, 0.2f), 0.0f, 0.0f);
        const glm::vec3 origin = aim + glm::vec3(random.Range(-0.3f, 0.3f), 0.0f, -20.0f);
        const uint32_t mask = random.Value() < 0.5f ? kAllLayers : LayerMask({"Default"});
        RaycastHit quick;
        const bool quickHit = physics.Raycast(origin, aim - origin, &quick, 60.0f, mask);
        // Brings everything up to date, whether noted as changed or not. It must stand between the
        // two casts: the first has to be answered before it, the second after it.
        physics.SyncTransforms();
        RaycastHit full;
        const bool fullHit = physics.Raycast(origin, aim - origin, &full, 60.0f, mask);
        ASSERT_EQ(quickHit, fullHit) << "round " << round;
        if (!quickHit) continue;
        ASSERT_EQ(quick.collider, full.collider) << "round " << round;
        // Compared without a tolerance: both casts should work on the same poses, so even a tiny
        // difference means that one of them used an older one.
        ASSERT_EQ(quick.distance, full.distance) << "round " << round;
        // Frames are rare, so that many rounds of changes pile up within one phase.
        if (round % 100 == 99) scene.Frame(kStep);  // steps and new phases in between
    }
}

TEST_F(PhysicsTest, StepsFollowScaledTimeWithACap) {
    struct Case {
        float frame;
        float timeScale;
        int steps;  // over ten frames
    };
    // Time left over from a frame is carried on: 0.05 s holds 2.5 steps, and ten such frames give
    // 25. Ten frames of 1/60 s make 0.167 s, which is 8 whole steps. At a time scale of 0.0001 not
    // even one step comes together. Frames of 1/3 s would need more than 16 steps each, but 80 in
    // ten frames means they are held to 8.
    for (const Case c : {Case{0.02f, 1.0f, 10}, Case{1 / 60.0f, 1.0f, 8}, Case{0.05f, 1.0f, 25},
                         Case{0.02f, 0.0001f, 0}, Case{1 / 3.0f, 1.0f, 80}}) {
        scene.clock().timeScale = c.timeScale;
        int steps = 0;
        for (int i = 0; i < 10; ++i) {
            scene.Frame(c.frame);
            // The figure is that of the latest frame, so it is added up after each one.
            steps += world.stats().steps;
        }
        EXPECT_EQ(steps, c.steps) << c.frame;
    }
}

}  // namespace
}  // namespace hk
