#pragma once
// Scenes by name. A scene is built by the function registered under its name; loading it single
// unloads every other scene (but the persistent one) first, loading it additively keeps them.
// Loads and unloads take effect at the start of the next frame, before anything else runs.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(roots_.size()); }

    explicit Scene(std::string name) : name_(std::move(name)) {}

private:
    friend class Engine;
    friend class GameObject;
    std::string name_;
    std::vector<std::shared_ptr<GameObject>> roots_;
    bool loaded_ = true;
};

enum class LoadSceneMode { Single, Additive };

// Progress of a scene load or unload; done once it has taken effect.
class AsyncOperation {
public:
    AsyncOperation() : done_(std::make_shared<bool>(true)) {}
    bool isDone() const { return *done_; }
    float progress() const { return *done_ ? 1.0f : 0.0f; }

private:
    friend class Engine;
    friend struct SceneManager;
    explicit AsyncOperation(std::shared_ptr<bool> done) : done_(std::move(done)) {}
    std::shared_ptr<bool> done_;
};

struct SceneManager {
    using Builder = std::function<void()>;

    // Registers the function that builds the scene `name`; it creates the scene's objects.
    static void RegisterScene(std::string name, Builder build);
    static bool HasScene(std::string_view name);
    static std::vector<std::string> SceneNames();

    // False (and one error line) when no scene of that name is registered.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static AsyncOperation UnloadSceneAsync(std::string_view name);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    static Scene* GetSceneByName(std::string_view name);
    // Loaded scenes, the persistent one not counted.
    static int sceneCount();
    static Scene* GetSceneAt(int index);
};
