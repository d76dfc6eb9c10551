#pragma once
// Plays the local player's robot for headless runs and demos, through exactly the inputs a person has:
// the stick axes "HorizontalPosition"/"VerticalPosition" and the buttons "Shoot", "Fire2", "Jump". It
// chases and fights the opponents its robot's vision cone sees, and otherwise patrols the battlefield's
// waypoints along the nav mesh, backing out when the robot is stuck against a wall.
//
// Not part of the battle's layout: the composition adds it (--autopilot) to the battle screen.
#include "PathFollower.h"
#include "Patrol.h"
#include "StuckWatch.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

#include <vector>

class Transform;

namespace GamePlay {

class PlayerController;
class RobotBehaviour;

class Autopilot : public Component {
public:
    static constexpr float kWaypointReach = 6;      // world units: a waypoint counts as reached
    static constexpr float kFightDistance = 22;     // world units: closer than this it circles the target
    static constexpr float kStuckTime = 1.2f;       // seconds of pushing without getting anywhere
    static constexpr float kStuckDistance = 1.5f;   // world units covered in kStuckTime counts as stuck
    static constexpr float kBackOutTime = 0.9f;     // seconds of reversing out of a stuck place
    static constexpr float kRocketInterval = 1.0f;  // seconds between two rocket presses
    static constexpr float kPathRefresh = 0.5f;     // seconds a path is followed before it is renewed
    static constexpr float kCornerReach = 2;        // world units: a path corner this close is passed

    // Builds the autopilot into the battle screen being built; it drives the robot of the player manager.
    static void Build();

protected:
    void Update() override;
    void LateUpdate() override;

private:
    RobotBehaviour* PlayerRobot() const;
    RobotBehaviour* VisibleOpponent(RobotBehaviour& robot) const;
    Vector3 PatrolGoal(RobotBehaviour& robot);
    void Steer(Vector3 worldDirection);
    void Hold(const char* button, bool held, bool& state);
    void Press(const char* button);
    void ReleaseAll();

    PlayerController* controller_ = nullptr;
    std::vector<Transform*> waypoints_;  // the battlefield's
    BotAi::Patrol patrol_{BotAi::Patrol::Order::AtRandom};
    // Judged by the ground covered in each window of kStuckTime seconds.
    BotAi::StuckWatch stuck_{kStuckTime, kStuckDistance, kStuckTime};
    Vector3 stuckFrom_;  // where the robot was when the current window began
    float backOut_ = 0;
    float backOutSide_ = 1;
    float circleSide_ = 1;
    float weaveClock_ = 0;
    Ref<RobotBehaviour> lastOpponent_;
    float memoryClock_ = 0;
    float rocketClock_ = 0;
    float chargeClock_ = 0;
    bool shootHeld_ = false;
    BotAi::PathFollower path_{
        {.retargetDistance = kCornerReach, .refreshTime = kPathRefresh, .cornerReach = kCornerReach}};
    std::vector<const char*> pressed_;  // buttons pressed last frame, released this frame
};

}  // namespace GamePlay
