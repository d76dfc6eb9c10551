/*
 * Hands the follow camera its target whenever the event manager reports the local robot enabled.
 * Awake finds the camera controller and subscribes, and OnDestroy unsubscribes if that happened.
 */
#include "FollowLocalRobot.h"

#include "CompleteCameraController.h"

#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/robot/RobotBehaviour.h"
#include "platform/core/GameObject.h"

using GamePlay::EventManager;
using GamePlay::EventManagerDataBase;

void FollowLocalRobot::Awake() {
    if (!cameraController) cameraController = GetComponent<CompleteCameraController>();
    EventManager::StartListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                 &FollowLocalRobot::OnLocalPlayerRobotEnabled);
    listening_ = true;
}

void FollowLocalRobot::OnDestroy() {
    if (listening_)
        EventManager::StopListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                    &FollowLocalRobot::OnLocalPlayerRobotEnabled);
    listening_ = false;
}

void FollowLocalRobot::OnLocalPlayerRobotEnabled(bool value) {
    // A report of the robot being disabled is ignored, so the camera keeps the target it had.
    if (!value || !cameraController) return;
    GamePlay::GamePlayManager* match = GamePlay::GamePlayManager::Instance();
    GamePlay::RobotBehaviour* robot = match ? match->GetPlayerRobot() : nullptr;
    if (!robot) return;
    // The head is preferred, so the camera looks at the turret; a robot without one is followed by
    // its body.
    cameraController->target = robot->robotHead ? robot->robotHead->gameObject() : robot->gameObject();
}
