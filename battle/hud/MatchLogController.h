#pragma once
// The kill feed: on "Killing" an entry from the pool "MatchLogEvent" joins the list under `content`,
// the killer's name left and the killed robot's right, each red for an opponent of the local team and
// white otherwise. At most three are shown: a fourth pushes the oldest out at once. While entries are
// shown a clock runs; at removeEventTimer the oldest goes and the clock starts again. An entry goes by
// being deactivated, which returns it to its pool. Entries are stacked from the top of `content`,
// oldest first.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <string>
#include <vector>

class GameObject;
class Transform;

namespace GamePlay {

class MatchLogController : public Component {
public:
    static constexpr const char* kPoolKey = "MatchLogEvent";
    static constexpr int kMaxEvents = 3;
    static constexpr float kRowStep = 38;  // canvas units from one entry's top to the next

    float removeEventTimer = 3;  // seconds
    Transform* content = nullptr;
    std::vector<Ref<GameObject>> eventsList;  // shown entries, oldest first
    float currentRemoveEventTimer = 0;        // seconds

    void OnKilling(const std::string& killerName, int killerTeam, const std::string& killedName,
                   int killedTeam);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RemoveOldest();
    void Relayout();
};

}  // namespace GamePlay
