/*
 * Builds the configured pools when the battle starts and hands out their inactive copies by key.
 * Start fills the static cache and records this manager as its builder, and the static Pull
 * methods look the key up there. A copy counts as free as soon as it is inactive, so callers give
 * it back by deactivating it.
 */
#include "PoolManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

#include <fmt/format.h>

namespace GamePlay {

Pool::Pool(std::string key_, Template poolObject_, int size_, Transform* parentingGroup_, bool expandable_)
    : key(std::move(key_)),
      poolObject(std::move(poolObject_)),
      size(size_),
      parentingGroup(parentingGroup_),
      expandable(expandable_) {
    for (int i = 0; i < size; ++i) AddObject(false);
}

GameObject* Pool::AddObject(bool active) {
    GameObject* copy =
        parentingGroup ? Object::Instantiate(poolObject, parentingGroup) : Object::Instantiate(poolObject);
    // The index is the pool's size before the copy is added, so the first copy of "Rocket" is
    // "Rocket_0000".
    copy->SetName(fmt::format("{}_{:04d}", poolObject.name(), pool.size()));
    copy->SetActive(active);
    pool.emplace_back(copy);
    return copy;
}

GameObject* Pool::Pull() {
    for (auto& copy : pool) {
        // Empty references are skipped, not refilled.
        if (copy && !copy->activeSelf()) {
            copy->SetActive(true);
            return copy.get();
        }
    }
    if (expandable) return AddObject(true);
    Debug::LogWarning("No available item from pool with key: {}", key);
    return nullptr;
}

PoolManager* PoolManager::instance() {
    if (PoolManager* manager = Instance()) return manager;
    Debug::LogError("There needs to be one active PoolManger script on a GameObject in your scene.");
    return nullptr;
}

void PoolManager::Start() {
    std::map<std::string, Pool, std::less<>> fresh;
    for (const PoolEntry& entry : pools) {
        Transform* parent = nullptr;
        if (!entry.parentingGroup.empty()) {
            Transform* group = transform()->Find(entry.parentingGroup);
            parent = group ? group : &GameObject::Create(entry.parentingGroup, transform())->transform();
        }
        // When two entries share a key, the later one replaces the earlier.
        fresh.insert_or_assign(entry.key,
                               Pool(entry.key, entry.poolObject, entry.size, parent, entry.expandable));
    }
    cache = std::move(fresh);
    cacheBuilder_ = this;
}

void PoolManager::OnDestroyInstance() {
    // If a newer manager has already rebuilt the cache, cacheBuilder_ names that one, and
    // destroying this one must not clear its pools.
    if (cacheBuilder_ != this) return;
    cache.clear();
    cacheBuilder_ = nullptr;
}

GameObject* PoolManager::Pull(std::string_view key) {
    if (!instance()) return nullptr;
    auto it = cache.find(key);
    if (it == cache.end()) {
        Debug::LogWarning("No pool with key: {}", key);
        return nullptr;
    }
    return it->second.Pull();
}

GameObject* PoolManager::Pull(std::string_view key, Vector3 position, Quaternion rotation) {
    GameObject* copy = Pull(key);
    if (copy) copy->transform().SetPositionAndRotation(position, rotation);
    return copy;
}

}  // namespace GamePlay
