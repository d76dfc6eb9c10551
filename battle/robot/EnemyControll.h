#pragma once
// The robot of the bot models ("BOT_k"): the robot entity, moved by its navigation agent under the
// bot's state machine where this device decides for the bot, or by the network otherwise. Its movement
// lock switches the state machine (and with it the agent); its control mode chooses between the two.
#include "RobotBehaviour.h"

#include <vector>

class GameObject;
class Transform;

namespace GamePlay {

// The bot's state machine as the robot sees it; the bot AI implements it on a component of the robot.
struct IBotStateController {
    virtual ~IBotStateController() = default;
    // Runs the machine or stops it; the navigation agent is enabled exactly when it runs.
    virtual void SetupAI(bool active, const std::vector<Transform*>& waypoints) = 0;
    // The opponent the machine picked (its robot's object), or null. A machine that picks no targets
    // keeps these three as they are.
    virtual GameObject* ChaseTarget() const { return nullptr; }
    // A target is picked and the robot should aim at it.
    virtual bool LookPlayer() const { return false; }
    // Forgets the picked target (it died).
    virtual void DropTarget() {}
};

class EnemyControll : public RobotBehaviour {
public:
    IBotStateController* stateController = nullptr;  // found on the robot when it wakes
    int wayCount = 0;                                // waypoints the bot picks
    std::vector<Transform*> WayPointList;            // every waypoint of the battlefield
    std::vector<Transform*> k;                       // the bot's own waypoints, picked at random
    bool isServerSync = false;                       // the robot follows the network

    // Locked: the state machine stops; unlocked: it runs over the waypoints `k`.
    void LockMove(bool value) override;
    // Synced: vertical position and yaw locked, the state machine off. Otherwise every axis is locked
    // (the navigation agent moves the robot) and the state machine is on.
    void SetControlMode(bool synced) override;

    // IRobotController: a bot takes no stick input; its agent or the network moves it.
    void UpdateMoveController(Vector2 moveAxis, float offsetAnglesY) override;
    Vector3 GetVelocity() override;
    float GetAimAngleY() override;
    bool IsActive() override;
    IRobotAbilities* GetRobotAbilities() override;

    // Collects the battlefield's waypoints and picks `wayCount` of them without repetition.
    void PickWaypoints();

    // Rays of the bots' aiming and target checks reach this far.
    static constexpr float kSightRayLength = 75;
    static constexpr float kLoweringRotateSpeed = 1.5f;
    static constexpr float kMoveAnimationThreshold = 0.6f;
    // True when a ray from the gun muzzle along `direction`, at most kSightRayLength long, first hits
    // a robot of another team.
    bool RayHitsOpponent(Vector3 direction) const;

protected:
    void Awake() override;
    void Start() override;
    // The robot side of the bot: animation, aiming and firing at the picked target, turn animation.
    void Update() override;

private:
    void AimAndFire();
};

}  // namespace GamePlay
