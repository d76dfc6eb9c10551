#pragma once
// The configured pools. Each file of content/pools/ gives one pool: its key, how many copies are made up
// front, whether it may grow, the group its copies go under, and the look of its template (nodes, as
// robots give them) with what the key needs: a rocket's body and explosion point, a feed entry's texts,
// an effect's time before it returns to its pool, an effect's sounds played by id.
#include "ContentModel.h"
#include "battle/match/PoolManager.h"

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GamePlay {

struct RocketData {
    float radius = 0.5f;         // world units, of the trigger capsule
    std::string explosionSpawn;  // path of the node the explosion is placed at; empty: the rocket itself
};

struct PoolData {
    std::string file;
    std::string key;
    int size = 0;
    bool expandable = false;
    std::string parent;                   // group object under the pool manager; empty: none
    std::optional<float> returnAfter;     // seconds a copy stays out before it deactivates itself
    std::optional<RocketData> rocket;     // the copies are rockets
    std::vector<std::string> texts;       // child objects with a Text each (a feed entry's two names)
    std::vector<std::string> audioClips;  // paths of the nodes whose sounds PlayClip(id) plays, by id
    std::vector<NodeData> nodes;
};

// Deactivates its object `seconds` after each activation, so that an effect copy returns to its pool.
class PoolReturnTimer : public Component {
public:
    float seconds = 1;

protected:
    void OnEnable() override;

private:
    Routine ReturnLater();
};

struct PoolContent {
    static constexpr std::string_view kFolder = "Pools/";  // the templates, as "Pools/<key>"

    // Reads a pool file's JSON; throws ContentError on the first fault.
    static PoolData Read(const ContentNode& root);
    // Registers the pool's template and remembers the pool for the battle's pool manager.
    static void Register(std::shared_ptr<const PoolData> pool);
    // The configured pools, in load order.
    static std::vector<PoolEntry> Entries();
    static void Clear();
};

}  // namespace GamePlay
