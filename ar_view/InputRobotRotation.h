#pragma once
// The turret dial of the 3D battle. A finger circling the bottom-right corner of the screen turns the
// turret: RotateY is the signed angle in degrees (-180..180, positive for a clockwise turn of the
// finger) from where the finger went down to where it is, measured about that corner; it goes back to 0
// when the finger lifts. With no finger on the dial, a gamepad's right stick (virtual axis "TurretX",
// -1..1) turns the turret instead: RotateY then grows by kTurretXRate per second at full deflection and
// goes back to 0 when the stick is let go. Every frame after all updates RotateY goes to the player
// controller. Switched off in AR battles, which aim by touching the floor.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"
#include "platform/ui/PointerEvents.h"

namespace GamePlay {
class PlayerController;
}

class InputRobotRotation : public Component,
                           public IPointerDownHandler,
                           public IPointerUpHandler,
                           public IDragHandler {
public:
    static constexpr const char* kTurretAxis = "TurretX";
    // Dial degrees per second at full stick deflection. The controller divides RotateY by its
    // rotateYCoefficient (6), so the turret's aim runs ahead at 120 degrees per second.
    static constexpr float kTurretXRate = 720;
    static constexpr float kTurretXDeadZone = 0.15f;

    GamePlay::PlayerController* playerController = nullptr;  // found on start when not set
    Vector2 startVector;     // from the corner to where the finger went down, pixels
    Vector2 rightDownPoint;  // the bottom-right corner, (screen width, 0)
    float RotateY = 0;       // degrees

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

    // True while a finger holds the dial.
    bool held() const { return pointerId_ >= 0; }

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

private:
    int pointerId_ = -1;
    bool stickTurning_ = false;
    bool zeroHanded_ = true;  // the controller was last handed 0
};
