// Lifetime, frame order and handle rules of the scene.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/scene.h"
#include "platform/ui/animator.h"

namespace hk {
namespace {

// Records every call it receives into a shared log.
class Probe : public Component {
public:
    HK_COMPONENT(Probe)
    explicit Probe(std::vector<std::string>* log, std::string tagName = "p")
        : log_(log), name_(std::move(tagName)) {}
    void Start() override {
        log_->push_back(name_ + ".start");
        if (onStart) onStart();
    }
    void Update() override {
        log_->push_back(name_ + ".update");
        if (onUpdate) onUpdate();
    }
    void OnDestroy() override { log_->push_back(name_ + ".destroy"); }
    void OnQuit() override { log_->push_back(name_ + ".quit"); }
    std::function<void()> onStart, onUpdate;

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(Scene, DestroyedNodeStaysUntilFrameEnd) {
    Scene scene;
    NodeHandle parent = scene.CreateNode("parent");
    NodeHandle a = scene.CreateNode("a", parent);
    NodeHandle b = scene.CreateNode("b", parent);
    scene.Destroy(a);
    EXPECT_TRUE(a);
    EXPECT_EQ(parent->childCount(), 2);
    EXPECT_EQ(parent->child(0), a);
    EXPECT_EQ(scene.nodeCount(), 3);
    scene.Frame(1 / 60.0f);
    EXPECT_FALSE(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(parent->childCount(), 1);
    EXPECT_EQ(scene.nodeCount(), 2);
    EXPECT_EQ(parent->child(0), b);
    scene.Destroy(a);  // twice is harmless
    scene.Frame(1 / 60.0f);
}

// A scene system that notes the phases it is called in.
class PhaseRecorder : public SceneSystem {
public:
    std::vector<std::string>* log = nullptr;
    void BeginFrame() override { log->push_back("input"); }
    void PhysicsPhase(float) override { log->push_back("physics"); }
    void EndOfFrame() override { log->push_back("systems' end of frame"); }
    void OnSuspend() override { log->push_back("suspend"); }
    void OnResume() override { log->push_back("resume"); }
};

// Notes a resumed wait, and whether the node destroyed earlier in the frame is still a child.
Routine NoteAfter(std::vector<std::string>* log, NodeHandle parent, float seconds, bool endOfFrame,
                  std::string what) {
    if (endOfFrame) {
        co_await WaitEndOfFrame{};  // the end of the frame it is started in
        co_await WaitEndOfFrame{};
    } else {
        co_await WaitSeconds{seconds};
    }
    log->push_back(what + (parent->childCount() == 1 ? " (still a child)" : " (gone)"));
}

TEST(Scene, FrameRunsItsPhasesInOrder) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    scene.Get<PhaseRecorder>().log = &log;
    NodeHandle parent = scene.CreateNode("parent");
    NodeHandle n = scene.CreateNode("n", parent);
    Probe* probe = n->AddComponent<Probe>(&log, "p");
    probe->Bind("Strike", [&] { log.push_back("animation event"); });
    AnimatorGraph graph;
    graph.states.emplace_back();
    graph.states[0].name = graph.states[0].clip.name = "Strike";
    graph.states[0].clip.events = {{0.15f, "Strike"}};
    n->AddComponent<Animator>(MakeAnimatorGraph(std::move(graph)));
    probe->onStart = [&] {
        // Started in this order, resumed the other way round: time waits come first.
        probe->StartRoutine(NoteAfter(&log, parent, 0, true, "routine: end of frame"));
        probe->StartRoutine(NoteAfter(&log, parent, 0.05f, false, "routine: time"));
        n->AddComponent<Probe>(&log, "made in set-up");
    };
    int frame = 0;
    probe->onUpdate = [&] {
        if (++frame == 1) n->AddComponent<Probe>(&log, "made per frame");
        if (frame == 2) scene.Destroy(n);
    };

    scene.Frame(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"input", "p.start", "made in set-up.start", "physics",
                                             "p.update", "made in set-up.update",
                                             "systems' end of frame"}));
    log.clear();
    scene.Frame(0.1f);
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "input", "made per frame.start", "physics", "p.update", "made in set-up.update",
                  "made per frame.update", "animation event", "routine: time (still a child)",
                  "routine: end of frame (still a child)", "p.destroy", "made in set-up.destroy",
                  "made per frame.destroy", "systems' end of frame"}));
    EXPECT_EQ(parent->childCount(), 0);
    EXPECT_EQ(n, nullptr);
}

