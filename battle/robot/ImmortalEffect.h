#pragma once
// The protection blink of a robot: while the robot is protected after a spawn its meshes and effect
// objects are hidden and shown in turn every 0.2 s. It sits on the robot's object and takes, when the
// robot is made, every mesh of the robot and every effect object that is active then (so the shield and
// the muzzle flash, inactive at that point, keep their own visibility).
#include "RobotBehaviour.h"

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <vector>

class GameObject;
class MeshRenderer;

namespace GamePlay {

class ImmortalEffect : public Component, public IImmortalEffect {
public:
    static constexpr float kBlinkPeriod = 0.2f;  // seconds between two toggles

    std::vector<MeshRenderer*> meshRenderers;
    std::vector<GameObject*> particleObjects;

    // true: hide everything and start blinking; false: stop and show everything.
    void EnableImmortalEffect(bool value) override;
    // Whether the meshes and effect objects are shown now.
    bool shown() const { return shown_; }

protected:
    void Awake() override;
    void OnDisable() override;

private:
    Routine Blink();
    void Show(bool value);
    Coroutine blink_;
    bool shown_ = true;
};

}  // namespace GamePlay
