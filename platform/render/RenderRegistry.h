#pragma once
// The drawable components (and cameras and lights) that are enabled and active in the hierarchy, in the
// order they became so.
// They add themselves in OnEnable and leave in OnDisable, so the renderer never scans the scenes and an
// inactive object is never drawn. One per engine.
#include <algorithm>
#include <vector>

class Camera;
class Engine;
class Light;
class LineRenderer;
class MeshRenderer;
class ParticleSystem;

class RenderRegistry {
public:
    explicit RenderRegistry(Engine&) {}

    // The current engine's registry (made on first use).
    static RenderRegistry& current();

    std::vector<MeshRenderer*> meshes;
    std::vector<LineRenderer*> lines;
    std::vector<ParticleSystem*> particles;
    std::vector<Light*> lights;
    std::vector<Camera*> cameras;
    // Whether a renderer draws this engine's frames: it says so at the start of each frame it draws.
    // Headless nothing does, and what only changes the look can be left undone.
    bool drawn = false;

    template <class T>
    static void Add(std::vector<T*>& list, T* item) {
        list.push_back(item);
    }
    // Keeps the order of the others, so "the first light" stays the first.
    template <class T>
    static void Remove(std::vector<T*>& list, T* item) {
        if (auto it = std::find(list.begin(), list.end(), item); it != list.end()) list.erase(it);
    }
};
