#pragma once
// Named pools of ready copies of a template, for short-lived battle objects (rockets, hit sparks,
// explosions, kill-feed entries). The pool owns its copies; a copy returns to its pool by being
// deactivated.
#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Template.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class GameObject;
class Transform;

namespace GamePlay {

class Pool {
public:
    Pool() = default;
    // Makes `size` inactive copies at once.
    Pool(std::string key, Template poolObject, int size, Transform* parentingGroup, bool expandable);

    std::string key;
    Template poolObject;
    int size = 0;
    Transform* parentingGroup = nullptr;  // parent of the copies, or none
    bool expandable = false;              // may grow when every copy is in use
    std::vector<Ref<GameObject>> pool;    // the copies, in creation order

    // The first inactive copy, activated; when all are active a new active copy if the pool may grow,
    // else null after the warning "No available item from pool with key: " + key.
    GameObject* Pull();
    // Copies the template as "<name>_<index, four digits>" under parentingGroup.
    GameObject* AddObject(bool active);
};

// A configured pool, as the content gives it.
struct PoolEntry {
    std::string key;
    Template poolObject;
    int size = 0;
    std::string parentingGroup;  // name of a group object made under the pool manager; empty: none
    bool expandable = false;
};

class PoolManager : public SceneSingleton<PoolManager> {
public:
    std::vector<PoolEntry> pools;  // set in the battle's layout

    // The pools by key, shared by the process; each battle's pool manager rebuilds it when it starts.
    static inline std::map<std::string, Pool, std::less<>> cache;

    // The pool manager of the loaded battle; null, with the error "There needs to be one active
    // PoolManger script on a GameObject in your scene.", when there is none.
    static PoolManager* instance();

    // A free copy from the pool `key`, or null (no such pool, or a fixed pool all in use).
    static GameObject* Pull(std::string_view key);
    static GameObject* Pull(std::string_view key, Vector3 position, Quaternion rotation);

protected:
    void Start() override;
    // The copies go with the battle scene, so its pools go with them.
    void OnDestroyInstance() override;

private:
    static inline const PoolManager* cacheBuilder_ = nullptr;  // the manager whose copies `cache` holds
};

}  // namespace GamePlay
