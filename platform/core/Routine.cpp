/*
 * Runs coroutines as routines owned by a component. Start takes over the coroutine's frame, lists
 * it and runs it to its first wait. A wait stores its condition, through Suspend, on the state
 * that g_current points to; the resume passes test that condition and continue from the recorded
 * leaf. Stopping marks the state and frees its frame, and Collect later drops the entry.
 */
#include "Routine.h"

#include "Component.h"
#include "Engine.h"
#include "GameObject.h"
#include "Log.h"
#include "Scheduler.h"

#include <algorithm>
#include <exception>

namespace {
// The routine being resumed (or started) now; awaitables record their wait on it.
thread_local RoutineState* g_current = nullptr;
}  // namespace

// ---- Routine ---------------------------------------------------------------------------------

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    // Returning the awaiting coroutine's handle continues it directly; with none, the no-op handle
    // gives control back to whoever called resume.
    if (auto c = h.promise().continuation) return c;
    return std::noop_coroutine();
}

// The exception is logged and goes no further. The routine then counts as finished, so one
// awaiting it is still continued.
void Routine::promise_type::unhandled_exception() {
    try {
        std::rethrow_exception(std::current_exception());
    } catch (const std::exception& e) {
        Debug::LogError("routine failed: {}", e.what());
    } catch (...) {
        Debug::LogError("routine failed with an unknown exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) handle_.destroy();
        // The exchange empties the source, so the frame has one owner and is destroyed once.
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> awaiting) noexcept {
    // The awaiting coroutine is noted before this one starts, since this one may run to its end
    // without suspending.
    handle_.promise().continuation = awaiting;
    return handle_;
}

bool Coroutine::running() const {
    auto s = state_.lock();
    return s && !s->stopped && s->top && !s->top.done();
}

void WaitInstruction::Suspend(std::coroutine_handle<> h, WaitKind kind, double seconds,
                              std::function<bool()> predicate) const {
    RoutineState* s = g_current;
    if (!s) {
        Debug::LogError("a wait was awaited outside a routine started with StartCoroutine");
        return;
    }
    Engine& e = Engine::current();
    // With nested routines this is the innermost one, so resuming enters it directly and not
    // through the top.
    s->leaf = h;
    s->wait = kind;
    // The cast truncates, so adding 0.5 rounds to the nearest nanosecond: 2.7 becomes 3.2 and then
    // 3.
    s->deadlineNs = e.timeNs() + static_cast<int64_t>(seconds * Engine::kNanos + 0.5);
    s->predicate = std::move(predicate);
    s->suspendFrame = e.frameCount();
    s->suspendFixedStep = e.fixedStepCount();
    s->suspendedAtEndOfFrame = e.inEndOfFrame();
}

// ---- Scheduler -------------------------------------------------------------------------------

RoutineState::~RoutineState() {
    if (top) top.destroy();
}

Scheduler::~Scheduler() = default;

RoutineState* Scheduler::Current() { return g_current; }

Coroutine Scheduler::Start(Component* owner, Routine routine) {
    // From here the handle is ours, so the refusal below must destroy it.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner->gameObject()->activeInHierarchy() || owner->destroyed()) {
        Debug::LogError("Coroutine couldn't be started because the game object '{}' is inactive!",
                        owner->gameObject()->name());
        h.destroy();
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->owner = owner;
    s->top = h;
    s->leaf = h;
    // Listed before its first run, so that StopAll called from inside that run finds it.
    routines_.push_back(s);
    Resume(*s);
    return Coroutine(s);
}

void Scheduler::Resume(RoutineState& s) {
    // A routine may start another while it runs, which nests this call; the outer one must be
    // current again afterwards.
    RoutineState* previous = g_current;
    g_current = &s;
    s.running = true;
    s.wait = WaitKind::None;
    // A copy, because a wait reached during the resume overwrites the stored leaf.
    std::coroutine_handle<> leaf = s.leaf;
    leaf.resume();
    s.running = false;
    g_current = previous;
    if (s.top.done()) {
        s.stopped = true;
        dirty_ = true;
    }
    // Covers both a finished routine and one stopped while it ran, whose frame could not be freed
    // under it.
    if (s.stopped && s.top) {
        s.top.destroy();
        s.top = {};
    }
}

void Scheduler::StopState(RoutineState& s) {
    if (s.stopped) return;
    s.stopped = true;
    dirty_ = true;
    // A routine that stops itself (directly or by deactivating its object) is freed once it suspends.
    if (!s.running && s.top) {
        s.top.destroy();
        s.top = {};
    }
}

void Scheduler::Stop(const Coroutine& handle) {
    if (auto s = handle.state_.lock()) StopState(*s);
}

void Scheduler::StopAll(const Component* owner) {
    for (auto& s : routines_)
        if (s->owner == owner) StopState(*s);
}

template <class Ready>
void Scheduler::ResumeWhere(Ready ready) {
    // Routines started while resuming join the end and are not resumed in this pass.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        // Fetched by index each time: a routine started during the pass may reallocate the vector,
        // while the state itself stays in place.
        RoutineState& s = *routines_[i];
        if (!s.stopped && s.wait != WaitKind::None && ready(s)) Resume(s);
    }
}

void Scheduler::ResumeFixedStep() {
    const int64_t step = Engine::current().fixedStepCount();
    ResumeWhere(
        [&](RoutineState& s) { return s.wait == WaitKind::FixedUpdate && s.suspendFixedStep < step; });
}

void Scheduler::ResumeFrame() {
    Engine& e = Engine::current();
    const int64_t frame = e.frameCount();
    const int64_t now = e.timeNs();
    ResumeWhere([&](RoutineState& s) {
        // Even a wait of zero seconds or a predicate that is already true lasts until a later
        // frame.
        if (s.suspendFrame >= frame) return false;
        switch (s.wait) {
            case WaitKind::NextFrame:
                return true;
            case WaitKind::Seconds:
                return now >= s.deadlineNs;
            case WaitKind::Until:
                // A missing predicate counts as fulfilled, so the routine does not wait forever.
                return !s.predicate || s.predicate();
            case WaitKind::While:
                return !s.predicate || !s.predicate();
            default:
                return false;
        }
    });
}

void Scheduler::ResumeEndOfFrame() {
    const int64_t frame = Engine::current().frameCount();
    ResumeWhere([&](RoutineState& s) {
        // A wait begun earlier in frame 10 ends in that frame's pass; one begun during the pass
        // itself holds until frame 11.
        return s.wait == WaitKind::EndOfFrame && !(s.suspendedAtEndOfFrame && s.suspendFrame == frame);
    });
}

void Scheduler::Collect() {
    if (!dirty_) return;
    dirty_ = false;
    // A state still running is kept, because Resume goes on using it after the coroutine returns.
    std::erase_if(routines_, [](auto& s) { return s->stopped && !s->running; });
}

int Scheduler::Count() const {
    // Stopped routines may still be listed until Collect, so the list's size would be too high.
    return static_cast<int>(
        std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->stopped; }));
}
