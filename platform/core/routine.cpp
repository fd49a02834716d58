/*
 * Runs coroutines on behalf of components. Start files a coroutine under a fresh id and runs it at
 * once; each wait it reaches records in its map entry what it is waiting for, and ResumeDue
 * continues those that are due. Finish takes the entry out of the map and out of the owner's list,
 * then destroys the frame.
 */
#include "platform/core/routine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/routine_scheduler.h"
#include "platform/core/scene.h"

namespace hk {

// ---- Routine ----

void Routine::promise_type::unhandled_exception() {
    std::fputs("hexkeep: a routine threw an exception; routines must not throw\n", stderr);
    std::abort();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = std::exchange(other.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    // Start fills in the promise's scheduler and id before the first resume, so a wait can rely on
    // both.
    h.promise().scheduler->WaitTime(h.promise().id, seconds);
}

void WaitEndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    h.promise().scheduler->WaitFrameEnd(h.promise().id);
}

// ---- Scheduler ----

RoutineScheduler::~RoutineScheduler() {
    for (auto& [id, e] : routines_) e.coroutine.destroy();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
    auto coroutine = routine.Release();
    if (!coroutine) return {};
    const uint64_t id = nextId_++;
    coroutine.promise().scheduler = this;
    coroutine.promise().id = id;
    routines_.emplace(id, Entry{coroutine, owner.handle()});
    // Listed before the first run, because the routine may end during it and Finish must find the
    // id to remove.
    owner.routines_.push_back(id);
    Resume(id);
    return RoutineHandle{id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    auto it = routines_.find(handle.id);
    if (it == routines_.end()) return;
    if (it->second.running) {
        // A routine stopping itself: its frame is destroyed once it suspends.
        it->second.stopRequested = true;
        return;
    }
    Finish(handle.id);
}

void RoutineScheduler::WaitTime(uint64_t id, float seconds) {
    auto& e = routines_.at(id);
    e.wait = Wait::Time;
    // At time 2.0, waiting 0.5 makes it due in the first ResumeDue given 2.5 or more.
    e.resumeAt = scene_.clock().time + seconds;
}

void RoutineScheduler::WaitFrameEnd(uint64_t id) {
    routines_.at(id).wait = Wait::FrameEnd;
}

void RoutineScheduler::Resume(uint64_t id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    Entry& e = it->second;
    e.wait = Wait::None;
    e.running = true;
    auto coroutine = e.coroutine;
    coroutine.resume();
    // The map may have rehashed while the routine ran (it may start others).
    Entry& after = routines_.at(id);
    after.running = false;
    // Stop only flags a running routine, so its frame is destroyed here, after it has suspended.
    if (coroutine.done() || after.stopRequested) Finish(id);
}

void RoutineScheduler::Finish(uint64_t id) {
    auto it = routines_.find(id);
    if (it == routines_.end()) return;
    Entry e = it->second;
    // Erased before the frame is destroyed: destructors of the routine's locals may call Stop,
    // which then finds nothing.
    routines_.erase(it);
    if (Component* owner = e.owner.get()) {
        auto& ids = owner->routines_;
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    }
    e.coroutine.destroy();
}

void RoutineScheduler::ResumeDue(float gameTime) {
    // Ids grow with start order, so sorting them resumes routines in the order they were started.
    std::vector<uint64_t> due;
    for (const auto& [id, e] : routines_) {
        if (e.wait == Wait::Time && gameTime >= e.resumeAt) due.push_back(id);
    }
    std::sort(due.begin(), due.end());
    // An id stopped by an earlier routine in this list is no longer in the map, and Resume skips
    // it.
    for (uint64_t id : due) Resume(id);

    due.clear();
    // Collected after the timed pass, so a routine that has just begun a frame-end wait there
    // continues in this same call.
    for (const auto& [id, e] : routines_) {
        if (e.wait == Wait::FrameEnd) due.push_back(id);
    }
    std::sort(due.begin(), due.end());
    for (uint64_t id : due) Resume(id);
}

}  // namespace hk
