/*
 * Drives the frame loop and the lifecycle of scenes, objects and components. Activity changes go
 * through UpdateActive to Wake, Enable and Disable, which keep one flag byte per component slot;
 * RunStep calls the components whose flags allow a step. Destruction empties slots at once but
 * parks the objects in graveyard_, so a callback can destroy its own object and still return into
 * it. Slots are renumbered only in Compact, after the frame's steps.
 */
#include "Engine.h"

#include "Component.h"
#include "GameObject.h"
#include "Log.h"
#include "Transform.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>
#include <thread>

Engine* Engine::current_ = nullptr;

namespace {
constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";
constexpr const char* kStartSceneName = "Untitled";
}  // namespace

namespace {
// Ids start at 1, so the 0 in FindService's empty cache matches no engine. Unlike an address, an
// id is not reused when a later engine takes the same memory.
uint64_t NextEngineId() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}
}  // namespace

Engine::Engine(std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)),
      id_(NextEngineId()),
      random_(1),
      realStart_(std::chrono::steady_clock::now()) {
    assert(!current_ && "one engine at a time");
    current_ = this;
    persistent_ = std::make_shared<Scene>(kPersistentSceneName);
    scenes_.push_back(std::make_shared<Scene>(kStartSceneName));
    active_ = scenes_.back().get();
}

Engine::~Engine() {
    // Tear down as a scene change would, so that OnDisable and OnDestroy run while the engine exists.
    for (auto& s : scenes_) Unload(*s);
    Unload(*persistent_);
    scheduler_.Collect();
    graveyard_.clear();
    // With this set, FindService skips its cached pointer and searches services_, so looking up a
    // service already popped gives null.
    closingServices_ = true;
    while (!services_.empty()) services_.pop_back();
    current_ = nullptr;
}

Engine& Engine::current() {
    assert(current_ && "no engine: create one before using the runtime");
    return *current_;
}

double Engine::realtimeSinceStartup() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - realStart_).count();
}

void Engine::AddSystem(EngineSystem* system) { systems_.push_back(system); }

void Engine::RemoveSystem(EngineSystem* system) {
    // A system may leave from inside a callback of the loop below: blank it now, drop it after the frame.
    std::replace(systems_.begin(), systems_.end(), system, static_cast<EngineSystem*>(nullptr));
}

template <class Call>
void Engine::ForEachSystem(Call call) {
    // The index, and the size read anew on each pass, let a callback add systems: push_back may
    // move the array, and the newcomer still gets this call.
    for (size_t i = 0; i < systems_.size(); ++i)
        if (EngineSystem* s = systems_[i]) call(*s);
}

// ---- main loop -------------------------------------------------------------------------------

void Engine::RunFrame() {
    ApplyPendingScenes();

    int64_t now = clock_->NextFrame();
    // A stall is cut to maxDeltaNs_ and a reading that goes back counts as 0. lastClockNs_ still
    // takes the raw reading, so the cut time is dropped for good: a 2 s stall moves game time
    // about 0.333 s by default.
    int64_t delta = std::clamp<int64_t>(now - lastClockNs_, 0, maxDeltaNs_);
    lastClockNs_ = now;
    ++frame_;
    deltaNs_ = delta;
    timeNs_ += delta;

    inInput_ = true;
    ForEachSystem([](EngineSystem& s) { s.BeginFrame(); });
    inInput_ = false;

    // Runs the whole steps that fit and carries the rest over. At 60 fps with 20 ms steps, frame 1
    // reaches 16.67 ms and runs none; frame 2 reaches 33.33 ms and runs one, leaving 13.33 ms.
    while (fixedTimeNs_ + fixedStepNs_ <= timeNs_) {
        fixedTimeNs_ += fixedStepNs_;
        ++fixedSteps_;
        inFixed_ = true;
        FlushStarts();
        RunStep<&Component::FixedUpdate, Component::kNoFixedUpdate>();
        const float dt = static_cast<float>(fixedStepNs_) / kNanos;
        ForEachSystem([dt](EngineSystem& s) { s.PhysicsStep(dt); });
        scheduler_.ResumeFixedStep();
        inFixed_ = false;
    }

    FlushStarts();
    RunStep<&Component::Update, Component::kNoUpdate>();
    scheduler_.ResumeFrame();
    RunStep<&Component::LateUpdate, Component::kNoLateUpdate>();
    ForEachSystem([](EngineSystem& s) { s.Render(); });

    inEndOfFrame_ = true;
    scheduler_.ResumeEndOfFrame();
    inEndOfFrame_ = false;

    // The order matters: DestroyPending empties slots, Compact closes the gaps, and the objects
    // are freed last, when the slot lists no longer hold them.
    DestroyPending();
    scheduler_.Collect();
    Compact();
    std::erase(systems_, nullptr);
    graveyard_.clear();
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count && !quit_; ++i) RunFrame();
}

