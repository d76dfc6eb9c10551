#pragma once
// The network side of one robot of an online battle. Every fixed step it reports the robot's movement
// (the host reports every robot, a client only its own); it buffers the reports that arrive for a robot
// driven elsewhere and moves that robot toward them every frame, showing it 0.12 s in the past and
// extrapolating for at most 0.5 s when the reports stop. It applies the host's verdicts on the robot
// and chooses who drives it: this device's bot logic or the network.
//
// The match controller adds it to every robot of an online battle; a single-player battle has none, and
// one that starts in a single-player battle switches itself off.
#include "battle/match/GamePlayManager.h"
#include "battle/net/MatchTypes.h"

#include "platform/core/Component.h"
#include "platform/math/Vector.h"

#include <array>
#include <cstdint>

class NavMeshAgent;
class Rigidbody;

namespace GamePlay {

class RobotBehaviour;

class SyncControlServer : public Component, public ISyncControlServer {
public:
    static constexpr int kBufferSize = 40;
    static constexpr double kInterpolationBackTime = 0.12;  // seconds the shown robot lags the newest report
    static constexpr float kFollowBaseSpeed = 7.6f;       // share of the way per second, robot on its report
    static constexpr float kFollowMinSpeed = 3;           // share of the way per second, at least
    static constexpr float kFollowSpeedDistance = 2.5f;   // world units of lag that cost one unit of speed
    static constexpr float kFollowAccelerationBonus = 3;  // added while the robot's acceleration runs
    static constexpr float kSettledDistance = 0.1f;       // world units: nearer to the newest report, no move
    static constexpr float kSnapVelocityTime = 1.5f;      // seconds of the newest velocity added to the snap
    static constexpr float kRotateMinAngle = 1;           // degrees: a smaller yaw difference turns nothing
    static constexpr float kMoveAnimationShare = 0.25f;   // of MoveSpeed: slower shows no move animation
    static constexpr float kVerdictLoweringRotateSpeed = 0.1f;  // a replayed shot or rocket aims at once
    static constexpr float kRocketAimSpeedMode = 10;            // a replayed rocket's launcher turns fast

    // One buffered report.
    struct State {
        double timestamp = 0;  // this device's game clock when the report arrived, seconds
        Vector3 syncPosition;
        Vector3 syncVelocity;            // world units per second
        float syncBodyRotationY = 0;     // degrees
        float syncRotationVelocity = 0;  // body turn rate
    };

    int32_t PlayerId = 0;
    bool isBot = false;      // no human drives the robot on any device (a bot, or a human who left)
    bool startSync = false;  // a report arrived since the last control-mode change on a client
    std::array<State, kBufferSize> m_BufferedState{};  // newest first
    int32_t m_TimestampCount = 0;                      // valid entries
    double m_ExtrapolationLimit = 0.5;                 // seconds
    float adjustmentsDistance = 40;                    // world units beyond which a client snaps
    float lastSynchronizationTime = 0;                 // seconds: arrival of the newest report
    float syncTime = 0;                                // seconds: arrival of the newest report
    float distanceToEndPosition = 0;                   // to the newest report, measured on arrival
    float angleToEndRotation = 0;                      // degrees, to the newest report, measured on arrival
    float syncHeadRotateY = 0;                         // aim yaw of the newest report; it moves nothing

    // ISyncControlServer
    void SetPlayerId(int playerId) override { PlayerId = playerId; }
    void SyncTransform(const RobotTransform& robotTransform) override;
    void SyncShot(RobotBehaviour* target) override;
    void SyncGetDamage(float damage, RobotBehaviour* attacker) override;
    void SyncRocket(float spawnRotateY, RobotBehaviour* target) override;
    void SyncAcceleration() override;
    void SyncRobotInfo(float currentHp) override;
    void ChangRobotControl(bool isBot) override;

    // The robot is driven by the network unless it is a bot and this device hosts.
    void SetControlMode();
    // The movement report of this robot as this device sends it.
    RobotTransform CreateReport() const;

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool IsLocalRobot() const;
    void Follow();

    RobotBehaviour* robot_ = nullptr;
    Rigidbody* body_ = nullptr;
    NavMeshAgent* agent_ = nullptr;
    bool hostChangeSubscribed_ = false;
};

}  // namespace GamePlay
