#include "SyncControlServer.h"

#include "ClientThing.h"
#include "battle/match/EventManager.h"
#include "battle/robot/RobotBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace GamePlay {

namespace {

// Farther than any battlefield reaches; a report beyond it is not a position.
constexpr float kWorldLimit = 1e5f;

bool Sane(float v) { return std::isfinite(v) && std::fabs(v) < kWorldLimit; }
bool Sane(Vector3 v) { return Sane(v.x) && Sane(v.y) && Sane(v.z); }

}  // namespace

void SyncControlServer::Awake() {
    robot_ = GetComponent<RobotBehaviour>();
    body_ = GetComponent<Rigidbody>();
    agent_ = GetComponent<NavMeshAgent>();
    if (EventManager::Instance()) {
        EventManager::StartListening(EventManagerDataBase::HostChange, this,
                                     &SyncControlServer::SetControlMode);
        hostChangeSubscribed_ = true;
    }
}

void SyncControlServer::Start() {
    if (!ClientThing::Online) {
        SetEnabled(false);
        return;
    }
    SetControlMode();
}

void SyncControlServer::OnDestroy() {
    if (hostChangeSubscribed_)
        EventManager::StopListening(EventManagerDataBase::HostChange, this,
                                    &SyncControlServer::SetControlMode);
    hostChangeSubscribed_ = false;
}

bool SyncControlServer::IsLocalRobot() const { return PlayerId == ClientThing::LocalPlayerId; }

// ---- control mode ----------------------------------------------------------------------------------

void SyncControlServer::SetControlMode() {
    Debug::Log("Sync control mode");
    if (robot_) robot_->SetControlMode(!(isBot && ClientThing::IsServer));
    // A client follows again from the next report on, not from what it buffered before.
    if (!ClientThing::IsServer) startSync = false;
}

void SyncControlServer::ChangRobotControl(bool value) {
    isBot = value;
    if (body_) body_->SetAngularVelocity(Vector3::zero());
    SetControlMode();
}

// ---- reporting -------------------------------------------------------------------------------------

RobotTransform SyncControlServer::CreateReport() const {
    const Transform& t = *transform();
    RobotTransform report;
    report.position = t.position();
    report.velocity = body_ ? body_->velocity() : Vector3::zero();
    report.bodyRotationY = t.yaw();
    // The body turns by script, not by physics: its turn rate is the one its turn animation shows.
    report.bodyRotationVelocity = robot_ ? robot_->CurrentTurnAngle : 0.0f;
    report.headRotateY = robot_ ? robot_->SyncAimRotationY : 0.0f;
    if (ClientThing::IsServer && isBot) {
        // The agent moves a bot's body without giving it a velocity.
        if (agent_) report.velocity = t.forward() * agent_->speed();
    } else if (!isBot && !IsLocalRobot()) {
        // Another human's robot: the host passes on what its owner reported last.
        const State& newest = m_BufferedState[0];
        report.position = newest.syncPosition;
        report.bodyRotationY = newest.syncBodyRotationY;
        report.bodyRotationVelocity = newest.syncRotationVelocity;
    }
    return report;
}

void SyncControlServer::FixedUpdate() {
    if (!ClientThing::isConnected) return;
    ClientThing* session = ClientThing::Instance();
    if (!session) return;
    if (ClientThing::IsServer)
        session->ServerSendRobotTransform(CreateReport(), PlayerId);
    else if (IsLocalRobot())
        session->ClientSendRobotTransform(CreateReport(), PlayerId);
}

// ---- buffering -------------------------------------------------------------------------------------

void SyncControlServer::SyncTransform(const RobotTransform& r) {
    if (!Sane(r.position) || !Sane(r.velocity) || !Sane(r.bodyRotationY) || !Sane(r.bodyRotationVelocity) ||
        !Sane(r.headRotateY)) {
        Debug::LogWarning("SyncTransform: a report for player {} with a value out of range was dropped",
                          PlayerId);
        return;
    }
    const double now = Time::timeAsDouble();
    syncTime = static_cast<float>(now);
    const Transform& t = *transform();
    distanceToEndPosition = Vector3::Distance(t.position(), r.position);
    angleToEndRotation = std::fabs(std::fabs(t.yaw()) - std::fabs(r.bodyRotationY));
    lastSynchronizationTime = static_cast<float>(now);

    // Shifted in place: the oldest of the full buffer falls off, nothing is allocated.
    std::copy_backward(m_BufferedState.begin(), m_BufferedState.end() - 1, m_BufferedState.end());
    m_BufferedState[0] = {now, r.position, r.velocity, r.bodyRotationY, r.bodyRotationVelocity};
    m_TimestampCount = std::min(m_TimestampCount + 1, kBufferSize);
    for (int i = 0; i + 1 < m_TimestampCount; ++i)
        if (m_BufferedState[i].timestamp < m_BufferedState[i + 1].timestamp) Debug::Log("State inconsistent");
    syncHeadRotateY = r.headRotateY;
    startSync = true;
}

