#pragma once
// The robot model on the turntable (the object tagged "RobotSpawn"): the active robot with its skin,
// made from the battle's robot templates ("Robots/UNIT_k") with only their look kept. It lives as long
// as the program and tells MainController that it exists when it starts.
#include "platform/core/Singleton.h"

#include <string>
#include <string_view>

class GameObject;

class MachinesSpawnerController : public Singleton<MachinesSpawnerController> {
public:
    static constexpr std::string_view kSpawnTag = "RobotSpawn";
    static constexpr std::string_view kSceneRobotTag = "SceneRobot";

    GameObject* spawnPoint = nullptr;
    GameObject* robotModelOnScene = nullptr;
    std::string robotId;  // what the model shows
    int skinCount = 0;

    // The active robot (the owned item whose `_id` is `active_unit`; "UNIT_0" when none) with its skin.
    void SearchAndDisplayCurrentRobot();
    // Replaces the model on the turntable with robot `id`, painted with its item's skin (0 when not
    // owned). False, with one line, when there is no turntable or no template of that id.
    bool DisplayRobotModelOnScene(const std::string& id);
    // Skin k > 0 is picture k of the profile's skins, tiled 5 x 5 in the skin slot; 0 is the model's own
    // paint. Parts without the skin slot keep their look.
    void DisplaySkinOnSceneRobot(int skin);

protected:
    void Start() override;
};
