#pragma once
// The runtime: scenes, objects, the main loop, time, random numbers and routines. One engine is
// current at a time (tests make their own); the static facades (Time, Random, SceneManager,
// GameObject::Find...) reach it.
//
// One frame:
//   pending scene loads -> clock -> systems' BeginFrame (input) -> fixed steps, each:
//   FixedUpdate, systems' PhysicsStep (simulation and trigger callbacks), WaitForFixedUpdate routines
//   -> Update -> routines waiting a frame, seconds or a condition -> LateUpdate -> systems' Render
//   -> WaitForEndOfFrame routines -> deferred destruction.
// Start runs before a component's first FixedUpdate or Update.
#include "Clock.h"
#include "Object.h"
#include "Scene.h"
#include "Scheduler.h"
#include "Template.h"

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

class Component;
class GameObject;
class Transform;

// A platform layer hooked into the main loop (input, physics, rendering, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void BeginFrame() {}
    virtual void PhysicsStep(float dt) { (void)dt; }
    virtual void Render() {}
};

class Engine {
public:
    static constexpr int64_t kNanos = 1'000'000'000;

    explicit Engine(std::unique_ptr<Clock> clock = std::make_unique<VirtualClock>());
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull() { return current_; }

    void RunFrame();
    void RunFrames(int count);
    // Runs frames until `seconds` of game time have passed (or Quit was asked).
    void RunFor(double seconds);
    void Quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }

    // Systems run in the order added; the engine does not own them. Removing one is safe at any time.
    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // Loads a scene at once (before the first frame, or from tests).
    bool LoadSceneNow(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);

    // Time, in nanoseconds of game time.
    int64_t timeNs() const { return inFixed_ ? fixedTimeNs_ : timeNs_; }
    int64_t deltaNs() const { return inFixed_ ? fixedStepNs_ : deltaNs_; }
    int64_t fixedStepNs() const { return fixedStepNs_; }
    int64_t fixedTimeNs() const { return fixedTimeNs_; }
    int64_t frameCount() const { return frame_; }
    int64_t fixedStepCount() const { return fixedSteps_; }
    bool inFixedStep() const { return inFixed_; }
    bool inEndOfFrame() const { return inEndOfFrame_; }
    // True while the systems gather the frame's input (their BeginFrame).
    bool inInputPhase() const { return inInput_; }
    double realtimeSinceStartup() const;
    // Longest frame the game clock takes from the real clock; longer stalls are cut to this.
    void SetMaximumDeltaNs(int64_t ns) { maxDeltaNs_ = ns; }

    // A platform layer's per-engine state (a physics world, a nav mesh, the virtual input), made on first
    // use from `T(Engine&)` and destroyed with the engine, after its scenes were unloaded and in reverse
    // order of creation. Nothing of it outlives the engine.
    template <class T>
    T& Service();
    // The service if it was made, else null.
    template <class T>
    T* FindService() const;

    std::mt19937_64& random() { return random_; }
    Scheduler& scheduler() { return scheduler_; }

    // A hash over the loaded objects' names, activity and transforms, for determinism checks.
    uint64_t StateHash() const;
    int objectCount() const;

