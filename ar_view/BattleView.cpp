/*
 * Assembles what a battle needs to be seen and steered: two cameras, a light and the touch
 * controls. Build hands both cameras and the plane finder to one ChangingCameras component, which
 * holds the pointers to them. The controls come last, attached to objects the HUD already owns. If
 * the HUD or one of its parts is absent, an error is logged and the cameras and light remain.
 */
#include "BattleView.h"

#include "ChangingCameras.h"
#include "CompleteCameraController.h"
#include "FollowLocalRobot.h"
#include "InputRobotRotation.h"
#include "Joystick.h"
#include "MoveJoystickPosition.h"
#include "SceneryFade.h"

#include "battle/hud/DeathCameraEffect.h"
#include "battle/hud/HUD.h"
#include "battle/match/BattleScene.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/services/ArKit.h"

namespace {

// Both cameras carry this tag; the AR one starts inactive.
constexpr const char* kMainCameraTag = "MainCamera";

GameObject* BuildMainCamera() {
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag(kMainCameraTag);
    camera->AddComponent<Camera>();
    camera->AddComponent<AudioListener>();
    camera->transform().SetPosition(BattleView::kCameraOffset);
    // Needs the position set just before, since the direction is taken from there to the origin.
    // The follow offset is the same vector, so the view starts at the angle it has on a robot.
    camera->transform().LookAt(Vector3::zero());
    auto* follow = camera->AddComponent<CompleteCameraController>();
    follow->offset = BattleView::kCameraOffset;
    camera->AddComponent<FollowLocalRobot>()->cameraController = follow;
    camera->AddComponent<GamePlay::DeathCameraEffect>();
    camera->AddComponent<GamePlay::SceneryFade>();
    return camera;
}

GameObject* BuildArCamera() {
    GameObject* camera = GameObject::Create("AR Camera");
    camera->SetTag(kMainCameraTag);
    camera->AddComponent<Camera>();
    // The behaviour and its object are switched off separately, so activating the object does not
    // by itself enable the behaviour.
    camera->AddComponent<ArCameraBehaviour>()->SetEnabled(false);
    camera->SetActive(false);
    return camera;
}

// The stick on the HUD's base and knob, its touch area, and the dial.
void BuildControls(GamePlay::HUD& hud) {
    // A missing stick also leaves the knob null, so the test below covers both. It runs before any
    // component is added: the HUD gets all the controls or none.
    Transform* knob = hud.moveJoystick ? hud.moveJoystick->transform().Find("Knob") : nullptr;
    if (!knob || !hud.moveJoystickPositionController || !hud.rotateJoystick) {
        Debug::LogError(
            "BattleView: the HUD has no stick, stick area or dial; the battle has no touch controls");
        return;
    }
    auto* joystick = knob->gameObject()->AddComponent<Joystick>();
    joystick->joystickBackground = hud.moveJoystick;
    joystick->horizontalAxisName = "HorizontalPosition";
    joystick->verticalAxisName = "VerticalPosition";
    // The touch area works on the same Joystick instance that sits on the knob.
    hud.moveJoystickPositionController->AddComponent<MoveJoystickPosition>()->joystick = joystick;
    hud.rotateJoystick->AddComponent<InputRobotRotation>();
}

}  // namespace

void BattleView::Build() {
    auto* cameras = GameObject::Create("Cameras")->AddComponent<ChangingCameras>();
    cameras->mainCamera = BuildMainCamera();
    cameras->arCamera = BuildArCamera();
    cameras->planeFinder = GameObject::Create("Plane Finder");
    cameras->planeFinder->SetActive(false);

    GameObject* sun = GameObject::Create("Directional Light");
    sun->AddComponent<Light>();
    sun->transform().SetEulerAngles(kSunAngles);

    if (auto* hud = FindObjectOfType<GamePlay::HUD>(true))
        BuildControls(*hud);
    else
        Debug::LogError("BattleView: the battle screen has no HUD; the battle has no touch controls");
}