// ---- following -------------------------------------------------------------------------------------

void SyncControlServer::Update() {
    // A robot this device's bot logic drives (a human who left, or a bot of a device that became host) may
    // still hold the reports it followed before; following them would fight the bot logic.
    if (!startSync || IsLocalRobot() || !robot_ || (isBot && ClientThing::IsServer)) return;
    Follow();
}

void SyncControlServer::Follow() {
    Transform& t = *transform();
    const double now = Time::timeAsDouble();
    const float frameTime = Time::deltaTime();
    const double renderTime = now - kInterpolationBackTime;
    const State& newest = m_BufferedState[0];
    const bool withinReach =
        distanceToEndPosition < adjustmentsDistance + newest.syncVelocity.magnitude() * kSnapVelocityTime;
    const State* used = &newest;

    if (newest.timestamp > renderTime) {
        if (withinReach && m_TimestampCount > 0) {
            // The first state at or before the render time (the oldest when none is) and the one after it.
            int i = 0;
            while (i < m_TimestampCount - 1 && m_BufferedState[i].timestamp > renderTime) ++i;
            const State& goal = m_BufferedState[i > 0 ? i - 1 : 0];
            const State& reference = m_BufferedState[i];
            const Vector3 position = t.position();
            float speed = std::max(
                kFollowBaseSpeed - Vector3::Distance(position, reference.syncPosition) / kFollowSpeedDistance,
                kFollowMinSpeed);
            if (robot_->IsAcceleration) speed += kFollowAccelerationBonus;
            if (Vector3::Distance(position, newest.syncPosition) > kSettledDistance)
                t.SetPosition(Vector3::Lerp(position, goal.syncPosition, speed * frameTime));
            used = &reference;
        }
    } else {
        const double late = renderTime - newest.timestamp;
        if (late < m_ExtrapolationLimit) {
            t.SetPosition(newest.syncPosition + newest.syncVelocity * static_cast<float>(late));
            if (body_) body_->SetVelocity(newest.syncVelocity);
        }
    }

    if (angleToEndRotation > kRotateMinAngle) {
        // Predicted no longer than positions are extrapolated: a stream that stops leaves the robot still,
        // not turning on at its last turn rate.
        const double predicted = std::min(now - syncTime, m_ExtrapolationLimit);
        const float predictedYaw =
            used->syncBodyRotationY + used->syncRotationVelocity * static_cast<float>(predicted);
        robot_->TurnAnimation(used->syncRotationVelocity);
        const Vector3 angles = t.eulerAngles();
        t.SetRotation(Quaternion::Slerp(t.rotation(), Quaternion::Euler(angles.x, predictedYaw, angles.z),
                                        std::min(1.0f, frameTime * angleToEndRotation)));
    }

    const float speed = used->syncVelocity.magnitude();
    const float moveSpeed = robot_->MoveSpeed;
    if (moveSpeed > 0) robot_->MoveDirtEffect(speed / moveSpeed);
    robot_->MoveAnimation(speed > kMoveAnimationShare * moveSpeed ? speed : 0);

    if (!ClientThing::IsServer) {
        if (agent_) agent_->SetEnabled(withinReach);
        if (!withinReach) t.SetPosition(newest.syncPosition);
    }
}

// ---- the host's verdicts ---------------------------------------------------------------------------

void SyncControlServer::SyncShot(RobotBehaviour* target) {
    if (!robot_) return;
    robot_->LookAtTarget(false, target, kVerdictLoweringRotateSpeed);
    robot_->Shoot(true);
}

void SyncControlServer::SyncGetDamage(float damage, RobotBehaviour* attacker) {
    if (!robot_ || !std::isfinite(damage)) return;
    robot_->GetDamage(damage, attacker, false);
}

void SyncControlServer::SyncRocket(float spawnRotateY, RobotBehaviour* target) {
    if (!robot_) return;
    if (target)
        robot_->LookAtTarget(false, target, kVerdictLoweringRotateSpeed);
    else if (Sane(spawnRotateY))
        robot_->UpdateRotateController(spawnRotateY, true, kRocketAimSpeedMode);
    robot_->RocketSpawn(true);
}

void SyncControlServer::SyncAcceleration() {
    if (robot_ && !IsLocalRobot()) robot_->UseAcceleration(true);
}

void SyncControlServer::SyncRobotInfo(float currentHp) {
    if (robot_ && std::isfinite(currentHp)) robot_->CurrentHp = currentHp;
}

}  // namespace GamePlay
