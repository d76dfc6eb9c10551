#pragma once
// The spawn points of one battlefield, in order: the list index is the spawn point id. Each point is
// a child object of this one, so the transforms live exactly as long as the component does.
#include "platform/core/Component.h"

#include <vector>

class Transform;

namespace GamePlay {

class SpawnPointsManager : public Component {
public:
    std::vector<Transform*> spawnPoints;
};

}  // namespace GamePlay