TEST(Scene, RemovedComponentStaysUntilFrameEnd) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    NodeHandle n = scene.CreateNode("n");
    Ref<Probe> probe = n->AddComponent<Probe>(&log, "p");
    scene.Frame(0.01f);
    scene.Destroy(probe.handle());
    EXPECT_EQ(n->GetComponent<Probe>(), probe.get());
    scene.Frame(0.01f);  // still updated in the frame it is removed in
    EXPECT_EQ(log, (std::vector<std::string>{"p.start", "p.update", "p.update", "p.destroy"}));
    EXPECT_EQ(probe, nullptr);
    EXPECT_EQ(n->GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(n);
}

TEST(Scene, HandleToReusedSlotStaysNone) {
    Scene scene;
    NodeHandle a = scene.CreateNode("a");
    scene.Destroy(a);
    scene.Frame(0.01f);
    NodeHandle c = scene.CreateNode("c");  // likely reuses a's slot
    EXPECT_FALSE(a);
    EXPECT_TRUE(c);
    EXPECT_NE(a, c);
}

TEST(Scene, DestroyingParentTakesSubtreeAndComponents) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    NodeHandle p = scene.CreateNode("p");
    NodeHandle c = scene.CreateNode("c", p);
    Ref<Probe> probe = c->AddComponent<Probe>(&log, "c");
    scene.Frame(0.01f);
    scene.Destroy(p);
    scene.Frame(0.01f);
    EXPECT_FALSE(c);
    EXPECT_FALSE(probe);
    EXPECT_EQ(log.back(), "c.destroy");
}

TEST(Scene, DelayedDestructionFollowsTimeScale) {
    struct Case {
        float timeScale;
        int framesAlive;  // frames of 0.1 s real time before the node is gone
    };
    for (Case tc : {Case{1.0f, 4}, Case{0.5f, 8}}) {
        Scene scene;
        scene.clock().timeScale = tc.timeScale;
        NodeHandle n = scene.CreateNode("n");
        scene.Destroy(n, 0.42f);
        int frames = 0;
        while (n && frames < 100) {
            scene.Frame(0.1f);
            ++frames;
        }
        EXPECT_EQ(frames, tc.framesAlive + 1) << "time scale " << tc.timeScale;
    }
}

TEST(Scene, RepeatedDelayedDestructionKeepsTheEarliestOnly) {
    Scene scene;
    scene.clock().timeScale = 0.0001f;  // behind a stopped clock nothing falls due for hours
    NodeHandle n = scene.CreateNode("n");
    for (int frame = 0; frame < 1000; ++frame) {
        scene.Destroy(n, 1.0f);
        scene.Frame(0.02f);
    }
    EXPECT_EQ(scene.delayedDestroyCount(), 1);

    // The first request's time holds (1 s of game time after it); a shorter delay asked later
    // still brings the end forward.
    scene.clock().timeScale = 1.0f;
    NodeHandle m = scene.CreateNode("m");
    scene.Destroy(m, 0.5f);
    scene.Destroy(m, 0.1f);
    for (int frame = 0; frame < 9; ++frame) scene.Frame(0.1f);  // game time 0.902
    EXPECT_FALSE(m);
    EXPECT_TRUE(n);
    scene.Frame(0.2f);
    EXPECT_FALSE(n);
    EXPECT_EQ(scene.delayedDestroyCount(), 0);
}

TEST(Scene, SetUpTiming) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    NodeHandle n = scene.CreateNode("n");
    Probe* first = n->AddComponent<Probe>(&log, "first");
    // Created during set-up: set up in the same phase, updated this frame.
    first->onStart = [&] { n->AddComponent<Probe>(&log, "fromStart"); };
    // Created during a per-frame call: waits for the next frame.
    bool made = false;
    first->onUpdate = [&] {
        if (!made) n->AddComponent<Probe>(&log, "fromUpdate");
        made = true;
    };
    scene.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"first.start", "fromStart.start", "first.update",
                                             "fromStart.update"}));
    log.clear();
    scene.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"fromUpdate.start", "first.update", "fromStart.update",
                                             "fromUpdate.update"}));
}

