// Animator: events once per pass at their time, triggers that wait for a transition, speed from a
// float parameter, exit times, unscaled time, curves, repaired graphs.

#include "platform/ui/animator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/fields.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/ui/overlay.h"

namespace hk {
namespace {

// Receives animation events and records them with the frame they came in.
class Receiver : public Component {
public:
    HK_COMPONENT(Receiver)
    explicit Receiver(std::vector<std::string> operations) {
        // The handler copies op, because the loop's reference is gone once the constructor
        // returns, while the handler runs in later frames. It holds this as a raw pointer, so it
        // writes to the log of the component it was bound on.
        for (const std::string& op : operations) {
            Bind(op, [this, op] { log.push_back(op); });
        }
    }
    // Names in the order the handlers ran. A test that needs the frame of an event compares the
    // log's size before and after that one Frame call.
    std::vector<std::string> log;
};

// Each event is a pair of its time in the clip and the operation to raise, so {0.6f,
// "InflictDamage"} comes up 0.6 s into a pass at speed 1.
AnimationClip Clip(std::string name, float length, bool loop,
                   std::vector<AnimationEvent> events = {}) {
    AnimationClip c;
    c.name = std::move(name);
    c.length = length;
    c.loop = loop;
    c.events = std::move(events);
    return c;
}

// An empty speedParameter ties the state to no parameter: Attack1 plays at the animator's own
// speed even while walkingSpeed is 2.
AnimatorState State(std::string name, AnimationClip clip, std::string speedParameter = "") {
    AnimatorState s;
    s.name = std::move(name);
    s.clip = std::move(clip);
    s.speedParameter = std::move(speedParameter);
    return s;
}

AnimatorParameter Param(std::string name, ParameterType type) {
    AnimatorParameter p;
    p.name = std::move(name);
    p.type = type;
    return p;
}

// An empty from means the transition can be taken from any state. exitAt is a fraction of the
// source clip, not seconds: 1.0 on a clip of 0.5 s is reached after 0.5 s.
AnimatorTransition Transition(std::string from, std::string to,
                              std::vector<AnimatorCondition> conditions, bool exitTime = false,
                              float exitAt = 1.0f) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.hasExitTime = exitTime;
    t.exitTime = exitAt;
    return t;
}

// The spider's controller: walking at "walkingSpeed", two attacks picked by "AttackType" and
// entered by "Attack", each raising "InflictDamage"; death by "isDead" from anywhere.
AnimatorGraphRef SpiderGraph() {
    AnimatorGraph g;
    g.name = "Spider";
    g.parameters = {Param("walkingSpeed", ParameterType::Float),
                    Param("isDead", ParameterType::Bool), Param("AttackType", ParameterType::Int),
                    Param("Attack", ParameterType::Trigger)};
    // Index 0 is walkingSpeed, so this line depends on the order of the list above. Tests that
    // never set the parameter count on Walk moving 0.1 in a frame of 0.1.
    g.parameters[0].defaultFloat = 1.0f;
    g.states = {State("Walk", Clip("Walk", 1.0f, true), "walkingSpeed"),
                State("Attack1", Clip("Attack1", 1.0f, false, {{0.6f, "InflictDamage"}})),
                State("Attack2", Clip("Attack2", 0.5f, false, {{0.25f, "InflictDamage"}})),
                State("Death", Clip("Death", 2.0f, false))};
    // All conditions of a transition must hold together, so Attack with an AttackType of 0 leaves
    // the spider in Walk. The attacks return on exit time alone, and nothing leads out of Death.
    g.transitions = {
        Transition("", "Death", {{"isDead", ConditionMode::If, 0}}),
        Transition("Walk", "Attack1",
                   {{"Attack", ConditionMode::If, 0}, {"AttackType", ConditionMode::Equals, 1}}),
        Transition("Walk", "Attack2",
                   {{"Attack", ConditionMode::If, 0}, {"AttackType", ConditionMode::Equals, 2}}),
        Transition("Attack1", "Walk", {}, true, 1.0f),
        Transition("Attack2", "Walk", {}, true, 1.0f),
    };
    return MakeAnimatorGraph(std::move(g));
}

class AnimatorTest : public ::testing::Test {
protected:
    // Puts a Receiver and an Animator on a new node. Each call points receiver at the newest
    // node's component, so a test that calls this twice must save the pointer in between.
    Animator& Make(AnimatorGraphRef graph, std::vector<std::string> operations = {}) {
        NodeHandle n = scene.CreateNode("Animated");
        receiver = n->AddComponent<Receiver>(std::move(operations));
        return *n->AddComponent<Animator>(std::move(graph));
    }
    // Advances the whole scene, so every active animator made in the test moves with the same
    // call.
    void Frame(float dt) { scene.Frame(dt); }
    Scene scene;
    Receiver* receiver = nullptr;
};

// ---- Events ----

TEST_F(AnimatorTest, EventsFireOncePerPassAtTheirTime) {
    // The length of firesPerFrame also sets how many frames are run. Each dt stays below the 1/3 s
    // cap on frame time, as a longer one would be cut and shift the counts.
    struct Case {
        const char* name;
        AnimationClip clip;
        float dt;
        std::vector<int> firesPerFrame;
    };
    // An event fires in the frame whose end reaches its time: at 0.125 a frame, the event at 0.5
    // comes in the fourth frame (index 3) and again at 1.5 (index 11). An event at 0 also fires on
    // entry, then at 1.0 (index 7) and 2.0 (index 15). One frame of 0.3 over a clip of 0.1 passes
    // 0.05, 0.15 and 0.25, hence 3. Events need not be listed in order of time.
    const std::vector<Case> cases = {
        {"looping, mid-clip event",
         Clip("c", 1.0f, true, {{0.5f, "E"}}),
         0.125f,
         {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"looping, event at 0 fires at entry and at every wrap",
         Clip("c", 1.0f, true, {{0.0f, "E"}}),
         0.125f,
         {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"not looping, event at the end fires once",
         Clip("c", 1.0f, false, {{1.0f, "E"}}),
         0.125f,
         {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"a long frame over several loops fires every pass",
         Clip("c", 0.1f, true, {{0.05f, "E"}}),
         0.3f,
         {3, 3, 3}},
        {"two events in one clip, each in its frame",
         Clip("c", 1.0f, false, {{0.9f, "E"}, {0.2f, "E"}}),
         0.25f,
         {1, 0, 0, 1, 0, 0}},
        {"a frame that spans both events fires both",
         Clip("c", 1.0f, false, {{0.1f, "E"}, {0.3f, "E"}}),
         0.33f,
         {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A scene of its own per case starts the clip at 0 and keeps animators of earlier cases
        // from running along.
        Scene s;
        NodeHandle n = s.CreateNode("n");
        Receiver* r = n->AddComponent<Receiver>(std::vector<std::string>{"E"});
        AnimatorGraph g;
        g.states = {State("Only", c.clip)};
        n->AddComponent<Animator>(MakeAnimatorGraph(std::move(g)));
        for (size_t f = 0; f < c.firesPerFrame.size(); ++f) {
            const size_t before = r->log.size();
            s.Frame(c.dt);
            EXPECT_EQ(static_cast<int>(r->log.size() - before), c.firesPerFrame[f])
                << "frame " << f;
        }
    }
}

TEST_F(AnimatorTest, EventReachesEveryComponentOfTheNode) {
    AnimatorGraph g;
    g.states = {State("Strike", Clip("Strike", 1.0f, false, {{0.5f, "AttackReached"}}))};
    Animator& a = Make(MakeAnimatorGraph(std::move(g)), {"AttackReached"});
    // Added after the Animator, so the event must also reach components that joined the node
    // later.
    Receiver* second = a.node().AddComponent<Receiver>(std::vector<std::string>{"AttackReached"});
    // Two frames, because a single one of 0.6 would be capped at 1/3 s and stop short of the event
    // at 0.5.
    Frame(0.3f);
    Frame(0.3f);
    EXPECT_EQ(receiver->log.size(), 1u);
    EXPECT_EQ(second->log.size(), 1u);
}

TEST_F(AnimatorTest, EventWithoutReceiverIsReportedNotFatal) {
    AnimatorGraph g;
    g.states = {State("S", Clip("S", 0.1f, true, {{0.05f, "Nobody"}}))};
    Animator& a = Make(MakeAnimatorGraph(std::move(g)));
    // The clip lasts exactly one frame, so the event comes up on every pass with no handler bound
    // for it.
    for (int i = 0; i < 5; ++i) Frame(0.1f);  // one error line, not five
    EXPECT_TRUE(a.IsInState("S"));
}

// ---- Triggers and transitions ----

TEST_F(AnimatorTest, TriggerWaitsForATransitionThatUsesIt) {
    Animator& a = Make(SpiderGraph(), {"InflictDamage"});
    // An integer keeps its value until it is written again, so this one choice serves both attacks
    // below.
    a.SetInteger("AttackType", 1);
    Frame(0.1f);
    ASSERT_TRUE(a.IsInState("Walk"));

    a.SetTrigger("Attack");
    Frame(0.1f);
    EXPECT_TRUE(a.IsInState("Attack1"));
    EXPECT_FALSE(a.GetTrigger("Attack"));  // used by the transition

    // Fired again during the attack: nothing leaves Attack1 on it, so it stays set ...
    a.SetTrigger("Attack");
    // The frame that entered Attack1 already played 0.1 of it. Six more bring it to 0.7, and the
    // three after that to 1.0, where the exit transition is taken.
    for (int i = 0; i < 6; ++i) Frame(0.1f);  // past the blow at 0.6
    EXPECT_TRUE(a.IsInState("Attack1"));
    EXPECT_TRUE(a.GetTrigger("Attack"));
    EXPECT_EQ(receiver->log, std::vector<std::string>{"InflictDamage"});
    // ... until the attack ends and Walk uses it at the next frame.
    for (int i = 0; i < 3; ++i) Frame(0.1f);
    EXPECT_TRUE(a.IsInState("Walk"));
    // Walk was entered within the last frame, yet the waiting trigger is not spent in that same
    // frame; the next one uses it.
    EXPECT_TRUE(a.GetTrigger("Attack"));
    Frame(0.1f);
    EXPECT_TRUE(a.IsInState("Attack1"));
    EXPECT_FALSE(a.GetTrigger("Attack"));

    // A reset trigger never fires.
    for (int i = 0; i < 11; ++i) Frame(0.1f);
    // Attack1 had played 0.1 on entry, so nine of these frames finish it. The spare two show that
    // Walk stays put once the trigger is used up.
    ASSERT_TRUE(a.IsInState("Walk"));
    a.SetTrigger("Attack");
    a.ResetTrigger("Attack");
    Frame(0.1f);
    EXPECT_TRUE(a.IsInState("Walk"));
}

TEST_F(AnimatorTest, ConditionsPickTheTransition) {
    struct Case {
        int attackType;
        bool trigger;
        const char* expected;
    };
    // The last two cases each meet one condition only: a trigger with no matching type, and a
    // matching type with no trigger.
    const std::vector<Case> cases = {
        {1, true, "Attack1"}, {2, true, "Attack2"}, {0, true, "Walk"}, {2, false, "Walk"}};
    for (const Case& c : cases) {
        Scene s;
        NodeHandle n = s.CreateNode("Spider");
        Animator* a = n->AddComponent<Animator>(SpiderGraph());
        s.Frame(0.1f);
        a->SetInteger("AttackType", c.attackType);
        if (c.trigger) a->SetTrigger("Attack");
        s.Frame(0.1f);
        EXPECT_EQ(a->currentStateName(), c.expected) << c.attackType << " " << c.trigger;
    }
}

// A made graph runs on indices it resolved once; read by its names instead, it must run the same,
// also where names repeat (the last parameter of a name is the one tested, a speed takes every
// parameter of its name, a transition enters the first state of its target's name).
TEST_F(AnimatorTest, AGraphRunsTheSameOnItsIndicesAsByItsNames) {
    AnimatorGraph g = *SpiderGraph();
    g.parameters.push_back(Param("walkingSpeed", ParameterType::Float));
    // Differs from the first parameter's 1.0, so a run that treated the two of this name
    // differently would show in the state time.
    g.parameters.back().defaultFloat = 2.0f;
    g.parameters.push_back(Param("isDead", ParameterType::Bool));  // the one tested: never set
    g.states.push_back(State("Walk", Clip("Walk", 0.7f, true)));   // never entered: a second name
    g.transitions.push_back(Transition("Attack2", "Walk", {{"isDead", ConditionMode::IfNot, 0}}));
    const AnimatorGraphRef made = MakeAnimatorGraph(g);
    // Guards the comparison: if the lookup did not fit, both animators would run by names and
    // their agreement would prove nothing.
    ASSERT_TRUE(made->lookup.Fits(*made));
    // A copy, so that clearing the lookup leaves the graph of the fast animator untouched. With an
    // empty lookup the animator has only the names to go by.
    auto byNames = std::make_shared<AnimatorGraph>(*made);
    byNames->lookup = {};
    Animator& fast = Make(made, {"InflictDamage"});
    // Saved now, since the next Make points receiver at the slow animator's log.
    Receiver* fastLog = receiver;
    Animator& slow = Make(byNames, {"InflictDamage"});
    Receiver* slowLog = receiver;
    // A fixed seed gives the same inputs on every run, so a failing frame number can be
    // reproduced.
    Random random(11);
    for (int frame = 0; frame < 600; ++frame) {
        // Picks above 3 write nothing, which mixes idle frames in with the writes.
        const int pick = random.Range(0, 10);
        for (Animator* a : {&fast, &slow}) {
            if (pick == 0) a->SetTrigger("Attack");
            if (pick == 1) a->SetInteger("AttackType", frame % 3);
            if (pick == 2) a->SetBool("isDead", frame % 7 == 0);
            if (pick == 3) a->SetFloat("walkingSpeed", 0.5f + 0.1f * static_cast<float>(frame % 9));
        }
        Frame(0.05f);
        ASSERT_EQ(fast.currentStateName(), slow.currentStateName()) << "frame " << frame;
        // Compared exactly, not within a tolerance: both must do the same arithmetic in the same
        // order, and a tolerance would hide a small drift.
        ASSERT_EQ(fast.stateTime(), slow.stateTime()) << "frame " << frame;
        ASSERT_EQ(fast.GetTrigger("Attack"), slow.GetTrigger("Attack")) << "frame " << frame;
    }
    EXPECT_EQ(fastLog->log, slowLog->log);
    // Two empty logs would also be equal, so the run must have raised at least one event.
    EXPECT_FALSE(fastLog->log.empty());
}

// An animator that found nothing to take looks again only once a parameter was written or its
// state entered anew: every such write must still be seen at the next frame, however long the
// animator stood idle before it.
TEST_F(AnimatorTest, AWriteAfterIdleFramesIsSeenAtTheNextFrame) {
    struct Case {
        const char* name;
        std::function<void(Animator&)> before;  // then 20 idle frames
        std::function<void(Animator&)> write;
        const char* expected;
    };
    // The two attack cases set the same pair in opposite orders: the half already written must
    // last through the idle frames, and the other half must wake the animator. In the last case no
    // parameter changes after the wait. isDead is still true, so entering Walk by Play must be
    // enough for Death to be taken again.
    const std::vector<Case> cases = {
        {"bool", [](Animator&) {}, [](Animator& a) { a.SetBool("isDead", true); }, "Death"},
        {"trigger after the integer", [](Animator& a) { a.SetInteger("AttackType", 2); },
         [](Animator& a) { a.SetTrigger("Attack"); }, "Attack2"},
        {"integer after the trigger", [](Animator& a) { a.SetTrigger("Attack"); },
         [](Animator& a) { a.SetInteger("AttackType", 1); }, "Attack1"},
        {"played back out of its state",
         [](Animator& a) { a.SetBool("isDead", true); },  // to Death, where it stays
         [](Animator& a) { a.Play("Walk"); }, "Death"},
    };
    for (const Case& c : cases) {
        Scene s;
        NodeHandle n = s.CreateNode("Spider");
        Animator* a = n->AddComponent<Animator>(SpiderGraph());
        c.before(*a);
        for (int i = 0; i < 20; ++i) s.Frame(0.1f);
        // Read before the write, so that a failure message names the state the animator was idle
        // in.
        const std::string idle = a->currentStateName();
        c.write(*a);
        s.Frame(0.1f);
        EXPECT_EQ(a->currentStateName(), c.expected) << c.name << " (idle in " << idle << ")";
    }
}

TEST_F(AnimatorTest, AnyStateTransitionDoesNotRestartItsTarget) {
    Animator& a = Make(SpiderGraph());
    Frame(0.1f);
    a.SetBool("isDead", true);
    // isDead stays true from here on, so the any-state transition keeps matching while Death is
    // already playing.
    Frame(0.1f);
    ASSERT_TRUE(a.IsInState("Death"));
    Frame(0.5f);
    // The 0.1 comes from the frame that entered Death. A restart in the second frame would lose it
    // and leave only 1/3.
    EXPECT_NEAR(a.stateTime(), 0.1f + 1.0f / 3.0f, 1e-5f);  // frame time is capped at 1/3 s
    EXPECT_NEAR(a.clipTime(), 0.1f + 1.0f / 3.0f, 1e-5f);
}

TEST_F(AnimatorTest, ExitTimeCarriesTheRestOfTheFrameIntoTheNextState) {
    Animator& a = Make(SpiderGraph(), {"InflictDamage"});
    a.SetInteger("AttackType", 1);
    a.SetTrigger("Attack");
    a.SetFloat("walkingSpeed", 2.0f);
    // The trigger is used before time moves, so Walk gets none of this frame and its speed of 2
    // has no effect yet.
    Frame(0.3f);  // enters Attack1 and plays 0.3 of it
    ASSERT_TRUE(a.IsInState("Attack1"));
    EXPECT_NEAR(a.stateTime(), 0.3f, 1e-6f);
    Frame(0.3f);
    Frame(0.3f);
    Frame(0.3f);  // reaches 1.0 after 0.1 s; 0.2 s left for Walk at speed 2
    ASSERT_TRUE(a.IsInState("Walk"));
    EXPECT_NEAR(a.stateTime(), 0.4f, 1e-5f);
    // The blow at 0.6 lies on the border between the second and third frame, and must count for
    // just one of them.
    EXPECT_EQ(receiver->log.size(), 1u);
}

TEST_F(AnimatorTest, LoopingExitTimeLeavesAtThatFractionOfALoop) {
    AnimatorGraph g;
    g.parameters = {Param("Ready", ParameterType::Bool)};
    g.states = {State("Idle", Clip("Idle", 1.0f, true)), State("Aim", Clip("Aim", 1.0f, true))};
    // On a looping clip the exit point comes round in every pass, at 0.5, 1.5 and so on. The
    // condition has to hold when the point is reached; one met later waits for the next pass.
    g.transitions = {Transition("Idle", "Aim", {{"Ready", ConditionMode::If, 0}}, true, 0.5f)};
    Animator& a = Make(MakeAnimatorGraph(std::move(g)));
    Frame(0.25f);
    Frame(0.25f);
    Frame(0.25f);  // t = 0.75, past 0.5 but not ready
    a.SetBool("Ready", true);
    Frame(0.25f);  // t = 1.0: the next 0.5 is at 1.5
    Frame(0.25f);
    EXPECT_TRUE(a.IsInState("Idle"));
    Frame(0.25f);  // reaches 1.5 exactly
    EXPECT_TRUE(a.IsInState("Aim"));
    // The exit point falls on the very end of the frame, so no time is left over for Aim.
    EXPECT_NEAR(a.stateTime(), 0.0f, 1e-6f);
}

TEST_F(AnimatorTest, FloatConditions) {
    AnimatorGraph g;
    g.parameters = {Param("speed", ParameterType::Float)};
    g.states = {State("Idle", Clip("Idle", 1, true)), State("Run", Clip("Run", 1, true))};
    g.transitions = {Transition("Idle", "Run", {{"speed", ConditionMode::Greater, 0.5f}}),
                     Transition("Run", "Idle", {{"speed", ConditionMode::Less, 0.1f}})};
    Animator& a = Make(MakeAnimatorGraph(std::move(g)));
    // The order matters, as each speed starts from the state the one before it left. Both
    // comparisons are strict: 0.5 is not Greater than 0.5, and 0.1 is not Less than 0.1.
    for (auto [speed, state] :
         {std::pair{0.5f, "Idle"}, {0.6f, "Run"}, {0.1f, "Run"}, {0.05f, "Idle"}}) {
        a.SetFloat("speed", speed);
        Frame(0.1f);
        EXPECT_EQ(a.currentStateName(), state) << speed;
    }
}

// ---- Speed and time ----

TEST_F(AnimatorTest, SpeedComesFromTheStatesFloatParameter) {
    struct Case {
        float walkingSpeed, animatorSpeed, expectedTime;
    };
    // The frame time is multiplied by both speeds, so 0.125 * 2 * 0.5 gives 0.125. A negative
    // parameter counts as 0: the clip stands still instead of running backwards.
    const std::vector<Case> cases = {{1.0f, 1.0f, 0.125f},
                                     {2.0f, 1.0f, 0.25f},
                                     {0.0f, 1.0f, 0.0f},
                                     {-3.0f, 1.0f, 0.0f},
                                     {2.0f, 0.5f, 0.125f}};
    for (const Case& c : cases) {
        Scene s;
        Animator* a = s.CreateNode("Spider")->AddComponent<Animator>(SpiderGraph());
        a->SetFloat("walkingSpeed", c.walkingSpeed);
        a->speed = c.animatorSpeed;
        s.Frame(0.125f);
        EXPECT_FLOAT_EQ(a->stateTime(), c.expectedTime) << c.walkingSpeed;
    }
}

TEST_F(AnimatorTest, UnscaledAnimatorRunsBehindAStoppedClock) {
    AnimatorGraph g;
    g.name = "GameMenu";
    g.parameters = {Param("CloseGates", ParameterType::Trigger),
                    Param("OpenGates", ParameterType::Trigger)};
    g.states = {State("Open", Clip("Open", 1.0f, false)),
                State("Closing", Clip("Closing", 0.5f, false)),
                State("Opening", Clip("Opening", 0.5f, false))};
    g.transitions = {Transition("", "Closing", {{"CloseGates", ConditionMode::If, 0}}),
                     Transition("", "Opening", {{"OpenGates", ConditionMode::If, 0}}),
                     Transition("Opening", "Open", {}, true, 1.0f)};
    AnimatorGraphRef graph = MakeAnimatorGraph(std::move(g));
    Animator& gates = Make(graph);
    gates.unscaledTime = true;
    // Shares one graph with the menu's animator, so state, time and triggers must be kept per
    // animator and not in the graph.
    Animator* scaled = scene.CreateNode("Scaled")->AddComponent<Animator>(graph);

    gates.SetTrigger("CloseGates");
    scaled->SetTrigger("CloseGates");
    // Nearly stopped but not zero, so the scaled animator still takes its trigger and moves by a
    // small amount that can be checked: 0.25 * 0.0001.
    scene.clock().timeScale = 0.0001f;
    for (int i = 0; i < 15; ++i) Frame(1 / 60.0f);
    EXPECT_TRUE(gates.IsInState("Closing"));
    EXPECT_NEAR(gates.stateTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(gates.clipTime(), 0.25f, 1e-4f);
    EXPECT_NEAR(scaled->stateTime(), 0.25f * 0.0001f, 1e-7f);
    for (int i = 0; i < 30; ++i) Frame(1 / 60.0f);
    EXPECT_NEAR(gates.clipTime(), 0.5f, 1e-6f);  // held at the end
    // State time runs on after a clip that does not loop has ended: 45 frames make 0.75 s, which
    // is 1.5 lengths of 0.5 s.
    EXPECT_NEAR(gates.normalizedTime(), 1.5f, 1e-3f);

    gates.SetTrigger("OpenGates");
    // Opening takes 0.5 s, which is 30 frames; the extra one covers rounding in the summed frame
    // times.
    for (int i = 0; i < 31; ++i) Frame(1 / 60.0f);
    EXPECT_TRUE(gates.IsInState("Open"));
}

TEST_F(AnimatorTest, InactiveNodeDoesNotAdvance) {
    Animator& a = Make(SpiderGraph());
    Frame(0.1f);
    a.node().SetActive(false);
    Frame(0.1f);
    EXPECT_NEAR(a.stateTime(), 0.1f, 1e-6f);
    a.node().SetActive(true);
    Frame(0.1f);
    // The time spent inactive is not made up: three frames have passed, but the state has moved by
    // two.
    EXPECT_NEAR(a.stateTime(), 0.2f, 1e-6f);
}

// An animator registered again (by its start or by hand) is still advanced once a frame.
TEST_F(AnimatorTest, AnAnimatorRegisteredAgainIsAdvancedOnce) {
    Animator& a = Make(SpiderGraph());
    Animator& b = Make(SpiderGraph());
    Frame(0.1f);
    AnimationSystem& animation = scene.Get<AnimationSystem>();
    // Both animators are already known to the system. A duplicate entry would advance its animator
    // twice in the next frame, giving 0.3 instead of 0.2.
    animation.Register(a);
    animation.Register(b);
    animation.Register(a);
    EXPECT_EQ(animation.animatorCount(), 2);
    Frame(0.1f);
    EXPECT_NEAR(a.stateTime(), 0.2f, 1e-6f);
    EXPECT_NEAR(b.stateTime(), 0.2f, 1e-6f);
}

TEST_F(AnimatorTest, PlayJumpsToAState) {
    Animator& a = Make(SpiderGraph());
    Frame(0.3f);
    EXPECT_TRUE(a.Play("Death"));
    EXPECT_TRUE(a.IsInState("Death"));
    // Play takes effect at once, without waiting for a frame, and starts the state from its
    // beginning.
    EXPECT_EQ(a.stateTime(), 0.0f);
    // An unknown name returns false and leaves the current state as it was.
    EXPECT_FALSE(a.Play("Nowhere"));
    EXPECT_TRUE(a.IsInState("Death"));
}

// ---- Curves ----

TEST_F(AnimatorTest, CurvesPoseTheNodesBelow) {
    AnimationClip clip = Clip("Close", 1.0f, false);
    AnimationCurve left;
    // Paths are child names joined by slashes, starting below the animator's node. The empty path
    // of the fade curve means that node itself.
    left.path = "Gates/Left";
    left.property = CurveProperty::AnchoredPositionX;
    left.keys = {{1.0f, 0.0f}, {0.0f, -500.0f}};  // unsorted on purpose: the graph sorts them
    AnimationCurve fade;
    fade.path = "";
    fade.property = CurveProperty::ImageAlpha;
    fade.keys = {{0.0f, 0.0f}, {0.5f, 1.0f}};
    clip.curves = {left, fade};
    AnimatorGraph g;
    g.states = {State("Close", clip)};

    // The node names below must match the curve's path, Gates and then Left. Gates carries no
    // UiRect, as only the node at the end of the path is posed.
    NodeHandle menu = scene.CreateNode("GameMenu");
    menu->AddComponent<UiRect>();
    UiImage* veil = menu->AddComponent<UiImage>();
    NodeHandle gatesNode = scene.CreateNode("Gates", menu);
    NodeHandle leftNode = scene.CreateNode("Left", gatesNode);
    UiRect* leftRect = leftNode->AddComponent<UiRect>();
    menu->AddComponent<Animator>(MakeAnimatorGraph(std::move(g)));

    scene.Frame(0.25f);
    // A quarter of the way from -500 to 0 is -375. The fade reaches 1 at 0.5 s, so it is half done
    // at 0.25.
    EXPECT_FLOAT_EQ(leftRect->anchoredPosition.x, -375.0f);
    EXPECT_FLOAT_EQ(veil->color.a, 0.5f);
    // Three frames rather than one long one, which would be capped. They end at 1.15, past the
    // last key of both curves, where the final values are held.
    scene.Frame(0.3f);
    scene.Frame(0.3f);
    scene.Frame(0.3f);
    EXPECT_FLOAT_EQ(leftRect->anchoredPosition.x, 0.0f);
    EXPECT_FLOAT_EQ(veil->color.a, 1.0f);
}

TEST(AnimationCurve, EvaluatesPiecewiseLinearHeldAtTheEnds) {
    AnimationCurve c;
    c.keys = {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 0.0f}};
    // Between keys the value follows a straight line: 0.25 of the way from 0 to 10 is 2.5. Times
    // outside the keys take the nearest end's value.
    for (auto [t, v] : {std::pair{-1.0f, 0.0f},
                        {0.0f, 0.0f},
                        {0.25f, 2.5f},
                        {1.0f, 10.0f},
                        {1.5f, 5.0f},
                        {3.0f, 0.0f}}) {
        EXPECT_FLOAT_EQ(c.Evaluate(t), v) << t;
    }
    // A curve without keys has no end value to hold and gives 0.
    EXPECT_EQ(AnimationCurve{}.Evaluate(1.0f), 0.0f);
}

// ---- Bad input and snapshots ----

TEST_F(AnimatorTest, BadGraphIsRepairedAndBadCallsIgnored) {
    AnimatorGraph g;
    g.name = "Broken";
    g.parameters = {Param("Go", ParameterType::Trigger), Param("n", ParameterType::Int)};
    g.states = {State("A", Clip("A", 0.0f, true), "missing"), State("B", Clip("B", 1, false))};
    // Only the third survives. The first leads to a state that does not exist, the second loses
    // its sole condition to an unknown parameter, and the last has neither a condition nor an exit
    // time. The third keeps Go but loses n, since If does not suit an integer.
    g.transitions = {Transition("A", "Nowhere", {{"Go", ConditionMode::If, 0}}),
                     Transition("A", "B", {{"Ghost", ConditionMode::If, 0}}),  // no condition left
                     Transition("A", "B",
                                {{"Go", ConditionMode::If, 0},
                                 {"n", ConditionMode::If, 0}}),  // bad mode dropped
                     Transition("A", "B", {})};
    // No state has this name, so the animator starts in A, the first one.
    g.defaultState = "Z";
    AnimatorGraphRef graph = MakeAnimatorGraph(std::move(g));
    EXPECT_EQ(graph->transitions.size(), 1u);
    EXPECT_EQ(graph->transitions[0].conditions.size(), 1u);
    EXPECT_EQ(graph->states[0].clip.length, AnimationClip::kMinClipLength);
    EXPECT_TRUE(graph->states[0].speedParameter.empty());

    Animator& a = Make(graph);
    // Go is a trigger. Had this call set it, the next frame would already have left A for B.
    a.SetFloat("Go", 1.0f);  // wrong type
    a.SetBool("Ghost", true);
    EXPECT_EQ(a.GetInteger("Ghost"), 0);
    Frame(0.1f);
    EXPECT_TRUE(a.IsInState("A"));
    a.SetTrigger("Go");
    Frame(0.1f);
    EXPECT_TRUE(a.IsInState("B"));

    Animator* none = scene.CreateNode("NoGraph")->AddComponent<Animator>(nullptr);
    Frame(0.1f);
    // A null graph is replaced by one with a single state, so graph() can still be read and frames
    // still run.
    EXPECT_EQ(none->graph().states.size(), 1u);
}

TEST_F(AnimatorTest, DescribeListsStateAndParameters) {
    Animator& a = Make(SpiderGraph());
    a.SetFloat("walkingSpeed", 1.5f);
    a.SetInteger("AttackType", 2);
    a.SetBool("isDead", false);
    nlohmann::json out;
    Fields f(out);
    // No frame has run yet, so the starting state and the values written must be readable before
    // the first one. A trigger is listed as a bool.
    a.Describe(f);
    EXPECT_EQ(out["state"], "Walk");
    EXPECT_EQ(out["parameters"]["walkingSpeed"], 1.5);
    EXPECT_EQ(out["parameters"]["AttackType"], 2);
    EXPECT_EQ(out["parameters"]["isDead"], false);
    EXPECT_EQ(out["parameters"]["Attack"], false);
}

}  // namespace
}  // namespace hk
