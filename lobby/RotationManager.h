#pragma once
// The turntable behind the main menu and the hangar: the robot model on it turns by itself, turns under
// a horizontal drag, and comes nearer or goes further under a two-finger pinch (the mouse wheel is the
// desktop's pinch). Drags and the wheel reach it through a full-screen area drawn below every screen
// (the model's collider), so a screen, the top panel or a modal backdrop over the area takes them first.
// `canRotateManual` is switched by the lobby screens and the modal layer; it lives with its scene.
#include "platform/core/Routine.h"
#include "platform/core/SceneSingleton.h"
#include "platform/math/Vector.h"

#include <map>

class GameObject;
class Transform;
struct PointerEventData;

class RotationManager : public SceneSingleton<RotationManager> {
public:
    static constexpr float kNearestZ = 5, kFarthestZ = 10;  // the model stays strictly between them
    static constexpr float kWheelStep = 0.25f;              // world units per wheel step
    // The horizontal pointer axis per pixel of drag, as the desktop's input layer scales it.
    static constexpr float kPointerAxisPerPixel = 0.1f;
    static constexpr int kLevellingSteps = 30;

    int autoRotationSpeed = 30;
    float manualRotationSpeed = 0.1f;
    float delayReturn = 1;
    bool canReturn = true;
    float manualRestriction = 0.05f;
    float zoomSpeed = 0.005f;
    bool canRotateAuto = true;
    bool canRotateManual = true;
    bool touchCounter = false;
    float touchesPrevPosDifference = 0, touchesCurPosDifference = 0, zoomModifier = 0;
    Vector2 firstTouchPrevPos, secondTouchPrevPos;

    // The turntable of the lobby scenes under `parent`: the object tagged "RobotSpawn" carrying this
    // component at `position`, and the drag area on a canvas below the screens.
    static RotationManager* Build(Transform* parent, Vector3 position);
    // Sets `canRotateManual` when a turntable exists; screens call it as they come and go.
    static void SetCanRotateManual(bool value);

    // What the drag area hands over: a drag turns the model, a release lets idle turning resume after
    // `delayReturn`, a wheel step zooms.
    void OnDrag(const PointerEventData& data);
    void OnPointerUp();
    void OnScroll(float delta);

protected:
    void Start() override;
    void Update() override;
    void OnDestroyInstance() override;

private:
    void AnnounceReady();
    void Pinch();
    // Moves the model along z by `change` when the result stays strictly inside the zoom range.
    void Zoom(float change);
    void StopLevelling();
    Routine WaitAndReturn();
    Routine Levelling();

    Coroutine levelling_;
    Coroutine returning_;
    std::map<int, Vector2> lastTouch_;  // finger id -> position last frame
    bool pinching_ = false;
};