TEST(Scene, InactiveNodeGetsNoCallsAndIsSetUpWhenActivated) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    NodeHandle parent = scene.CreateNode("parent");
    NodeHandle n = scene.CreateNode("n", parent);
    n->AddComponent<Probe>(&log, "n");
    parent->SetActive(false);
    EXPECT_TRUE(n->activeSelf());
    EXPECT_FALSE(n->activeInHierarchy());
    scene.Frame(0.01f);
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    scene.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"n.start", "n.update"}));
}

// Components waiting on inactive nodes are passed over while no activity or parent changes;
// whatever wakes one must still have it set up at the next set-up phase, in creation order.
TEST(Scene, ComponentsWaitingOnInactiveNodesStartOnceTheirNodeIsActive) {
    struct Case {
        const char* name;
        // Wakes some of a, b, c (under the inactive `off`); `on` is an active node.
        std::function<void(Scene&, NodeHandle off, NodeHandle on, NodeHandle a, NodeHandle b,
                           NodeHandle c)>
            wake;
        std::vector<std::string> started;  // the first frame after waking
    };
    const Case cases[] = {
        {"their parent is switched on",
         [](Scene&, NodeHandle off, NodeHandle, NodeHandle, NodeHandle, NodeHandle) {
             off->SetActive(true);
         },
         {"a.start", "b.start", "c.start"}},
        {"one is moved under an active node",
         [](Scene&, NodeHandle, NodeHandle on, NodeHandle, NodeHandle b, NodeHandle) {
             b->SetParent(on);
         },
         {"b.start"}},
        {"an unrelated node is switched, then one of them",
         [](Scene&, NodeHandle, NodeHandle on, NodeHandle, NodeHandle, NodeHandle c) {
             on->SetActive(false);
             on->SetActive(true);
             c->SetParent(on);
         },
         {"c.start"}},
        {"one is destroyed and another woken",
         [](Scene& scene, NodeHandle, NodeHandle on, NodeHandle a, NodeHandle b, NodeHandle) {
             scene.Destroy(a);
             b->SetParent(on);
         },
         {"b.start"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Scene scene;
        NodeHandle on = scene.CreateNode("on");
        NodeHandle off = scene.CreateNode("off");
        off->SetActive(false);
        NodeHandle a = scene.CreateNode("a", off);
        NodeHandle b = scene.CreateNode("b", off);
        NodeHandle cNode = scene.CreateNode("c", off);
        for (auto [node, name] : {std::pair{a, "a"}, {b, "b"}, {cNode, "c"}}) {
            node->AddComponent<Probe>(&log, name);
        }
        for (int i = 0; i < 5; ++i) scene.Frame(0.01f);  // nothing changes: they wait
        EXPECT_TRUE(log.empty());
        c.wake(scene, off, on, a, b, cNode);
        scene.Frame(0.01f);
        std::vector<std::string> started;
        for (const std::string& entry : log) {
            if (entry.ends_with(".start")) started.push_back(entry);
        }
        EXPECT_EQ(started, c.started);
        log.clear();
        off->SetActive(true);  // the rest start now, once
        scene.Frame(0.01f);
        scene.Frame(0.01f);
        int starts = 0;
        for (const std::string& entry : log) starts += entry.ends_with(".start");
        EXPECT_EQ(starts + static_cast<int>(c.started.size()), a ? 3 : 2);
    }
}

// A set-up call that switches on the node of a component judged inactive earlier in the same
// phase has it set up in the next frame's phase.
TEST(Scene, ASetUpCallThatWakesAnEarlierWaitingComponentHasItStartNextFrame) {
    std::vector<std::string> log;
    Scene scene;
    NodeHandle off = scene.CreateNode("off");
    off->SetActive(false);
    scene.CreateNode("sleeper", off)->AddComponent<Probe>(&log, "sleeper");
    NodeHandle waker = scene.CreateNode("waker");
    waker->AddComponent<Probe>(&log, "waker")->onStart = [&] { off->SetActive(true); };
    scene.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"waker.start", "waker.update"}));
    log.clear();
    scene.Frame(0.01f);
    EXPECT_EQ(log, (std::vector<std::string>{"sleeper.start", "sleeper.update", "waker.update"}));
}

