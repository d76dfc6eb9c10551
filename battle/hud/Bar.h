#pragma once
// A robot's floating hit-point bar on the HUD's bar layer: the robot's name and a fill of its hit points,
// placed over the robot's screen point, higher for nearer robots (max(80, 250 - 2 x the camera's distance)
// canvas units). The bar group stays hidden after a spawn until the robot's protection ends; the bar goes
// when the robot dies and comes back with the robot's next spawn (Initial again).
//
// The root carries the Bar and a RectTransform anchored at the canvas centre; `view` below it is shown
// only while the robot is in front of the camera; the bar group `hpBar` below that holds the texts and
// pictures.
#include "battle/robot/RobotBehaviour.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <string>

class Camera;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class Text;

namespace GamePlay {

class Bar : public Component, public IBarController {
public:
    static constexpr float kMinHeight = 80;     // canvas units above the robot's screen point
    static constexpr float kNearHeight = 250;   // the height at distance 0
    static constexpr float kHeightPerUnit = 2;  // canvas units lost per world unit of distance
    static constexpr Color kOpponentColor{0.86f, 0.12f, 0.1f, 1};
    static constexpr Color kFriendColor{0.3f, 0.86f, 0.32f, 1};

    Text* nameText = nullptr;
    GameObject* view = nullptr;
    GameObject* hpBar = nullptr;  // the bar group
    Image* currentHpImage = nullptr;
    GameObject* healingImage = nullptr;
    Vector3 offset{0, 200, 0};  // canvas units; the height is recomputed every frame

    // The bar's height above the robot's screen point for a camera `distance` world units away.
    static float Height(float distance);

    // Binds the bar to a robot: writes the name, colours the fill (red for an opponent), hides the bar
    // group and the healing icon, shows the bar. Returns the bar, for the robot's BarController.
    IBarController* Initial(IHUDInfo* info, const std::string& name, bool isOpponent);
    void Healing(bool value) override;

    IHUDInfo* robotInfo() const { return robotAlive_ ? robotInfo_ : nullptr; }

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnSpiritMode(int playerId, bool on);
    IHUDInfo* robotInfo_ = nullptr;
    Ref<Component> robotAlive_;  // the robot as a component, so that a destroyed robot reads as none
    int playerId_ = -1;
    bool subscribed_ = false;
    RectTransform* rect_ = nullptr;
    Canvas* canvas_ = nullptr;
};

}  // namespace GamePlay