void Engine::RunFor(double seconds) {
    const int64_t end = timeNs_ + static_cast<int64_t>(seconds * kNanos + 0.5);
    while (!quit_ && timeNs_ < end) RunFrame();
}

template <void (Component::*Step)(), uint8_t Unused>
void Engine::RunStep() {
    // Each step keeps the slots of the components that run it, in slot order; most components (colliders,
    // renderers) have no step at all. The list follows the slots whose flags changed since it last ran,
    // and is made again from the dense flags after the slots were renumbered or too many changed. The
    // flags are checked again per call, since a step may switch others off (and a destroyed component's
    // flags are cleared without a change being logged). Components added by a step join the end and wait
    // for the next frame.
    StepList& list = stepLists_[std::countr_zero(Unused)];
    // Tests two bits at once. For Update the mask is 1 | 4 = 5: flags 3 (runnable, no FixedUpdate)
    // give 1 and run; flags 5 (runnable, no Update) give 5 and do not.
    auto runs = [this](uint32_t i) {
        return (runFlags_[i] & (Component::kRunnable | Unused)) == Component::kRunnable;
    };
    if (list.stamp != runFlagsStamp_) {
        list.slots.clear();
        for (uint32_t i = 0; i < runFlags_.size(); ++i)
            if (runs(i)) list.slots.push_back(i);
        list.stamp = runFlagsStamp_;
    } else {
        // Each logged slot is judged by its flags as they are now, so repeated or cancelled
        // changes come out right. Inserting at the lower bound keeps the list sorted, as the
        // search and the slot order need.
        for (size_t k = list.seen; k < flagChanges_.size(); ++k) {
            const uint32_t i = flagChanges_[k];
            auto at = std::lower_bound(list.slots.begin(), list.slots.end(), i);
            const bool listed = at != list.slots.end() && *at == i;
            if (runs(i) && !listed) list.slots.insert(at, i);
            if (!runs(i) && listed) list.slots.erase(at);
        }
    }
    // Noted before the calls, so changes they log are followed when this step next runs.
    list.seen = flagChanges_.size();
    const size_t n = list.slots.size();
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = list.slots[k];
        if (!runs(i)) continue;
        Component* c = components_[i];
        (c->*Step)();
        // The base class steps set a bit in unusedSteps_, so a component without an override is
        // called once and then leaves the list.
        if (c->unusedSteps_ & ~runFlags_[i]) {
            runFlags_[i] |= c->unusedSteps_;
            FlagsChanged(i);
        }
    }
}

void Engine::FlagsChanged(uint32_t slot) {
    // Past this many, remaking the lists from the flags is cheaper than following the changes.
    constexpr size_t kMaxLoggedChanges = 1024;
    // The change that overflows the log needs no entry: callers write runFlags_ first, and the new
    // stamp has the lists rebuilt from it.
    if (flagChanges_.size() >= kMaxLoggedChanges) {
        flagChanges_.clear();
        ++runFlagsStamp_;
        return;
    }
    flagChanges_.push_back(slot);
}