// Has work for `calls` frames after each Wake(); with `naps`, it pauses its per-frame call in
// between, and must then be called exactly when the one that keeps its call does its work.
class Napper : public Component {
public:
    HK_COMPONENT(Napper)
    Napper(std::vector<std::string>* log, bool naps) : log_(log), naps_(naps) {}
    void Update() override {
        ++calls;
        if (work <= 0) {
            if (naps_) PauseUpdates();
            return;
        }
        log_->push_back("s.update");
        --work;
    }
    void Wake(int frames) {
        work = frames;
        ResumeUpdates();
    }
    int work = 1;
    int calls = 0;  // every per-frame call, with or without work

private:
    std::vector<std::string>* log_;
    bool naps_;
};

TEST(Scene, APausedComponentResumedAnywhereIsCalledWhereItWouldHaveBeen) {
    // a, s (the napper) and b in that order; the case wakes s in frame 3 (`frame` counts them).
    struct World {
        Scene& scene;
        Probe* a;
        Napper* s;
        Probe* b;
        NodeHandle sNode;
        const int& frame;
        std::vector<std::string>* log;
    };
    struct Case {
        const char* name;
        std::function<void(World&)> arm;  // before frame 3
    };
    const Case cases[] = {
        {"by an earlier component's per-frame call",
         [](World& w) {
             w.a->onUpdate = [&w] {
                 if (w.frame == 3) w.s->Wake(1);
             };
         }},
        {"by a later component's per-frame call",
         [](World& w) {
             w.b->onUpdate = [&w] {
                 if (w.frame == 3) w.s->Wake(1);
             };
         }},
        {"by both, for two frames",
         [](World& w) {
             w.a->onUpdate = [&w] {
                 if (w.frame == 3) w.s->Wake(2);
             };
             w.b->onUpdate = [&w] {
                 if (w.frame == 3) w.s->Wake(2);
             };
         }},
        {"between frames", [](World& w) { w.s->Wake(1); }},
        {"by a set-up call in the frame",
         [](World& w) {
             Probe* c = w.scene.CreateNode("c")->AddComponent<Probe>(w.log, "c");
             c->onStart = [&w] { w.s->Wake(2); };
         }},
        {"while its node is off, switched on a frame later",
         [](World& w) {
             w.sNode->SetActive(false);
             w.s->Wake(1);
             w.b->onUpdate = [&w] {
                 if (w.frame == 3) w.sNode->SetActive(true);
             };
         }},
        {"by a later component, twice in a row",
         [](World& w) {
             w.b->onUpdate = [&w] {
                 if (w.frame >= 3 && w.frame <= 4) w.s->Wake(1);
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> logs[2];
        int calls[2] = {0, 0};
        for (const bool naps : {false, true}) {
            std::vector<std::string>& log = logs[naps];
            Scene scene;
            int frame = 0;
            Probe* a = scene.CreateNode("a")->AddComponent<Probe>(&log, "a");
            NodeHandle sNode = scene.CreateNode("s");
            Napper* s = sNode->AddComponent<Napper>(&log, naps);
            Probe* b = scene.CreateNode("b")->AddComponent<Probe>(&log, "b");
            World w{scene, a, s, b, sNode, frame, &log};
            for (frame = 1; frame <= 7; ++frame) {
                if (frame == 3) c.arm(w);
                log.push_back("frame");
                scene.Frame(0.01f);
            }
            calls[naps] = s->calls;
        }
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_LT(calls[1], calls[0]) << "the napper kept its per-frame call";
    }
}

TEST(Scene, AnUpdateThatDeactivatesItsNodeStopsItsSiblingsThisFrame) {
    std::vector<std::string> log;
    Scene scene;
    NodeHandle n = scene.CreateNode("n");
    Probe* first = n->AddComponent<Probe>(&log, "first");
    n->AddComponent<Probe>(&log, "second");
    scene.Frame(0.01f);
    log.clear();
    first->onUpdate = [&] { n->SetActive(false); };
    scene.Frame(0.01f);
    EXPECT_EQ(log, std::vector<std::string>{"first.update"});
}

TEST(Scene, GetComponentOfAFinalTypeFindsExactlyThatType) {
    struct Base : Component {
        HK_COMPONENT(Base)
    };
    struct Leaf final : Component {
        HK_COMPONENT(Leaf)
    };
    Scene scene;
    NodeHandle n = scene.CreateNode("n");
    EXPECT_EQ(n->GetComponent<Leaf>(), nullptr);
    Base* base = n->AddComponent<Base>();
    Leaf* leaf = n->AddComponent<Leaf>();
    EXPECT_EQ(n->GetComponent<Leaf>(), leaf);
    EXPECT_EQ(n->GetComponent<Base>(), base);
    EXPECT_EQ(n->GetComponent<Component>(), base);
}

TEST(Scene, ComponentsThatComeAndGoLeaveNothingBehind) {
    // A projectile every frame, each living a few frames, for a long game: what the scene keeps
    // for them follows the live ones, whether their type is ever looked up or not.
    struct Shot final : Component {
        HK_COMPONENT(Shot)
    };
    struct Mark final : Component {
        HK_COMPONENT(Mark)
    };
    Scene scene;
    scene.CreateNode("keeper")->AddComponent<Mark>();
    const size_t atStart = scene.typeIndexEntries();
    size_t most = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        NodeHandle shot = scene.CreateNode("Shot");
        shot->AddComponent<Shot>();
        shot->AddComponent<Mark>();
        scene.Destroy(shot, 0.05f);
        scene.Frame(0.01f);
        most = std::max(most, scene.typeIndexEntries());
        if (frame % 997 == 0) {
            // Lookups still find exactly the live ones (the keeper's mark and the shots' own).
            const size_t live = static_cast<size_t>(scene.nodeCount());
            EXPECT_EQ(scene.ComponentsOfType<Shot>().size(), live - 1);
            EXPECT_EQ(scene.ComponentsOfType<Mark>().size(), live);
        }
    }
    EXPECT_LE(most, atStart + 30u);
}

TEST(Scene, FindIsDepthFirstAndSkipsInactive) {
    Scene scene;
    NodeHandle a = scene.CreateNode("a");
    NodeHandle deep = scene.CreateNode("target", scene.CreateNode("a1", a));
    NodeHandle shallow = scene.CreateNode("target");
    EXPECT_EQ(scene.Find("target"), deep);
    deep->SetActive(false);
    EXPECT_EQ(scene.Find("target"), shallow);
    EXPECT_EQ(scene.Find("missing"), nullptr);
    EXPECT_EQ(a->FindChild("a1"), a->child(0));
    EXPECT_EQ(a->FindChild("target"), nullptr);  // direct children only
}

TEST(Scene, WorldPoseThroughParents) {
    Scene scene;
    NodeHandle p = scene.CreateNode("p");
    p->SetLocalPosition({10, 0, 0});
    p->SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
    NodeHandle c = scene.CreateNode("c", p);
    c->SetLocalPosition({0, 0, 1});  // parent's forward is +x after a +90 turn about y
    const glm::vec3 w = c->position();
    EXPECT_NEAR(w.x, 11, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    c->SetPosition({10, 5, -2});
    EXPECT_NEAR(glm::distance(c->position(), glm::vec3(10, 5, -2)), 0, 1e-5);
    // Reparenting keeps the world pose.
    c->SetParent({}, true);
    EXPECT_NEAR(glm::distance(c->position(), glm::vec3(10, 5, -2)), 0, 1e-5);
    EXPECT_NEAR(glm::dot(c->forward(), glm::vec3(1, 0, 0)), 1, 1e-5);
}

TEST(Scene, TemplateCopies) {
    Scene scene;
    TemplateRef t = MakeTemplate("Thing", [](Node& root) {
        root.SetLocalPosition({0, 1, 0});
        root.scene().CreateNode("child", root.handle())->SetLocalPosition({0, 0, 2});
    });
    NodeHandle parent = scene.CreateNode("parent");
    parent->SetLocalPosition({5, 0, 0});
    // At a world pose, with a parent: the world pose is kept.
    NodeHandle a = scene.Instantiate(t, {1, 2, 3}, glm::quat(1, 0, 0, 0), parent);
    EXPECT_EQ(a->name, "Thing");
    EXPECT_EQ(a->parent(), parent);
    EXPECT_NEAR(glm::distance(a->position(), glm::vec3(1, 2, 3)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(a->child(0)->position(), glm::vec3(1, 2, 5)), 0, 1e-5);
    // With only a parent: the template's local placement is kept.
    NodeHandle b = scene.Instantiate(t, parent);
    EXPECT_NEAR(glm::distance(b->position(), glm::vec3(5, 1, 0)), 0, 1e-5);
    EXPECT_EQ(parent->childCount(), 2);
}

TEST(Scene, QuitCallReachesActiveComponentsOnce) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    scene.CreateNode("n")->AddComponent<Probe>(&log, "n");
    NodeHandle hidden = scene.CreateNode("hidden");
    scene.CreateNode("below", hidden)->AddComponent<Probe>(&log, "below");
    hidden->SetActive(false);  // an inactive node's components get no calls
    scene.Quit();
    scene.Quit();
    EXPECT_EQ(log, (std::vector<std::string>{"n.quit"}));
}

TEST(Scene, AKeptSceneStandsStillUntilItIsResumed) {
    std::vector<std::string> log;  // outlives the scene, which reports destruction to it
    Scene scene;
    scene.name = "kept";
    scene.Get<PhaseRecorder>().log = &log;
    NodeHandle parent = scene.CreateNode("parent");
    NodeHandle n = scene.CreateNode("n", parent);
    Probe* probe = n->AddComponent<Probe>(&log, "p");
    probe->onStart = [&] {
        probe->StartRoutine(NoteAfter(&log, parent, 0.05f, false, "routine: time"));
    };
    NodeHandle later = scene.CreateNode("later");
    scene.Destroy(later, 0.15f);
    scene.Frame(0.1f);
    log.clear();

    scene.Suspend();
    scene.Suspend();  // twice is harmless
    EXPECT_TRUE(scene.suspended());
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) scene.Frame(0.1f);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, (std::vector<std::string>{"suspend"})) << "no phase, call or routine ran";
    EXPECT_EQ(scene.clock().frameCount, 1u);
    EXPECT_FLOAT_EQ(scene.clock().time, 0.1f);
    EXPECT_NE(later, nullptr) << "a delayed destruction waits with the clock";
    EXPECT_NE(said.find("\"kept\""), std::string::npos) << said;

    log.clear();
    scene.Resume();
    scene.Frame(0.1f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"resume", "input", "physics", "p.update",
                                        "routine: time (still a child)", "systems' end of frame"}))
        << "it goes on where it stood";
    EXPECT_EQ(scene.clock().frameCount, 2u);
    EXPECT_FLOAT_EQ(scene.clock().time, 0.2f);
    EXPECT_EQ(later, nullptr);
}