private:
    friend class Object;
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend struct SceneManager;
    friend struct Resources;

    struct PendingScene {
        enum class Kind { Load, Unload } kind;
        std::string name;
        LoadSceneMode mode;
        std::shared_ptr<bool> done;
    };
    struct PendingDestroy {
        Ref<Object> object;
        int64_t atNs;
    };

    // Object graph.
    Scene* creationScene();
    void AddRoot(Scene& scene, std::shared_ptr<GameObject> go);
    std::shared_ptr<GameObject> Detach(GameObject& go);
    void Reparent(GameObject& go, Transform* parent, bool worldPositionStays);
    void RegisterObject(GameObject& go);
    void RegisterComponent(Component& c);
    void UpdateActive(GameObject& go);
    void Wake(Component& c);
    void Enable(Component& c);
    void Disable(Component& c);
    void SyncRunFlag(Component& c);
    void FlagsChanged(uint32_t slot);
    template <void (Component::*Step)(), uint8_t Unused>
    void RunStep();
    void DestroyNow(Object& object);
    void DestroyTree(GameObject& go);
    void Unload(Scene& scene);

    // Construction scopes defer waking until a whole tree (a scene, a template copy) exists.
    void BeginConstruction() { ++constructing_; }
    void EndConstruction();
    GameObject* Build(const Template& t, Transform* parent, const Vector3* position,
                      const Quaternion* rotation);

    template <class Call>
    void ForEachSystem(Call call);
    void ApplyPendingScenes();
    void FlushStarts();
    void DestroyPending();
    void Compact();

    static Engine* current_;

    std::unique_ptr<Clock> clock_;
    std::vector<EngineSystem*> systems_;
    std::vector<std::shared_ptr<Scene>> scenes_;  // loaded scenes, in load order
    std::shared_ptr<Scene> persistent_;
    Scene* active_ = nullptr;
    Scene* building_ = nullptr;

    std::vector<GameObject*> objects_;    // creation order; null where destroyed
    std::vector<Component*> components_;  // creation order; null where destroyed
    std::vector<uint8_t> runFlags_;       // beside components_: runnable, and the steps it has not got
    uint64_t runFlagsStamp_ = 0;          // changes when the step lists must be made again from runFlags_
    std::vector<uint32_t> flagChanges_;   // slots whose runFlags_ changed since then, in order
    struct StepList {
        std::vector<uint32_t> slots;
        uint64_t stamp = ~uint64_t{0};
        size_t seen = 0;  // flagChanges_ already followed
    };
    StepList stepLists_[8];  // by the bit of the step's "not got" flag
    std::vector<Ref<Component>> toStart_;
    std::vector<Ref<Component>> toWake_;
    std::vector<PendingDestroy> toDestroy_;
    std::vector<PendingScene> pendingScenes_;
    std::vector<std::shared_ptr<void>> graveyard_;  // destroyed objects, freed at the end of the frame
    bool dirtyLists_ = false;
    int constructing_ = 0;

    struct ServiceSlot {
        const std::type_info* type;
        std::shared_ptr<void> object;
    };
    std::vector<ServiceSlot> services_;
    const uint64_t id_;             // unique among the engines of the process, for FindService's cache
    bool closingServices_ = false;  // the services are being destroyed

    Scheduler scheduler_;
    std::mt19937_64 random_;

    int64_t timeNs_ = 0, deltaNs_ = 0, fixedTimeNs_ = 0, lastClockNs_ = 0;
    int64_t fixedStepNs_ = 20'000'000;
    int64_t maxDeltaNs_ = (kNanos + 2) / 3;  // a third of a second, rounded up so 3 fps loses nothing
    int64_t frame_ = 0, fixedSteps_ = 0;
    bool inFixed_ = false, inEndOfFrame_ = false, inInput_ = false, quit_ = false;
    std::chrono::steady_clock::time_point realStart_;
};

template <class T>
T* Engine::FindService() const {
    // Layers ask for their service many times a frame (the screen size, the virtual input): the answer
    // is kept per type for the engine that gave it, and not while the services are being destroyed.
    struct Cached {
        uint64_t engine = 0;
        T* object = nullptr;
    };
    thread_local Cached cached;
    if (cached.engine == id_ && !closingServices_) return cached.object;
    for (auto& s : services_)
        if (*s.type == typeid(T)) {
            T* object = static_cast<T*>(s.object.get());
            if (!closingServices_) cached = {id_, object};
            return object;
        }
    return nullptr;
}

template <class T>
T& Engine::Service() {
    if (T* t = FindService<T>()) return *t;
    auto made = std::make_shared<T>(*this);
    T& ref = *made;
    services_.push_back({&typeid(T), std::move(made)});
    return ref;
}
