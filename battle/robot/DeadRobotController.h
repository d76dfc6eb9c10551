#pragma once
// A shown wreck: burns, after 2 s sinks into the ground by one unit per second, and disappears when its
// timer runs out (which stops its particle effects). Each activation restarts the timer.
#include "battle/content/RobotClasses.h"

#include "platform/core/Component.h"

#include <vector>

class ParticleSystem;

namespace GamePlay {

class DeadRobotController : public Component {
public:
    static constexpr float kSinkDelay = 2;  // seconds shown before it sinks
    static constexpr float kSinkSpeed = 1;  // world units per second

    float startTimer = 14;  // seconds a wreck stays shown
    float timer = 0;
    std::vector<ParticleSystem*> particles;  // the wreck's effects (fire, smoke)

    // The robot class "DeadRobotController" of the wreck templates: adds the component (and the animation
    // controller that takes the trigger "Death") to a built wreck.
    static void Create(GameObject& wreck, const RobotTemplateValues& values, const RobotParts& parts);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
};

}  // namespace GamePlay
