/*
 * Keeps a process-wide list of scene builders and turns load and unload requests into entries in
 * the engine's pending queue. The request methods check the name at once but change no scene
 * themselves. LoadSceneNow does the real load: it makes room if needed, adds the new scene and
 * runs its builder between BeginConstruction and EndConstruction.
 */
#include "Scene.h"

#include "Engine.h"
#include "GameObject.h"
#include "Log.h"

#include <algorithm>
#include <map>

namespace {

// Scene builders are process-wide: they are code, registered once at start-up.
std::vector<std::pair<std::string, SceneManager::Builder>>& builders() {
    static std::vector<std::pair<std::string, SceneManager::Builder>> b;
    return b;
}

// The pointer leads into the vector, so it holds only until a new registration makes the vector
// grow.
const SceneManager::Builder* FindBuilder(std::string_view name) {
    for (auto& [n, b] : builders())
        if (n == name) return &b;
    return nullptr;
}

}  // namespace

// Destroyed roots that are still in roots_ are left out, so the result can be shorter than
// rootCount().
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    for (auto& r : roots_)
        if (!r->destroyed()) out.push_back(r.get());
    return out;
}

void SceneManager::RegisterScene(std::string name, Builder build) {
    // A repeated name replaces the builder in place, so SceneNames keeps the order of first
    // registration.
    for (auto& [n, b] : builders()) {
        if (n == name) {
            b = std::move(build);
            return;
        }
    }
    builders().emplace_back(std::move(name), std::move(build));
}

bool SceneManager::HasScene(std::string_view name) { return FindBuilder(name) != nullptr; }

std::vector<std::string> SceneManager::SceneNames() {
    std::vector<std::string> out;
    for (auto& [n, b] : builders()) out.push_back(n);
    return out;
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    // Checked here as well because a refused LoadSceneAsync returns an operation that already
    // reads as done, which looks the same as success.
    if (!HasScene(name)) {
        Debug::LogError("Scene '{}' couldn't be loaded because it is not registered", name);
        return false;
    }
    LoadSceneAsync(name, mode);
    return true;
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
    if (!HasScene(name)) {
        Debug::LogError("Scene '{}' couldn't be loaded because it is not registered", name);
        return AsyncOperation();
    }
    // The queue entry and the returned handle share this flag, so either may outlive the other.
    auto done = std::make_shared<bool>(false);
    Engine::current().pendingScenes_.push_back(
        {Engine::PendingScene::Kind::Load, std::string(name), mode, done});
    return AsyncOperation(done);
}

AsyncOperation SceneManager::UnloadSceneAsync(std::string_view name) {
    if (!GetSceneByName(name)) {
        Debug::LogError("Scene '{}' couldn't be unloaded because it is not loaded", name);
        return AsyncOperation();
    }
    auto done = std::make_shared<bool>(false);
    Engine::current().pendingScenes_.push_back(
        {Engine::PendingScene::Kind::Unload, std::string(name), LoadSceneMode::Additive, done});
    return AsyncOperation(done);
}

Scene* SceneManager::GetActiveScene() { return Engine::current().active_; }

bool SceneManager::SetActiveScene(Scene* scene) {
    // The pointer is read before the list is searched, so it must be null or a live scene.
    if (!scene || !scene->isLoaded()) return false;
    Engine& e = Engine::current();
    for (auto& s : e.scenes_) {
        if (s.get() == scene) {
            e.active_ = scene;
            return true;
        }
    }
    return false;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : Engine::current().scenes_)
        if (s->isLoaded() && s->name() == name) return s.get();
    return nullptr;
}

int SceneManager::sceneCount() { return static_cast<int>(Engine::current().scenes_.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& scenes = Engine::current().scenes_;
    if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
    return scenes[static_cast<size_t>(index)].get();
}

bool Engine::LoadSceneNow(std::string_view name, LoadSceneMode mode) {
    const SceneManager::Builder* build = FindBuilder(name);
    if (!build) {
        Debug::LogError("Scene '{}' couldn't be loaded because it is not registered", name);
        return false;
    }
    if (mode == LoadSceneMode::Single) {
        // Walking a copy keeps the loop valid if scenes_ changes during Unload, and keeps each old
        // scene alive until the block ends.
        auto old = scenes_;
        for (auto& s : old) Unload(*s);
        scenes_.clear();
    }
    scenes_.push_back(std::make_shared<Scene>(std::string(name)));
    Scene* scene = scenes_.back().get();
    // Set before the builder runs, so a builder of a single load already sees its own scene as
    // active.
    if (mode == LoadSceneMode::Single || !active_) active_ = scene;
    // Saved and put back so that a load started inside another build returns to the outer scene.
    Scene* previous = building_;
    building_ = scene;
    BeginConstruction();
    (*build)();
    building_ = previous;
    EndConstruction();
    Debug::LogDebug("scene '{}' loaded", name);
    return true;
}
