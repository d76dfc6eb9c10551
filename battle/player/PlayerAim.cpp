/*
 * Gives the local robot its sight and answers where it aims. Awake looks up the robot and its
 * pivot, which CreateSight and GetAimInfo then rely on. Start creates the sight at once in single
 * player; online it first waits for the connection.
 */
#include "PlayerAim.h"

#include "VisualSight.h"
#include "battle/match/GameInfo.h"
#include "battle/robot/RobotBehaviour.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"

namespace GamePlay {

void PlayerAim::Awake() {
    robotBehaviour = GetComponent<RobotBehaviour>();
    if (robotBehaviour) aimRootTransform = robotBehaviour->aimRoot;
}

void PlayerAim::Start() {
    if (GameInfo::IsSinglePlayer())
        CreateSight();
    else
        StartCoroutine(WaitForConnection());
}

Routine PlayerAim::WaitForConnection() {
    while (!ClientThing::isConnected) co_await NextFrame{};
    // Compared only after the wait, once connected. Another player's robot, or an object without a
    // robot, gets no sight and the component turns itself off.
    if (robotBehaviour && robotBehaviour->GetPlayerId() == ClientThing::LocalPlayerId)
        CreateSight();
    else
        SetEnabled(false);
}

void PlayerAim::CreateSight() {
    // The sight_ test makes a second call harmless: one sight per component.
    if (!robotBehaviour || !aimRootTransform || sight_) return;
    sight_ = visualSightPref ? Object::Instantiate(*visualSightPref, aimRootTransform)
                             : GameObject::Create("VisualSight", aimRootTransform);
    sight_->transform().SetLocalRotation(Quaternion::identity());
    auto* sight = sight_->GetComponent<VisualSight>();
    if (!sight) sight = sight_->AddComponent<VisualSight>();
    sight->Initial(*robotBehaviour);
}

AimInfo PlayerAim::GetAimInfo() {
    if (robotBehaviour) {
        if (IDamagable* target = robotBehaviour->Target()) return {target->GetPosition(), kTargetColor};
    }
    // Without a pivot the point is (0, 0, 35) in world space.
    const Vector3 ahead = aimRootTransform ? aimRootTransform->TransformPoint(Vector3(0, 0, kAimAhead))
                                           : Vector3(0, 0, kAimAhead);
    return {ahead, kFreeColor};
}

}  // namespace GamePlay
