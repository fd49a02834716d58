// Timed routines: first step at once, waits in scaled time, stop rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"

namespace hk {
namespace {

class RoutineHost : public Component {
public:
    HK_COMPONENT(RoutineHost)
    std::vector<std::string> log;

    // The wait is passed by value, so the coroutine keeps its own copy while suspended. The log
    // grows to 1, 2 and 3 entries as the steps pass, which lets tests tell progress by its size.
    Routine Steps(float wait) {
        log.push_back("first");
        co_await WaitSeconds{wait};
        log.push_back("after-wait");
        co_await WaitEndOfFrame{};
        log.push_back("end-of-frame");
    }
    // Never ends by itself. It ticks once when started and once per frame while it lives, so start
    // plus one frame gives two entries.
    Routine Forever() {
        for (;;) {
            log.push_back("tick");
            co_await WaitEndOfFrame{};
        }
    }
};

// The scene comes first because the node and the host are made from it. The host pointer is raw
// and must not be used once the node is gone.
struct Fixture {
    Scene scene;
    NodeHandle node = scene.CreateNode("n");
    RoutineHost* host = node->AddComponent<RoutineHost>();
};

TEST(Routine, FirstStepRunsAtOnce) {
    Fixture f;
    // The frame comes before the start, so the logged step can only have run inside StartRoutine.
    f.scene.Frame(0.01f);
    RoutineHandle h = f.host->StartRoutine(f.host->Steps(0.1f));
    EXPECT_TRUE(h);
    EXPECT_EQ(f.host->log, std::vector<std::string>{"first"});
}

TEST(Routine, WaitsFollowTimeScale) {
    struct Case {
        float timeScale;
        int framesUntilResume;  // frames of 0.1 s real time
    };
    // At full speed game time reaches 0.3 in the third frame, the first past 0.25. At half speed
    // each frame adds 0.05, so it takes five.
    for (Case tc : {Case{1.0f, 3}, Case{0.5f, 5}}) {
        Fixture f;
        f.scene.clock().timeScale = tc.timeScale;
        f.host->StartRoutine(f.host->Steps(0.25f));
        int frames = 0;
        // The cap of 100 makes a wait that never resumes fail the count below instead of hanging.
        while (f.host->log.size() < 2 && frames < 100) {
            f.scene.Frame(0.1f);
            ++frames;
        }
        EXPECT_EQ(frames, tc.framesUntilResume) << "time scale " << tc.timeScale;
        // The end-of-frame wait after a timed resume completes in the same frame.
        EXPECT_EQ(f.host->log.size(), 3u);
    }
}

TEST(Routine, StopByHandleAndTwiceIsHarmless) {
    Fixture f;
    RoutineHandle h = f.host->StartRoutine(f.host->Forever());
    f.scene.Frame(0.01f);
    EXPECT_EQ(f.host->log.size(), 2u);
    f.host->StopRoutine(h);
    // The handle now names a routine that has already been stopped.
    f.host->StopRoutine(h);
    f.scene.Frame(0.01f);
    EXPECT_EQ(f.host->log.size(), 2u);
    EXPECT_EQ(f.scene.routines().liveCount(), 0u);
}

TEST(Routine, StopsWithDeactivationAndDestruction) {
    enum class Way { Deactivate, DeactivateParent, MoveUnderInactiveParent, Destroy };
    struct Case {
        const char* name;
        Way way;
    };
    const Case cases[] = {{"own node deactivated", Way::Deactivate},
                          {"parent deactivated", Way::DeactivateParent},
                          {"moved under an inactive parent", Way::MoveUnderInactiveParent},
                          {"node destroyed", Way::Destroy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        NodeHandle parent = f.scene.CreateNode("parent");
        // Joined before the routine starts, so that switching off the parent is the only change
        // made while it runs.
        if (c.way == Way::DeactivateParent) f.node->SetParent(parent);
        f.host->StartRoutine(f.host->Forever());
        switch (c.way) {
            case Way::Deactivate:
                f.node->SetActive(false);
                break;
            case Way::DeactivateParent:
                parent->SetActive(false);
                break;
            case Way::MoveUnderInactiveParent:
                // The parent is already off, so the move alone makes the node inactive; its own
                // active flag stays on.
                parent->SetActive(false);
                f.node->SetParent(parent);
                break;
            case Way::Destroy:
                f.scene.Destroy(f.node);
                break;
        }
        // Destruction waits for the end of the frame, so the host can still be read here.
        const size_t before = f.host->log.size();
        f.scene.Frame(0.01f);
        // After that frame a destroyed node has taken its host along, so the log may be read only
        // in the other cases.
        if (c.way != Way::Destroy) {
            // Both are switched on, whichever the case turned off, so the node is truly active for
            // the next frame.
            parent->SetActive(true);
            f.node->SetActive(true);  // not resumed on reactivation
            f.scene.Frame(0.01f);
            EXPECT_EQ(f.host->log.size(), before);
        }
        EXPECT_EQ(f.scene.routines().liveCount(), 0u);
    }
}

TEST(Routine, DoesNotStartOnAnInactiveNode) {
    Fixture f;
    NodeHandle parent = f.scene.CreateNode("parent");
    f.node->SetParent(parent);
    parent->SetActive(false);
    // The capture is ended before the checks, so their own failure messages do not get mixed into
    // it.
    testing::internal::CaptureStderr();
    // The node's own flag is on; the inactive parent alone must block the start. Forever() here
    // only makes the coroutine, whose body has not run yet.
    const RoutineHandle h = f.host->StartRoutine(f.host->Forever());
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(h);
    EXPECT_TRUE(f.host->log.empty()) << "not even the first step";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("parent/n"), std::string::npos) << errors;
    // Shows that a refused start is dropped, not kept until the node wakes.
    parent->SetActive(true);
    f.scene.Frame(0.01f);
    EXPECT_EQ(f.scene.routines().liveCount(), 0u);
}

TEST(Routine, MethodOfOneComponentOwnedByAnother) {
    Fixture f;
    NodeHandle other = f.scene.CreateNode("other");
    RoutineHost* owner = other->AddComponent<RoutineHost>();
    owner->StartRoutine(f.host->Forever());  // f.host's method, owned by `owner`
    f.node->SetActive(false);                // the method's own node going away does not stop it
    f.scene.Frame(0.01f);
    // One tick from the start and one from the frame. Both land in f.host's log, since the body
    // runs on f.host whoever owns the routine.
    EXPECT_EQ(f.host->log.size(), 2u);
    other->SetActive(false);  // the owner's does
    f.scene.Frame(0.01f);
    EXPECT_EQ(f.host->log.size(), 2u);
}

TEST(Routine, RoutineThatStopsItself) {
    Fixture f;
    RoutineHandle self;
    struct Stopper : Component {
        HK_COMPONENT(Stopper)
        RoutineHandle* handle = nullptr;
        int steps = 0;
        Routine Run() {
            for (;;) {
                ++steps;
                // The body is still running here and goes on to the co_await below, so the
                // coroutine has to outlive this call.
                if (steps == 2) StopRoutine(*handle);
                co_await WaitEndOfFrame{};
            }
        }
    };
    auto* s = f.node->AddComponent<Stopper>();
    s->handle = &self;
    // The first step runs inside StartRoutine, before self is assigned. Stopping at the second
    // step means the handle is filled by the time it is read.
    self = s->StartRoutine(s->Run());
    // The first frame brings the second step and the stop. A routine still alive would reach six
    // steps by the fifth.
    for (int i = 0; i < 5; ++i) f.scene.Frame(0.01f);
    EXPECT_EQ(s->steps, 2);
    EXPECT_EQ(f.scene.routines().liveCount(), 0u);
}

}  // namespace
}  // namespace hk
