#pragma once
// Loads the battlefield of the match additively, makes it the active scene, raises "MapLoaded" and,
// once the battle may begin (single player after a further second, online once the relay connection is
// up), "CreateGame" with whether the battle is online. Starts when the battle screen is created.
#include "platform/core/Component.h"
#include "platform/core/Delegate.h"

#include <string>

namespace GamePlay {

class MapManager : public Component {
public:
    bool loadTutorialMap = false;  // set in the battle's layout: arena 1 whatever the profile says
    std::string mapName = "Map";   // the battlefield scene is mapName + the arena id
    // Raised once the battlefield is the active scene, before "MapLoaded": the view switches on the
    // camera set of the battle's mode (AR or 3D) here.
    Event<> switchCameras;

    // Loads the battlefield of arena `mapId` the same way.
    void LoadMap(int mapId);

protected:
    void Start() override;

private:
    Routine LoadingMap(int mapId);
};

}  // namespace GamePlay