void Engine::SyncRunFlag(Component& c) {
    if (c.destroyed()) return;
    uint8_t& f = runFlags_[c.slot_];
    const auto now = static_cast<uint8_t>((f & ~Component::kRunnable) |
                                          (c.live_ && c.started_ ? Component::kRunnable : 0));
    if (now == f) return;
    f = now;
    FlagsChanged(static_cast<uint32_t>(c.slot_));
}

void Engine::FlushStarts() {
    // Start may create components that need starting too; they join the end of the list.
    for (size_t i = 0; i < toStart_.size(); ++i) {
        Component* c = toStart_[i].get();
        // A component may be queued twice, or disabled since. A disabled one is dropped here, and
        // Enable queues it again while it is unstarted. started_ is set before Start, so toggling
        // inside Start queues nothing.
        if (c && c->live_ && !c->started_) {
            c->started_ = true;
            SyncRunFlag(*c);
            c->Start();
        }
    }
    toStart_.clear();
}

// ---- scenes ----------------------------------------------------------------------------------

Scene* Engine::creationScene() { return building_ ? building_ : active_; }

void Engine::ApplyPendingScenes() {
    // Taken out first, so requests made while these are applied wait for the next frame.
    auto pending = std::move(pendingScenes_);
    pendingScenes_.clear();
    for (auto& p : pending) {
        if (p.kind == PendingScene::Kind::Load) {
            LoadSceneNow(p.name, p.mode);
        } else {
            for (auto& s : scenes_) {
                if (s->loaded_ && s->name_ == p.name) {
                    Unload(*s);
                    break;
                }
            }
            std::erase_if(scenes_, [](auto& s) { return !s->loaded_; });
            if (!active_ || !active_->loaded_) active_ = scenes_.empty() ? nullptr : scenes_.front().get();
        }
        *p.done = true;
    }
}

void Engine::Unload(Scene& scene) {
    // A copy, because DestroyNow removes each root from scene.roots_. It also keeps the roots
    // alive, so one already destroyed by another's callback can be passed on and is skipped there.
    auto roots = scene.roots_;
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyNow(**it);
    scene.loaded_ = false;
    if (active_ == &scene) active_ = nullptr;
}

// ---- object graph ----------------------------------------------------------------------------

void Engine::AddRoot(Scene& scene, std::shared_ptr<GameObject> go) {
    go->scene_ = &scene;
    go->transform_.parent_ = nullptr;
    go->transform_.Touch();
    scene.roots_.push_back(std::move(go));
}

std::shared_ptr<GameObject> Engine::Detach(GameObject& go) {
    auto& owner = go.transform_.parent_ ? go.transform_.parent_->children_ : go.scene_->roots_;
    // From the back: the newest objects go first, and a scene unloads from its last root.
    auto rit = std::find_if(owner.rbegin(), owner.rend(), [&](auto& p) { return p.get() == &go; });
    assert(rit != owner.rend());
    std::shared_ptr<GameObject> held = std::move(*rit);
    owner.erase(std::next(rit).base());
    go.transform_.parent_ = nullptr;
    go.scene_ = nullptr;
    return held;
}

void Engine::Reparent(GameObject& go, Transform* parent, bool worldPositionStays) {
    Vector3 pos = go.transform_.position();
    Quaternion rot = go.transform_.rotation();
    Vector3 scale = go.transform_.lossyScale();
    Scene* scene = go.scene();
    auto held = Detach(go);
    if (parent) {
        go.transform_.parent_ = parent;
        go.transform_.Touch();
        parent->children_.push_back(std::move(held));
    } else {
        AddRoot(*scene, std::move(held));
    }
    if (worldPositionStays) {
        go.transform_.SetPosition(pos);
        go.transform_.SetRotation(rot);
        // World scale is divided by the parent's: 6 under a parent of 2 becomes 3. A parent axis
        // of 0 gives 0 instead of a division by zero.
        Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        go.transform_.localScale_ = {ps.x != 0 ? scale.x / ps.x : 0, ps.y != 0 ? scale.y / ps.y : 0,
                                     ps.z != 0 ? scale.z / ps.z : 0};
        go.transform_.Touch();
    }
    UpdateActive(go);
}

