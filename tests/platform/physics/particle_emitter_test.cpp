// Particle emitters: emission, life, collisions with the physics world and their reports, and
// effects that remove themselves.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/physics/particle_emitter.h"
#include "platform/physics/physics.h"
#include "test_steps.h"

namespace hk {
namespace {

// Counts particle reports per frame and per emitter.
class HitLog : public Component {
public:
    HK_COMPONENT(HitLog)
    void OnParticleHit(NodeHandle emitter) override {
        // Indexing creates missing entries at zero, so a frame without hits has no entry at all
        // and the size of the outer map is the number of frames with hits.
        ++perFrame[scene().clock().frameCount][emitter.id().index];
        emitters.push_back(emitter);
    }
    std::map<uint64_t, std::map<uint32_t, int>> perFrame;
    std::vector<NodeHandle> emitters;
};

class ParticleTest : public ::testing::Test {
protected:
    Scene scene{3};

    // The fields a test sets after this call still count, since the component is not set up until
    // the next frame. The pointer must not be used once the node is gone; pass `out` to be able to
    // ask about that.
    ParticleEmitter* Emitter(const char* name, glm::vec3 pos, NodeHandle* out = nullptr) {
        NodeHandle n = scene.CreateNode(name);
        n->SetPosition(pos);
        if (out) *out = n;
        return n->AddComponent<ParticleEmitter>();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) scene.Frame(kFrame);
    }
};

// At 600 particles a second an emitter sends out about ten in a frame of a sixtieth of a second,
// so a count of one shows that hits are merged per emitter and frame. The first particles need
// about 0.1 s for the 2 units to the sphere, which leaves some 54 of the 60 frames for hits, well
// above the 40 asked for.
TEST_F(ParticleTest, ReportsComeAtMostOncePerEmitterPerFrame) {
    // A target with its shape on a child: the body's node hears of the hits.
    NodeHandle spider = scene.CreateNode("Spider");
    spider->SetPosition(glm::vec3(0, 0, 3));
    spider->AddComponent<RigidBody>()->isKinematic = true;
    NodeHandle part = scene.CreateNode("Body", spider);
    part->AddComponent<SphereCollider>(1.0f);
    auto* log = spider->AddComponent<HitLog>();

    std::vector<NodeHandle> oils(2);
    for (int i = 0; i < 2; ++i) {
        ParticleEmitter* e = Emitter("BoilingOil", glm::vec3(static_cast<float>(i) * 0.2f, 0, 0),
                                     &oils[static_cast<size_t>(i)]);
        e->rateOverTime = 600.0f;
        e->startSpeed = 20.0f;
        e->spreadAngle = 5.0f;
        e->collide = true;
        e->looping = true;
    }
    Frames(60);
    int framesWithHits = 0;
    for (const auto& [frame, byEmitter] : log->perFrame) {
        // Both emitters must appear in every frame that has an entry, the first one included.
        // Moving one of them far enough back to arrive a frame later would break this.
        EXPECT_EQ(byEmitter.size(), 2u) << frame;
        for (const auto& [emitter, count] : byEmitter) EXPECT_EQ(count, 1) << frame;
        ++framesWithHits;
    }
    EXPECT_GT(framesWithHits, 40);
    for (const NodeHandle& e : log->emitters) EXPECT_TRUE(e == oils[0] || e == oils[1]);
}

// The wall's near face is at z = 1.75, reached after 0.175 s at speed 10, well inside the 0.5 s
// that a case runs. A particle lives 1 s, so none dies of age in that time, and one that ignores
// the wall gets about 5 units far.
TEST_F(ParticleTest, CollisionsFollowTheLayerMaskAndKillOrBounce) {
    NodeHandle wall = scene.CreateNode("Wall");
    wall->SetPosition(glm::vec3(0, 0, 2));
    wall->SetLayer(LayerIndex("Tower"));
    wall->AddComponent<BoxCollider>(glm::vec3(10, 10, 0.5f));
    auto* log = wall->AddComponent<HitLog>();
    struct Case {
        uint32_t mask;
        float lifetimeLoss;
        bool hits;
        bool passes;  // some particle is beyond the wall
    };
    for (const Case c : {Case{LayerMask({"Tower"}), 1.0f, true, false},
                         Case{LayerMask({"Tower"}), 0.0f, true, false},
                         Case{LayerMask({"Spiders"}), 1.0f, false, true}}) {
        // The wall and its log outlive the cases, so reports of the previous spray must go first.
        log->emitters.clear();
        NodeHandle node;
        ParticleEmitter* e = Emitter("Spray", glm::vec3(0), &node);
        e->startSpeed = 10.0f;
        e->spreadAngle = 0.0f;
        e->startLifetime = 1.0f;
        e->rateOverTime = 100.0f;
        e->collide = true;
        e->collisionMask = c.mask;
        e->lifetimeLoss = c.lifetimeLoss;
        e->bounce = 0.5f;
        Frames(30);
        EXPECT_EQ(!log->emitters.empty(), c.hits);
        bool beyond = false;
        bool comingBack = false;
        for (const Particle& p : e->particles()) {
            beyond = beyond || p.position.z > 2.0f;
            comingBack = comingBack || p.velocity.z < 0.0f;
        }
        EXPECT_EQ(beyond, c.passes);
        EXPECT_EQ(comingBack, c.hits && c.lifetimeLoss == 0.0f);  // bounced ones fly back
        // Removal completes in the frame that follows; without it the old spray would still be
        // sending particles at the wall during the next case.
        scene.Destroy(node);
        Frames(1);
    }
}

// Emission ends at 0.2 s and a particle lives 0.3 s, so the last one dies at about 0.5 s. The
// checks at 0.1, 0.4 and 0.7 s fall into the three stages: emitting, only dying out, and gone.
TEST_F(ParticleTest, EffectWithDestroyStopActionRemovesItself) {
    NodeHandle node;
    ParticleEmitter* e = Emitter("BloodSplash", glm::vec3(0), &node);
    e->duration = 0.2f;
    e->startLifetime = 0.3f;
    e->rateOverTime = 100.0f;
    e->stopAction = StopAction::Destroy;
    Frames(6);  // 0.1 s: emitting
    ASSERT_TRUE(node);
    EXPECT_TRUE(e->isEmitting());
    Frames(18);  // 0.4 s: done emitting, the last particles still alive
    // The handle turns false when its node is destroyed, and the assertion then ends the test
    // before the raw pointer `e` is used.
    ASSERT_TRUE(node);
    EXPECT_FALSE(e->isEmitting());
    EXPECT_GT(e->particleCount(), 0);
    Frames(18);  // 0.7 s: every particle has died
    EXPECT_FALSE(node);
}

TEST_F(ParticleTest, LoopingEffectNeverRemovesItself) {
    NodeHandle node;
    ParticleEmitter* e = Emitter("Beam", glm::vec3(0), &node);
    e->duration = 0.1f;
    e->looping = true;
    e->stopAction = StopAction::Destroy;
    Frames(60);
    EXPECT_TRUE(node);
    EXPECT_TRUE(e->isEmitting());
    // Stopping ends the emission but does not take away live particles; clearing them as well
    // makes the effect over at once instead of after their remaining life.
    e->Stop();
    e->Clear();
    Frames(1);
    EXPECT_FALSE(node);  // stopped and empty: over
}

TEST_F(ParticleTest, BurstsRateAndCap) {
    struct Case {
        const char* name;
        float rate;
        std::vector<ParticleBurst> bursts;
        int maxParticles;
        int expected;  // live after 0.8 s (lifetime 10)
    };
    // The 16 frames of 0.05 s make 0.8 s. The rate alone gives 40 * 0.8 = 32. The bursts, listed
    // out of time order, give 10 + 5, as the one at 0.9 s is not reached. The last case would have
    // 20 + 32 = 52 and stops at its cap of 25.
    const std::vector<Case> cases = {
        {"rate", 40.0f, {}, 1000, 32},
        {"bursts", 0.0f, {{0.5f, 5}, {0.0f, 10}, {0.9f, 7}}, 1000, 15},
        {"capped", 40.0f, {{0.0f, 20}}, 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NodeHandle node;
        ParticleEmitter* e = Emitter("Effect", glm::vec3(0), &node);
        e->rateOverTime = c.rate;
        e->bursts = c.bursts;
        e->maxParticles = c.maxParticles;
        e->startLifetime = 10.0f;
        for (int i = 0; i < 16; ++i) scene.Frame(0.05f);  // it emits from its set-up frame on
        EXPECT_EQ(e->particleCount(), c.expected);
        scene.Destroy(node);
        scene.Frame(0.05f);
    }
}

TEST_F(ParticleTest, ParticlesFlyInTheirConeFallAndFade) {
    NodeHandle node;
    ParticleEmitter* e = Emitter("Spray", glm::vec3(0, 10, 0), &node);
    node->SetForward(glm::vec3(1, 0, 0));
    e->rateOverTime = 0.0f;
    e->playOnStart = false;
    e->startSpeed = FloatRange(4.0f, 6.0f);
    e->startSize = FloatRange(0.1f, 0.2f);
    e->spreadAngle = 10.0f;
    e->gravityFactor = 1.0f;
    e->startLifetime = 2.0f;
    e->startColor = glm::vec4(1, 0, 0, 1);
    e->endColor = glm::vec4(0, 0, 1, 0);
    // This frame sets the emitter up and emits nothing, so the 50 particles counted later all come
    // from the one call below and have the same age.
    Frames(1);
    e->Emit(50);
    for (int i = 0; i < 60; ++i) scene.Frame(1.0f / 60.0f);  // one second: half the life
    ASSERT_EQ(e->particleCount(), 50);
    for (const Particle& p : e->particles()) {
        // Gravity changes only the vertical speed, so the angle to the cone's axis is measured
        // with that part left out.
        const glm::vec3 flat(p.velocity.x, 0.0f, p.velocity.z);
        EXPECT_GT(p.velocity.x, 0.0f);
        EXPECT_LE(glm::degrees(std::acos(glm::dot(glm::normalize(flat), glm::vec3(1, 0, 0)))),
                  10.01f);
        EXPECT_LT(p.position.y, 10.0f - 4.0f);  // fell about 4.9 units
        EXPECT_GE(p.size, 0.1f);
        EXPECT_LE(p.size, 0.2f);
        // At 1 s of a 2 s life the colour is halfway between red and blue.
        EXPECT_NEAR(p.color.r, 0.5f, 0.02f);
        EXPECT_NEAR(p.color.b, 0.5f, 0.02f);
    }
}

TEST_F(ParticleTest, SameSeedSameParticles) {
    auto run = [](uint64_t seed) {
        Scene s(seed);
        NodeHandle n = s.CreateNode("Effect");
        auto* e = n->AddComponent<ParticleEmitter>();
        e->rateOverTime = 100.0f;
        e->startSpeed = FloatRange(1.0f, 9.0f);
        e->spreadAngle = 90.0f;
        for (int i = 0; i < 20; ++i) s.Frame(kFrame);
        std::vector<glm::vec3> out;
        for (const Particle& p : e->particles()) out.push_back(p.position);
        return out;
    };
    EXPECT_EQ(run(5), run(5));
    EXPECT_NE(run(5), run(6));
}

TEST_F(ParticleTest, ACosmeticEffectLeavesTheScenesOwnDrawsAlone) {
    // The game's next draw after an effect, with the effect cosmetic or not.
    auto nextDraw = [](bool cosmetic, std::vector<glm::vec3>* where) {
        Scene s(5);
        NodeHandle n = s.CreateNode("Puff");
        auto* e = n->AddComponent<ParticleEmitter>();
        e->rateOverTime = 0.0f;
        e->bursts = {{0.0f, 30}};
        e->startSpeed = FloatRange(1.0f, 9.0f);
        e->spreadAngle = 180.0f;
        e->cosmetic = cosmetic;
        for (int i = 0; i < 3; ++i) s.Frame(kFrame);
        for (const Particle& p : e->particles()) where->push_back(p.position);
        return s.random().Value();
    };
    // The first draw of a fresh scene with the same seed: what the game would get had no effect
    // taken a number before it.
    const float untouched = Scene(5).random().Value();
    std::vector<glm::vec3> cosmetic, plain;
    EXPECT_EQ(nextDraw(true, &cosmetic), untouched);
    EXPECT_NE(nextDraw(false, &plain), untouched);
    EXPECT_EQ(cosmetic.size(), 30u);
    EXPECT_NE(cosmetic, plain) << "its own draws, still seeded";
    std::vector<glm::vec3> again;
    nextDraw(true, &again);
    EXPECT_EQ(again, cosmetic);
}

TEST_F(ParticleTest, InactiveEmitterStandsStill) {
    NodeHandle node;
    ParticleEmitter* e = Emitter("Effect", glm::vec3(0), &node);
    e->rateOverTime = 100.0f;
    Frames(10);
    const int count = e->particleCount();
    ASSERT_GT(count, 0);
    // At this rate ten more frames would add about 16 particles, so an unchanged count shows that
    // the emitter is not being updated.
    node->SetActive(false);
    Frames(10);
    EXPECT_EQ(e->particleCount(), count);
}

}  // namespace
}  // namespace hk
