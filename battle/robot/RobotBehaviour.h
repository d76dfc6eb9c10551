#pragma once
// The combat robot of a battle: identity, hit points, damage and death, protection after a spawn,
// healing, acceleration, the machine gun (an instant ray with a tracer), the rocket launcher, the turret
// aim and its target, and the hooks of its animation, motor sound and dust. Abstract: RobotController
// (player models) and EnemyControll (bot models) give it its movement lock and the rest of its driving.
//
// The parts are the robot's own objects (from its template) and live exactly as long as it does.
#include "RobotInterfaces.h"
#include "RobotsConstantsCharacteristics.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <optional>
#include <vector>

class Animator;
class AudioSource;
class ClientThing;
class GameObject;
class LineRenderer;
class MeshRenderer;
class NavMeshAgent;
class ParticleSystem;
class Rigidbody;
class Transform;

namespace GamePlay {

class FieldOfView;
struct IChangeRobotStatus;
struct RobotParts;
struct RobotTemplateValues;

// The robot's hit-point bar, implemented by the HUD; the HUD sets the robot's `BarController`.
struct IBarController {
    virtual ~IBarController() = default;
    virtual void Healing(bool value) = 0;
};

// The protection blink of a robot, implemented by the HUD's effect component on the robot's object.
struct IImmortalEffect {
    virtual ~IImmortalEffect() = default;
    virtual void EnableImmortalEffect(bool value) = 0;
};

// The impact sound of a hit effect (the "Sparks" pool's copies), implemented by the effects' sound
// component: clip 0 for a robot hit, 1 for anything else.
struct IPlayClip {
    virtual ~IPlayClip() = default;
    virtual void PlayClip(int id) = 0;
};

class RobotBehaviour : public Component,
                       public IDamagable,
                       public IHUDInfo,
                       public IRobotController,
                       public IRobotAbilities {
public:
    static constexpr float kNavAngularSpeed = 180;      // degrees/s
    static constexpr float kMotorBasePitch = 0.7f;      // motor pitch at rest
    static constexpr float kTargetSuspendTime = 0.35f;  // seconds without automatic target choice
    static constexpr float kRocketAimHeight = 3;        // rockets aim this far above the target's position

    ~RobotBehaviour() override;

    // Template values and parts.
    int robotId = 0;
    float angleFieldOfView = 75;  // degrees, full opening of the target sensor
    Transform* aimRoot = nullptr;
    Transform* robotHead = nullptr;
    float rotationBodySpeed = 3.5f;
    float rotationHeadSpeed = 6;  // interpolation factor per second
    GameObject* shootEffect = nullptr;
    Transform* bulletSpawn = nullptr;
    Transform* rocketSpawn = nullptr;
    std::vector<MeshRenderer*> dirtEffectMeshes;
    GameObject* accelerationEffect = nullptr;  // may be missing
    AudioSource* healingAudioSource = nullptr;
    float complexity = 0;     // seconds added to the pause between two shots
    float acceleration = 35;  // world units/s²

    // State.
    int playerId = 0;
    int TeamId = 0;
    RobotsConstantsCharacteristics::RobotCharacteristics characteristics;
    float CurrentHp = 0;
    float MoveSpeed = 0;  // current top speed, world units/s
    int HitCount = 0;
    bool IsImmortal = false;
    bool IsAcceleration = false;
    IBarController* BarController = nullptr;  // set (and cleared) by the HUD
    bool shotWaiting = false;
    float rotateTimer = 0;  // seconds
    float lastAimRotationY = 0, CurrentAimRotationY = 0, targetAimRotationY = 0, SyncAimRotationY = 0;
    float CurrentTurnAngle = 0, lastTurnY = 0;
    bool isLocalPlayer = false;
    Coroutine regeneration;
    bool haveAnimations = false;

    // The current target of turret and weapons; none once its robot is gone.
    IDamagable* Target() const;
    void SetTarget(IDamagable* target);

    // Takes the template's values and parts; the robot classes' factories call it on a fresh copy.
    void SetTemplate(const RobotTemplateValues& values, const RobotParts& parts);

    // IDamagable
    bool IsAlive() override;
    bool IsOpponent(int teamId) override;
    void GetDamage(float damage, RobotBehaviour* attacker, bool vibro) override;
    float GetPercentCurrentHp() override;
    float GetCurrentHp() override;
    Vector3 GetPosition() override;
    int GetPlayerId() override;
    // IHUDInfo
    HUDInfo GetHUDInfo() override;
    // IRobotController (movement and the rest come with the concrete class)
    void UpdateRotateController(float rotateY, bool isSyncServer, float speedMode) override;
    void LookAtTargetAr(std::optional<Vector3> targetPos) override;
    // IRobotAbilities
    void UseAcceleration(bool isSync) override;
    void RocketSpawn(bool isSync) override;
    bool Shoot(bool isSync) override;

    // Lifecycle, driven by the match controller.
    virtual void Initial(int newPlayerId, int teamId);
    void PrepareToSpawn();
    virtual void Spawn();
    void SpiritMode(bool value);
    virtual void LockMove(bool value) = 0;
    // Who drives the robot: the network (synced) or this device. A player model drives the same either
    // way; a bot model switches its state machine and body locks.
    virtual void SetControlMode(bool synced);

    // Healing, driven by the regeneration ability.
    void StartRegeneration();
    void StopRegeneration();
    void Healing();

    // Aiming, used by the sync component and the bot state machine.
    void LookAtTarget(bool aiming, IDamagable* newTarget, float loweringRotateSpeed);
    void ResetTarget();
    void ResetAimRotation();

    // Presentation hooks, called by movement and sync.
    void MoveAnimation(float speed);
    void TurnAnimation(Quaternion angle1, Quaternion angle2, float angleBetween, bool reversiveGear);
    void TurnAnimation(float currentTurnAngle);
    void MoveDirtEffect(float effectValue);

    FieldOfView* fieldOfView() const { return fieldOfView_; }

protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

    virtual Routine Regeneration();
    // A robot class's own rule on incoming damage (the player models' mercy rule); none by default.
    virtual float AdjustDamage(float damage) { return damage; }

    Rigidbody* body_ = nullptr;
    NavMeshAgent* navMeshAgent_ = nullptr;
    FieldOfView* fieldOfView_ = nullptr;
    AudioSource* newTargetSound_ = nullptr;  // on the vision cone's object
    Animator* animator_ = nullptr;

private:
    void AimRootRotation(bool aiming, float angleY, bool isSyncServer, float speedMode);
    void LookAtPoint(Vector3 targetPos, float loweringRotateSpeed);
    void AllowMove();
    void OnEndGame(bool value);
    void EndHealing();
    Routine ReloadRoutine();
    Routine AccelerationRoutine();
    Routine ShotEffect(Vector3 endPoint, bool sparks, bool target);
    static bool IsOnline();
    static bool IsHost();

    IChangeRobotStatus* changeRobotStatus_ = nullptr;
    ClientThing* clientThing_ = nullptr;
    LineRenderer* shootLine_ = nullptr;
    AudioSource* shootSound_ = nullptr;
    std::vector<ParticleSystem*> rocketParticles_;
    AudioSource* rocketSound_ = nullptr;
    std::vector<ParticleSystem*> accelerationParticles_;
    AudioSource* accelerationSound_ = nullptr;
    AudioSource* motorSound_ = nullptr;
    GameObject* immortalObject_ = nullptr;
    IDamagable* target_ = nullptr;
    Ref<Component> targetGuard_;  // the target's component, so that a destroyed target reads as none
    bool startGameSubscribed_ = false;
    bool endGameSubscribed_ = false;
    Coroutine acceleration_;
};

}  // namespace GamePlay