void Engine::RegisterObject(GameObject& go) {
    go.slot_ = objects_.size();
    objects_.push_back(&go);
}

void Engine::RegisterComponent(Component& c) {
    c.slot_ = components_.size();
    components_.push_back(&c);
    runFlags_.push_back(0);
}

void Engine::UpdateActive(GameObject& go) {
    Transform* parent = go.transform_.parent_;
    bool now = go.activeSelf_ && (!parent || parent->gameObject_->activeInHierarchy_) && !go.destroyed();
    if (now == go.activeInHierarchy_) return;
    // Stored before the callbacks, since Wake and Enable read it, and before the children, whose
    // own state is worked out from it.
    go.activeInHierarchy_ = now;
    // Callbacks may add components or children; walk copies.
    auto comps = go.components_;
    for (auto& c : comps) {
        if (c->destroyed()) continue;
        if (now) {
            Wake(*c);
        } else {
            Disable(*c);
        }
    }
    if (!now) {
        // Comes after the OnDisable calls, so routines started in them stop too. enabled_ is left
        // alone, so reactivation enables the same components again.
        for (auto& c : comps) scheduler_.StopAll(c.get());
    }
    auto children = go.transform_.children_;
    for (auto& child : children) UpdateActive(*child);
}

void Engine::Wake(Component& c) {
    if (constructing_ > 0) {
        toWake_.push_back(&c);
        return;
    }
    GameObject& go = *c.gameObject_;
    if (!go.activeInHierarchy_ || c.destroyed()) return;
    if (!c.awakened_) {
        // Set first, so a callback that leads back here does not run Awake twice.
        c.awakened_ = true;
        if (!c.BeforeAwake()) return;
        c.Awake();
    }
    // Read after Awake, which may have disabled the component; then OnEnable is not delivered.
    if (c.enabled_) Enable(c);
}

void Engine::Enable(Component& c) {
    if (c.live_ || c.destroyed() || !c.awakened_ || !c.gameObject_->activeInHierarchy_) return;
    c.live_ = true;
    SyncRunFlag(c);
    c.OnEnable();
    if (!c.started_) toStart_.push_back(&c);
}

void Engine::Disable(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    SyncRunFlag(c);
    c.OnDisable();
}

void Engine::EndConstruction() {
    if (--constructing_ > 0) return;
    // Waking may start further construction (a component instantiating in Awake); that adds to the end.
    for (size_t i = 0; i < toWake_.size(); ++i) {
        if (Component* c = toWake_[i].get()) Wake(*c);
    }
    toWake_.clear();
}

GameObject* Engine::Build(const Template& t, Transform* parent, const Vector3* position,
                          const Quaternion* rotation) {
    if (!t) {
        Debug::LogError("Instantiate: the template '{}' is empty", t.name());
        return nullptr;
    }
    BeginConstruction();
    GameObject* root = parent ? GameObject::Create(t.name(), parent) : GameObject::Create(t.name());
    t.build_(*root);
    // Placed before the scope ends, so Awake already sees the final position and rotation.
    if (position) root->transform().SetPosition(*position);
    if (rotation) root->transform().SetRotation(*rotation);
    EndConstruction();
    return root;
}

// ---- destruction -----------------------------------------------------------------------------

void Engine::DestroyTree(GameObject& go) {
    go.destroyed_ = true;
    // Set to null, not erased, so other slot numbers and running loops stay right until Compact.
    objects_[go.slot_] = nullptr;
    for (auto& c : go.components_) {
        if (c->destroyed()) continue;
        // A component on an object that was never active got no Awake and so gets no OnDestroy.
        if (c->awakened_) c->OnDestroy();
        scheduler_.StopAll(c.get());
        c->destroyed_ = true;
        components_[c->slot_] = nullptr;
        runFlags_[c->slot_] = 0;
    }
    for (auto& child : go.transform_.children_) DestroyTree(*child);
}

