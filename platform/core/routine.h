#pragma once
// Timed routines: C++20 coroutines started on a component. Starting one runs its first step at
// once, up to its first wait; it then resumes in the frame's routine phase.
//
//     Routine Blink() {
//         co_await WaitSeconds{0.25f};   // scaled seconds
//         co_await WaitEndOfFrame{};
//     }
//     RoutineHandle h = StartRoutine(Blink());   // on a component
//     StopRoutine(h);                            // harmless if already stopped or finished

#include <coroutine>
#include <cstdint>
#include <utility>

namespace hk {

class RoutineScheduler;

/// Names one started routine; 0 is none.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

/// The return type of a routine. It does nothing until a component starts it.
class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        uint64_t id = 0;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    /// Hands the coroutine frame over to the scheduler.
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

private:
    std::coroutine_handle<promise_type> handle_;
};

/// Waits this many seconds of scaled game time.
struct WaitSeconds {
    float seconds = 0.0f;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

/// Waits until the end of the current frame (the routine phase, after the timed waits).
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

}  // namespace hk
