#pragma once
// Switches on the camera set of the battle's view once the battlefield is loaded: in AR the AR camera
// (driven by the tracking kit) and the ground-plane finder, with the scene's fog off; in 3D the ordinary
// follow camera. CurrentCam is the camera whose heading steers the player; the player controller is
// handed it.
//
// The map loader raises its `switchCameras` event when the battlefield has become the active scene;
// this component listens to the map loader of the battle from when it wakes until it is destroyed.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class GameObject;
class Transform;

namespace GamePlay {
class MapManager;
}

class ChangingCameras : public Component {
public:
    static constexpr float kImageTargetScale = 5;

    GameObject* arCamera = nullptr;     // the kit-driven AR camera
    GameObject* mainCamera = nullptr;   // the ordinary 3D camera
    GameObject* planeFinder = nullptr;  // the kit's ground-plane finder
    // The camera whose heading steers the player; null until Changing ran, and again once the
    // ChangingCameras that set it is destroyed.
    static inline Transform* CurrentCam = nullptr;

    // Logs "Change camera - True" or "Change camera - False" for the AR flag and switches the cameras.
    void Changing();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    Ref<GamePlay::MapManager> mapManager_;
};
