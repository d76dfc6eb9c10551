#pragma once
// Runs the routines of the main loop (see Routine.h). Internal to the runtime.
#include "Routine.h"

#include <memory>
#include <vector>

class Component;

struct RoutineState {
    Component* owner = nullptr;
    Routine::Handle top;
    std::coroutine_handle<> leaf;  // the innermost routine, where the wait was made
    WaitKind wait = WaitKind::None;
    int64_t deadlineNs = 0;
    std::function<bool()> predicate;
    int64_t suspendFrame = 0;
    int64_t suspendFixedStep = 0;
    bool suspendedAtEndOfFrame = false;
    bool running = false;
    bool stopped = false;

    ~RoutineState();
};

class Scheduler {
public:
    ~Scheduler();

    Coroutine Start(Component* owner, Routine routine);
    void Stop(const Coroutine& handle);
    void StopAll(const Component* owner);

    void ResumeFixedStep();
    void ResumeFrame();
    void ResumeEndOfFrame();
    // Frees finished and stopped routines.
    void Collect();

    int Count() const;
    static RoutineState* Current();

private:
    void Resume(RoutineState& s);
    void StopState(RoutineState& s);
    template <class Ready>
    void ResumeWhere(Ready ready);

    std::vector<std::shared_ptr<RoutineState>> routines_;
    bool dirty_ = false;
};
