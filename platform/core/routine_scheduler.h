#pragma once
// Keeps every started routine of a scene and resumes them in the frame's routine phase.

#include <coroutine>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/routine.h"

namespace hk {

class RoutineScheduler {
public:
    explicit RoutineScheduler(Scene& scene) : scene_(scene) {}
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    /// Takes the routine over for `owner` and runs its first step.
    RoutineHandle Start(Component& owner, Routine routine);
    /// Stops one routine (harmless when it has already ended).
    void Stop(RoutineHandle handle);
    /// Resumes timed waits that are due, then end-of-frame waits (frame phase 5).
    void ResumeDue(float gameTime);
    /// Number of routines still alive (waiting or running).
    std::size_t liveCount() const { return routines_.size(); }
    bool IsRunning(RoutineHandle handle) const { return routines_.count(handle.id) != 0; }

    // Called by the awaiters.
    void WaitTime(uint64_t id, float seconds);
    void WaitFrameEnd(uint64_t id);

private:
    enum class Wait { None, Time, FrameEnd };
    struct Entry {
        std::coroutine_handle<Routine::promise_type> coroutine;
        ComponentHandle owner;
        Wait wait = Wait::None;
        float resumeAt = 0.0f;
        bool running = false;
        bool stopRequested = false;
    };

    void Resume(uint64_t id);
    void Finish(uint64_t id);

    Scene& scene_;
    uint64_t nextId_ = 1;
    std::unordered_map<uint64_t, Entry> routines_;
};

}  // namespace hk
