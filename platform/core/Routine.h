#pragma once
// Routines: C++20 coroutines that a component runs over several frames.
//
//   Routine Blink() {
//       while (true) {
//           Show(!shown);
//           co_await WaitForSeconds{0.2f};
//       }
//   }
//   StartCoroutine(Blink());
//
// A routine may co_await another Routine, which runs inside it and resumes it when done.
// The runtime's scheduler resumes each waiting routine at its point of the main loop:
// WaitForFixedUpdate after each fixed step's physics, NextFrame / WaitForSeconds / WaitUntil /
// WaitWhile after Update, WaitForEndOfFrame after rendering. A routine never resumes in the same
// frame phase it suspended in.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    // Awaiting a routine runs it as part of the awaiting one.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept;
    void await_resume() const noexcept {}

    Handle release() { return std::exchange(handle_, {}); }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

struct RoutineState;

// Handle of a started routine, for StopCoroutine. It reads as finished once the routine ends or stops.
class Coroutine {
public:
    Coroutine() = default;
    bool running() const;

private:
    friend class Scheduler;
    explicit Coroutine(std::weak_ptr<RoutineState> s) : state_(std::move(s)) {}
    std::weak_ptr<RoutineState> state_;
};

enum class WaitKind : uint8_t { None, NextFrame, Seconds, Until, While, FixedUpdate, EndOfFrame };

// Base of the awaitables: records what the current routine waits for.
struct WaitInstruction {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}

protected:
    void Suspend(std::coroutine_handle<> h, WaitKind kind, double seconds = 0,
                 std::function<bool()> predicate = {}) const;
};

struct NextFrame : WaitInstruction {
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, WaitKind::NextFrame); }
};

struct WaitForSeconds : WaitInstruction {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, WaitKind::Seconds, seconds); }
};

struct WaitUntil : WaitInstruction {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, WaitKind::Until, 0, predicate); }
};

struct WaitWhile : WaitInstruction {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, WaitKind::While, 0, predicate); }
};

struct WaitForFixedUpdate : WaitInstruction {
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, WaitKind::FixedUpdate); }
};

struct WaitForEndOfFrame : WaitInstruction {
    void await_suspend(std::coroutine_handle<> h) const { Suspend(h, WaitKind::EndOfFrame); }
};