void Engine::DestroyNow(Object& object) {
    if (object.destroyed()) return;
    dirtyLists_ = true;
    if (auto* go = dynamic_cast<GameObject*>(&object)) {
        // Everything below goes inactive first (OnDisable), then is destroyed (OnDestroy).
        go->activeSelf_ = false;
        UpdateActive(*go);
        DestroyTree(*go);
        // The root holds its components and children, so parking this one pointer keeps the whole
        // tree in memory.
        graveyard_.push_back(Detach(*go));
        return;
    }
    if (auto* c = dynamic_cast<Component*>(&object)) {
        Disable(*c);
        if (c->awakened_) c->OnDestroy();
        scheduler_.StopAll(c);
        c->destroyed_ = true;
        components_[c->slot_] = nullptr;
        runFlags_[c->slot_] = 0;
        c->gameObject_->lookups_.clear();
        auto& list = c->gameObject_->components_;
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; });
        if (it != list.end()) {
            // Parked, not freed, since the component's own callback may be running.
            graveyard_.push_back(std::move(*it));
            list.erase(it);
        }
    }
}

void Engine::DestroyPending() {
    // Destroying may queue further destruction (OnDestroy destroying something else): loop until done.
    while (true) {
        // Due entries are moved out before they are destroyed, because callbacks may append to
        // toDestroy_ and invalidate its iterators. Later ones stay queued: an atNs of 3 s waits
        // while timeNs_ is 2.9 s.
        std::vector<PendingDestroy> due;
        for (auto it = toDestroy_.begin(); it != toDestroy_.end();) {
            if (!it->object) {
                it = toDestroy_.erase(it);
            } else if (it->atNs <= timeNs_) {
                due.push_back(std::move(*it));
                it = toDestroy_.erase(it);
            } else {
                ++it;
            }
        }
        if (due.empty()) return;
        for (auto& d : due)
            if (Object* o = d.object.get()) DestroyNow(*o);
    }
}

void Engine::Compact() {
    if (!dirtyLists_) return;
    dirtyLists_ = false;
    std::erase(objects_, nullptr);
    for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
    size_t kept = 0;
    for (size_t i = 0; i < components_.size(); ++i) {
        // From A, null, C the loop moves C and its flags from slot 2 to 1 and ends with kept at 2.
        // kept does not pass i, so no unread entry is overwritten.
        if (!components_[i]) continue;
        components_[kept] = components_[i];
        runFlags_[kept] = runFlags_[i];
        components_[kept]->slot_ = kept;
        ++kept;
    }
    components_.resize(kept);
    runFlags_.resize(kept);
    // The log and the step lists hold old slot numbers: the log is emptied, and the new stamp has
    // the lists remade.
    flagChanges_.clear();
    ++runFlagsStamp_;
}

// ---- queries ---------------------------------------------------------------------------------

int Engine::objectCount() const {
    return static_cast<int>(
        std::count_if(objects_.begin(), objects_.end(), [](auto* o) { return o != nullptr; }));
}

uint64_t Engine::StateHash() const {
    // FNV-1a over values that a run produces; pointers and addresses never enter it.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t size) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    // Creation order is part of the hash, while null gaps are skipped, so the result is the same
    // before and after Compact.
    for (const GameObject* go : objects_) {
        if (!go) continue;
        mix(go->name().data(), go->name().size());
        bool active = go->activeInHierarchy();
        mix(&active, sizeof active);
        Vector3 p = go->transform().localPosition();
        Quaternion q = go->transform().localRotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
    }
    mix(&timeNs_, sizeof timeNs_);
    mix(&fixedSteps_, sizeof fixedSteps_);
    return h;
}