TEST(Scene, FrameTimeIsCappedAndScaled) {
    struct Case {
        float real, scale, scaled, unscaled;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (Case tc : {Case{0.016f, 1, 0.016f, 0.016f}, Case{1.0f, 1, 1.0f / 3, 1.0f / 3},
                    Case{1.0f, 0.0001f, 0.0001f / 3, 1.0f / 3}, Case{0.1f, 0.5f, 0.05f, 0.1f},
                    // A broken timer never stops or poisons the clock.
                    Case{-1.0f, 1, 0, 0}, Case{nan, 1, 0, 0}, Case{inf, 1, 1.0f / 3, 1.0f / 3}}) {
        SCOPED_TRACE(tc.real);
        Scene scene;
        scene.clock().timeScale = tc.scale;
        scene.Frame(tc.real);
        EXPECT_FLOAT_EQ(scene.clock().deltaTime, tc.scaled);
        EXPECT_FLOAT_EQ(scene.clock().time, tc.scaled);
        EXPECT_FLOAT_EQ(scene.clock().unscaledDeltaTime, tc.unscaled);
        EXPECT_FLOAT_EQ(scene.clock().unscaledTime, tc.unscaled);
    }
}

TEST(Scene, FieldsDescribeHandlesAsPaths) {
    Scene scene;
    NodeHandle p = scene.CreateNode("p");
    NodeHandle c = scene.CreateNode("c", p);
    nlohmann::json j;
    Fields f(j);
    f("node", c);
    f("none", NodeHandle{});
    f("tenth", 0.1f);
    EXPECT_EQ(j["node"], "p/c");
    EXPECT_TRUE(j["none"].is_null());
    EXPECT_EQ(j["tenth"].dump(), "0.1");
}

}  // namespace
}  // namespace hk
