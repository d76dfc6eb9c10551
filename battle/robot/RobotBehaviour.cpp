/*
 * Holds the state and behaviour that robots share: life cycle, hit points, healing, boost, machine
 * gun, rockets, turret aim and animation. SetTemplate hands over the parts, Awake looks up the
 * components on them, Initial assigns player and team, and Spawn starts a life with full hit
 * points. Online the host applies the damage of shots and reports deaths, while a client sends
 * requests and replays what it is told; isSync marks such replays. Timed work runs in routines
 * that end with deactivation, so Spawn and OnDisable reset the state those routines would have
 * cleared.
 */
#include "RobotBehaviour.h"

#include "BulletBehaviour.h"
#include "FieldOfView.h"
#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/content/RobotClasses.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/match/PoolManager.h"

#include "battle/net/ClientThing.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/services/Vibration.h"

#include <algorithm>

namespace GamePlay {

using RCC = RobotsConstantsCharacteristics;

namespace {

Quaternion Yaw(float degrees) { return Quaternion::Euler(0, degrees, 0); }

}  // namespace

RobotBehaviour::~RobotBehaviour() = default;

// Null once the guard is empty, so callers ask here each time instead of keeping the pointer.
IDamagable* RobotBehaviour::Target() const { return targetGuard_ ? target_ : nullptr; }

void RobotBehaviour::SetTarget(IDamagable* target) {
    // Aiming sets the same target every frame; the cast below is the costly part.
    if (target && target == target_ && targetGuard_) return;
    target_ = target;
    // The guard refers to the component behind the interface. A target that is no component cannot
    // be guarded, so it is dropped as if null had been passed.
    targetGuard_ = dynamic_cast<Component*>(target);
    if (!targetGuard_) target_ = nullptr;
}

// Has to run before Awake, which takes the sounds, particles and line renderer from the parts
// stored here and skips those that are still null.
void RobotBehaviour::SetTemplate(const RobotTemplateValues& values, const RobotParts& parts) {
    robotId = values.robotId;
    angleFieldOfView = values.angleFieldOfView;
    rotationBodySpeed = values.rotationBodySpeed;
    rotationHeadSpeed = values.rotationHeadSpeed;
    complexity = values.complexity;
    acceleration = values.acceleration;
    aimRoot = parts.aimRoot;
    robotHead = parts.robotHead;
    bulletSpawn = parts.bulletSpawn;
    rocketSpawn = parts.rocketSpawn;
    shootEffect = parts.shootEffect;
    accelerationEffect = parts.accelerationEffect;
    dirtEffectMeshes = parts.dirtEffectMeshes;
    healingAudioSource = parts.healingAudioSource;
    motorSound_ = parts.motorSound;
    immortalObject_ = parts.immortalEffect;
    if (parts.visionCone) {
        auto* view = parts.visionCone->GetComponent<FieldOfView>();
        // A cone that already carries the component keeps it, so there are not two lists of
        // visible targets on one object.
        if (!view) view = parts.visionCone->AddComponent<FieldOfView>();
        view->findNewTargetsDelay = values.findNewTargetsDelay;
        view->targetMask = values.targetMask;
        view->obstacleMask = values.obstacleMask;
    }
}

void RobotBehaviour::Awake() {
    body_ = GetComponent<Rigidbody>();
    fieldOfView_ = GetComponentInChildren<FieldOfView>(true);
    if (fieldOfView_) newTargetSound_ = fieldOfView_->GetComponent<AudioSource>();
    if (bulletSpawn) {
        shootLine_ = bulletSpawn->gameObject()->GetComponent<LineRenderer>();
        shootSound_ = bulletSpawn->gameObject()->GetComponent<AudioSource>();
    }
    animator_ = GetComponent<Animator>();
    haveAnimations = animator_ && animator_->hasAnimationSet();
    if (rocketSpawn) {
        rocketParticles_ = rocketSpawn->gameObject()->GetComponentsInChildren<ParticleSystem>(true);
        rocketSound_ = rocketSpawn->gameObject()->GetComponentInChildren<AudioSource>(true);
    }
    navMeshAgent_ = GetComponent<NavMeshAgent>();
    if (accelerationEffect) {
        accelerationParticles_ = accelerationEffect->GetComponentsInChildren<ParticleSystem>(true);
        accelerationSound_ = accelerationEffect->GetComponentInChildren<AudioSource>(true);
    }
    if (motorSound_) motorSound_->pitch = kMotorBasePitch;
    // A robot made outside a battle (a content check, a showcase) has no bus to hear the end from.
    if (FindObjectOfType<EventManager>()) {
        // The flag records the subscription, so OnDestroy takes back just what was really
        // registered.
        EventManager::StartListening(EventManagerDataBase::EndGame, this, &RobotBehaviour::OnEndGame);
        endGameSubscribed_ = true;
    }
}

void RobotBehaviour::OnEndGame(bool) { LockMove(true); }

// Deactivation ends ReloadRoutine and ShotEffect halfway. Without this reset shotWaiting would
// stay true and block the gun in the next life, and the shot line or muzzle effect could reappear
// with the robot.
void RobotBehaviour::OnDisable() {
    shotWaiting = false;
    if (shootLine_) shootLine_->SetEnabled(false);
    if (shootEffect) shootEffect->SetActive(false);
}

void RobotBehaviour::OnDestroy() {
    if (endGameSubscribed_)
        EventManager::StopListening(EventManagerDataBase::EndGame, this, &RobotBehaviour::OnEndGame);
    if (startGameSubscribed_)
        EventManager::StopListening(EventManagerDataBase::StartGame, this, &RobotBehaviour::AllowMove);
    endGameSubscribed_ = startGameSubscribed_ = false;
}

bool RobotBehaviour::IsOnline() { return ClientThing::Online; }
// False offline as well, so the test "not online, or host" used below means that this device
// decides about damage.
bool RobotBehaviour::IsHost() { return ClientThing::Online && ClientThing::IsServer; }

// --- Lifecycle ---------------------------------------------------------------------------------------

void RobotBehaviour::Initial(int newPlayerId, int teamId) {
    // The characteristics are looked up by robotId, so the template has to be set before this;
    // Spawn then computes hit points and speed from them. Movement stays locked until AllowMove.
    playerId = newPlayerId;
    TeamId = teamId;
    clientThing_ = ClientThing::Instance();
    LockMove(true);
    characteristics = RCC::GetRobotCharacteristics(robotId);
}

void RobotBehaviour::PrepareToSpawn() {
    if (!aimRoot) return;
    aimRoot->SetLocalRotation(Quaternion::identity());
    // Read after the local rotation is cleared, so it is the heading the turret gets from its
    // parent. All three stored yaws take it; otherwise the next aim update without input would
    // swing the turret back to its old direction.
    const float yaw = aimRoot->yaw();
    lastAimRotationY = SyncAimRotationY = CurrentAimRotationY = yaw;
}

// Activation comes first because the cone's refresh routine needs an active object. Initial has to
// have run, since team, player id and characteristics are read here.
void RobotBehaviour::Spawn() {
    gameObject()->SetActive(true);
    // Only a running match unlocks at once; after the end movement stays locked.
    if (GamePlayManager::GameStatus == GameStatusEnum::GameRunning) {
        AllowMove();
    } else if (GamePlayManager::GameStatus != GameStatusEnum::EndGame && !startGameSubscribed_) {
        // Kept after "StartGame": it is raised once per match.
        EventManager::StartListening(EventManagerDataBase::StartGame, this, &RobotBehaviour::AllowMove);
        startGameSubscribed_ = true;
    }
    // The target belongs to the previous life and may by now be far away or dead.
    SetTarget(nullptr);
    CurrentHp = RCC::GetMaxHp(characteristics.endurance);
    MoveSpeed = RCC::GetMoveSpeed(characteristics.speed);
    // A robot that died during a boost lost its boost routine with it.
    IsAcceleration = false;
    if (fieldOfView_) fieldOfView_->Initial(TeamId, angleFieldOfView, RCC::BulletRange);
    if (navMeshAgent_) {
        navMeshAgent_->SetSpeed(MoveSpeed);
        navMeshAgent_->SetAngularSpeed(kNavAngularSpeed);
        navMeshAgent_->SetAcceleration(acceleration);
    }
    // Comes after the hit points are refilled, so the abilities manager is told about a robot at
    // full strength.
    if (RobotsAbilitiesManager* abilities = RobotsAbilitiesManager::Instance())
        abilities->WaitingRegeneration(this);
    isLocalPlayer = playerId == ClientThing::LocalPlayerId;
}

// Serves both as the listener of "StartGame" and as the direct unlock in Spawn.
void RobotBehaviour::AllowMove() { LockMove(false); }

// Does nothing here; a robot that can be moved by an agent as well as by the network overrides it.
void RobotBehaviour::SetControlMode(bool) {}

// Switches layer, immortality, protection object and blinking together; GetDamage reads
// IsImmortal, so the visible protection and the real one start and end at the same call.
void RobotBehaviour::SpiritMode(bool value) {
    gameObject()->SetLayer(LayerMask::NameToLayer(value ? "Ignore Raycast" : "Unit"));
    IsImmortal = value;
    if (immortalObject_) immortalObject_->SetActive(value);
    if (auto* effect = GetComponent<IImmortalEffect>()) effect->EnableImmortalEffect(value);
}

// --- Damage and reports ------------------------------------------------------------------------------

void RobotBehaviour::GetDamage(float damage, RobotBehaviour* attacker, bool vibro) {
    // AdjustDamage runs even for an immortal robot, whose hit points and HitCount then stay as
    // they are.
    damage = AdjustDamage(damage);
    if (IsImmortal) return;
    CurrentHp -= damage;
    HitCount += 1;
    if (vibro && isLocalPlayer) Vibration::Vibrate();
    // Covers a robot that survived and one that is already inactive. The second case keeps a late
    // hit on a dead robot from reporting its death again.
    if (CurrentHp > 0 || !gameObject()->activeInHierarchy()) {
        if (RobotsAbilitiesManager* abilities = RobotsAbilitiesManager::Instance())
            abilities->WaitingRegeneration(this);
        return;
    }
    // A client waits for the host's death message.
    if (IsOnline() && !IsHost()) return;
    if (GamePlayManager* match = GamePlayManager::Instance()) {
        IChangeRobotStatus* status = match;
        status->RobotDied(this, attacker);
    }
}

bool RobotBehaviour::IsAlive() { return !destroyed() && gameObject()->activeInHierarchy(); }
bool RobotBehaviour::IsOpponent(int teamId) { return teamId != TeamId; }
// A share and not a number out of 100: 50 of 200 hit points give 0.25. A killing blow can leave it
// below zero, because GetDamage does not clamp.
float RobotBehaviour::GetPercentCurrentHp() { return CurrentHp / RCC::GetMaxHp(characteristics.endurance); }
float RobotBehaviour::GetCurrentHp() { return CurrentHp; }
Vector3 RobotBehaviour::GetPosition() { return transform()->position(); }
int RobotBehaviour::GetPlayerId() { return playerId; }

HUDInfo RobotBehaviour::GetHUDInfo() {
    // A destroyed robot has no transform to read, so the HUD gets a default entry.
    if (destroyed()) return {};
    return {GetPosition(), RCC::GetMaxHp(characteristics.endurance), CurrentHp, playerId};
}

// --- Healing -----------------------------------------------------------------------------------------

void RobotBehaviour::StartRegeneration() {
    if (BarController) BarController->Healing(true);
    // Without the stop a second call would leave two routines healing side by side, at double the
    // rate.
    StopCoroutine(regeneration);
    regeneration = StartCoroutine(Regeneration());
}

void RobotBehaviour::StopRegeneration() {
    if (regeneration.running()) StopCoroutine(regeneration);
    EndHealing();
}

void RobotBehaviour::EndHealing() {
    if (BarController) BarController->Healing(false);
}

Routine RobotBehaviour::Regeneration() {
    while (true) {
        // The exact comparison works because Healing clamps to this same maximum: 95 of 100 with
        // 10 per second becomes 100, not 105. A robot at full strength ends here before its first
        // step.
        if (CurrentHp == RCC::GetMaxHp(characteristics.endurance)) {
            // The routine ends itself here, so only the bar is left to clear.
            EndHealing();
            co_return;
        }
        Healing();
        if (isLocalPlayer && healingAudioSource) healingAudioSource->Play();
        co_await WaitForSeconds{1};
    }
}

void RobotBehaviour::Healing() {
    const float regen = RCC::GetRegenerationPerSecond(robotId, characteristics.endurance);
    const float max = RCC::GetMaxHp(characteristics.endurance);
    // The first step comes at once when the routine starts, the following ones a second apart.
    if (CurrentHp < max) CurrentHp = std::min(max, CurrentHp + regen);
}

// --- Acceleration ------------------------------------------------------------------------------------

void RobotBehaviour::UseAcceleration(bool isSync) {
    // The host announces the boost, whether its own or one asked for by a client. A client asks
    // only for a boost started on its own device; sending a replayed one would echo it back to the
    // host. Either way the boost below starts at once, without waiting for an answer.
    if (IsOnline() && clientThing_) {
        if (IsHost())
            clientThing_->ServerSendAcceleration(playerId);
        else if (!isSync)
            clientThing_->ClientSendAcceleration(playerId);
    }
    // A second use during a boost starts the full duration again instead of running two routines
    // that both write MoveSpeed.
    StopCoroutine(acceleration_);
    acceleration_ = StartCoroutine(AccelerationRoutine());
}

Routine RobotBehaviour::AccelerationRoutine() {
    MoveSpeed = RCC::GetAccelerationSpeed(characteristics.speed);
    for (ParticleSystem* p : accelerationParticles_) p->Play(true);
    if (accelerationSound_) accelerationSound_->Play();
    IsAcceleration = true;
    co_await WaitForSeconds{RCC::AccelerationDuration};
    const float normal = RCC::GetMoveSpeed(characteristics.speed);
    // The speed falls by one normal speed per second. From 15 with a normal speed of 10, a frame
    // of 0.02 s takes off 0.2 and the way down lasts about half a second.
    while (MoveSpeed > normal) {
        // Never below normal, not even for the last frame.
        MoveSpeed = std::max(normal, MoveSpeed - Time::deltaTime() * normal);
        co_await NextFrame{};
    }
    IsAcceleration = false;
    MoveSpeed = normal;
}

// --- Machine gun -------------------------------------------------------------------------------------

bool RobotBehaviour::Shoot(bool isSync) {
    // Returns false just for a local shot during the reload. A replayed shot passes, so a
    // difference in timing between devices does not drop it.
    if (shotWaiting && !isSync) return false;
    shotWaiting = true;
    StartCoroutine(ReloadRoutine());
    if (!bulletSpawn) return true;

    // Traced for a local shot and, on the host, also for a client's shot, so the host finds the
    // victim itself. A client replaying a shot skips this part and shows the effect alone.
    if (!isSync || IsHost()) {
        const Vector3 origin = bulletSpawn->position();
        RaycastHit hit;
        if (Physics::Raycast(origin, bulletSpawn->forward(), hit, RCC::BulletRange)) {
            GameObject* hitObject = hit.gameObject();
            IDamagable* victim = hitObject ? hitObject->GetComponent<IDamagable>() : nullptr;
            if (victim && victim->IsOpponent(TeamId)) {
                const float damage = RCC::GetBulletDamage(characteristics.strength);
                // An online client leaves the hit points alone and sends its shot instead. On the
                // host the damage comes first, so the message below carries the hit points that
                // are left.
                if (!IsOnline() || IsHost()) victim->GetDamage(damage, this, false);
                if (IsOnline() && clientThing_) {
                    if (IsHost())
                        clientThing_->ServerSendShotAndDamage(playerId, victim->GetPlayerId(), damage,
                                                              victim->GetCurrentHp());
                    else
                        clientThing_->ClientSendShot(playerId, victim->GetPlayerId(), origin);
                }
            }
            // Sparks appear on whatever was hit; the last argument tells ShotEffect whether it can
            // take damage, which a team mate can as well.
            StartCoroutine(ShotEffect(hit.point, true, victim != nullptr));
        } else {
            // Nothing in range: the line ends BulletRange ahead of the muzzle, without sparks.
            StartCoroutine(ShotEffect(bulletSpawn->TransformPoint({0, 0, RCC::BulletRange}), false, false));
        }
        if (!isSync) return true;
    }
    // A replayed shot: shown toward the current target.
    if (IDamagable* target = Target()) StartCoroutine(ShotEffect(target->GetPosition(), true, true));
    return true;
}

Routine RobotBehaviour::ReloadRoutine() {
    // complexity lengthens the pause: a rate of 0.2 with a complexity of 0.1 gives a shot every
    // 0.3 s.
    co_await WaitForSeconds{RCC::GetBulletsRateFire() + complexity};
    shotWaiting = false;
}

Routine RobotBehaviour::ShotEffect(Vector3 endPoint, bool sparks, bool target) {
    if (shootLine_) shootLine_->SetEnabled(true);
    if (shootSound_) shootSound_->Play();
    // Scatters the end point by whole units on the ground plane, so shots at one spot do not all
    // draw the same line. The traced hit and its damage are not affected.
    const Vector3 hitPosition = endPoint + Vector3(static_cast<float>(Random::Range(-2, 2)), 0,
                                                   static_cast<float>(Random::Range(-2, 2)));
    if (shootLine_) {
        shootLine_->SetPosition(0, bulletSpawn->position());
        shootLine_->SetPosition(1, hitPosition);
    }
    if (shootEffect) shootEffect->SetActive(true);
    const float rate = RCC::GetBulletsRateFire();
    // The line stays for a fifth of the firing interval and the muzzle effect for two thirds more.
    // At a rate of 0.3 that is 0.06 s and then 0.2 s, so both are normally gone before the next
    // shot.
    for (float shown = 0; shown < rate / 5;) {
        // The start follows the moving muzzle while the end stays put. bulletSpawn is not null
        // here, because Shoot returns before starting this routine without one.
        if (shootLine_) shootLine_->SetPosition(0, bulletSpawn->position());
        co_await NextFrame{};
        shown += Time::deltaTime();
    }
    if (sparks) {
        if (GameObject* spark = PoolManager::Pull("Sparks")) {
            spark->transform().SetPosition(hitPosition);
            if (auto* clip = spark->GetComponent<IPlayClip>()) clip->PlayClip(target ? 0 : 1);
        }
    }
    if (shootLine_) shootLine_->SetEnabled(false);
    co_await WaitForSeconds{rate / 1.5f};
    if (shootEffect) shootEffect->SetActive(false);
}

// --- Rockets -----------------------------------------------------------------------------------------

void RobotBehaviour::RocketSpawn(bool isSync) {
    if (!rocketSpawn) return;
    IDamagable* target = Target();
    // -1 tells the receiver that the rocket has no target.
    const int targetId = target ? target->GetPlayerId() : -1;
    if (IsOnline() && clientThing_) {
        const float rotateY = rocketSpawn->yaw();
        // The host sends and then goes on to launch its own copy. A client's own launch ends with
        // the request, and the rocket appears when this method is called again with isSync;
        // launching here too would show two.
        if (IsHost()) {
            clientThing_->ServerSendRocket(playerId, targetId, rotateY);
        } else if (!isSync) {
            // The rocket comes with the host's answer.
            clientThing_->ClientSendRocket(playerId, targetId, rotateY);
            return;
        }
    }
    GameObject* rocket = PoolManager::Pull("Rocket", rocketSpawn->position(), rocketSpawn->rotation());
    if (rocket) {
        // Pointed at a raised spot above the target's position. Without a target the head gives
        // the direction, and without a head the rocket keeps the rotation of the rocket spawn.
        if (target)
            rocket->transform().LookAt(target->GetPosition() + Vector3(0, kRocketAimHeight, 0));
        else if (robotHead)
            rocket->transform().SetRotation(robotHead->rotation());
        if (auto* bullet = rocket->GetComponent<BulletBehaviour>()) {
            // Where the host decides, the rocket still flies and explodes on a client but takes
            // off no hit points.
            bullet->damage = !IsOnline() || IsHost() ? RCC::GetRocketDamage(characteristics.strength) : 0.0f;
            bullet->bulletSpeed = RCC::GetRocketSpeed(robotId, characteristics.speed);
            bullet->owner = this;
            // The timer starts after the values are set; a pooled rocket has no running timer of
            // its own to rely on.
            bullet->DisableTimer();
        }
    }
    for (ParticleSystem* p : rocketParticles_) p->Play(false);
    if (rocketSound_) rocketSound_->Play();
}

// --- Aiming ------------------------------------------------------------------------------------------

void RobotBehaviour::UpdateRotateController(float rotateY, bool isSyncServer, float speedMode) {
    // Zero counts as no input. Any other value drops the current target, so aiming by hand wins
    // over following it.
    const bool aiming = rotateY != 0;
    if (aiming) ResetTarget();
    AimRootRotation(aiming, rotateY, isSyncServer, speedMode);
}

void RobotBehaviour::AimRootRotation(bool aiming, float angleY, bool isSyncServer, float speedMode) {
    if (!aimRoot || !robotHead) return;
    if (aiming) {
        // A synced angle is absolute, a local one is an offset from CurrentAimRotationY. That yaw
        // does not change while aiming, so holding 30 from a start at 90 keeps aiming at 120
        // instead of adding 30 every frame.
        const float wanted = isSyncServer ? angleY : CurrentAimRotationY + angleY;
        aimRoot->SetRotation(Quaternion::Lerp(aimRoot->rotation(), Yaw(wanted),
                                              rotationHeadSpeed * speedMode * Time::deltaTime()));
        lastAimRotationY = aimRoot->yaw();
        SyncAimRotationY = wanted;
    } else {
        // The stored yaw is a world angle, so writing it again keeps the turret's direction while
        // the body turns underneath. It also becomes the start for the next offset.
        aimRoot->SetRotation(Yaw(lastAimRotationY));
        CurrentAimRotationY = SyncAimRotationY = lastAimRotationY;
    }
    if (Target()) {
        LookAtTarget(aiming, nullptr, 1.5f);
        // The head follows the target.
        if (Target() && !aiming) return;
    }
    robotHead->SetRotation(aimRoot->rotation());
}

void RobotBehaviour::LookAtTarget(bool aiming, IDamagable* newTarget, float loweringRotateSpeed) {
    // Null keeps the current target, so callers can go on following it without naming it again.
    if (newTarget) SetTarget(newTarget);
    if (IDamagable* target = Target(); target && !aiming)
        LookAtPoint(target->GetPosition(), loweringRotateSpeed);
}

void RobotBehaviour::LookAtPoint(Vector3 targetPos, float loweringRotateSpeed) {
    if (!aimRoot || !robotHead) return;
    // The target's own height is replaced, so higher or lower ground under it does not tilt the
    // turret by that difference.
    targetPos.y = aimRoot->position().y;
    const Quaternion look = Quaternion::LookRotation(targetPos - robotHead->position(), Vector3::up());
    targetAimRotationY = look.yaw();
    const float dt = Time::deltaTime();
    // Above 0.2 the turret turns smoothly, otherwise it snaps to the point. A larger value makes
    // the aim trail the head more: with a head speed of 6, a value of 1.5 and a frame of 0.02 s
    // the head covers 0.12 of its way and the aim 0.08.
    if (loweringRotateSpeed > 0.2f) {
        robotHead->SetRotation(Quaternion::Slerp(robotHead->rotation(), look, rotationHeadSpeed * dt));
        const float headYaw = robotHead->yaw();
        // Storing the reached yaw lets later aiming by hand start from here instead of jumping
        // back.
        lastAimRotationY = CurrentAimRotationY = SyncAimRotationY = headYaw;
        aimRoot->SetRotation(Quaternion::Slerp(aimRoot->rotation(), Yaw(headYaw),
                                               rotationHeadSpeed / loweringRotateSpeed * dt));
    } else {
        robotHead->SetRotation(look);
        aimRoot->SetRotation(look);
        lastAimRotationY = CurrentAimRotationY = SyncAimRotationY = targetAimRotationY;
    }
}

void RobotBehaviour::LookAtTargetAr(std::optional<Vector3> targetPos) {
    if (!aimRoot || !robotHead) return;
    // A given point replaces the target. With neither, the turret eases towards the yaw it last
    // looked for; with a target alone, it follows while that yaw is less than half the field of
    // view from the aim, such as under 45 degrees for a field of 90.
    if (targetPos) {
        ResetTarget();
        LookAtPoint(*targetPos, 1);
    } else if (!Target()) {
        aimRoot->SetRotation(Quaternion::Slerp(aimRoot->rotation(), Yaw(targetAimRotationY),
                                               rotationHeadSpeed * Time::deltaTime()));
        robotHead->SetRotation(aimRoot->rotation());
    } else if (Mathf::Abs(Mathf::DeltaAngle(aimRoot->yaw(), targetAimRotationY)) < angleFieldOfView / 2) {
        LookAtTarget(false, nullptr, 1.5f);
    }
}

void RobotBehaviour::ResetTarget() {
    // The list is emptied too, and stays so until the cone's next refresh, so the dropped enemy
    // cannot be taken from it again at once.
    if (fieldOfView_) fieldOfView_->visibleTargets.clear();
    rotateTimer = kTargetSuspendTime;
    SetTarget(nullptr);
}

void RobotBehaviour::ResetAimRotation() {
    if (!aimRoot || !robotHead) return;
    // Eases towards the parent's forward direction. The stored yaws are left alone, so a later
    // AimRootRotation without input returns to lastAimRotationY.
    aimRoot->SetLocalRotation(Quaternion::Slerp(aimRoot->localRotation(), Quaternion::identity(),
                                                rotationHeadSpeed * Time::deltaTime()));
    robotHead->SetRotation(aimRoot->rotation());
}

// --- Presentation ------------------------------------------------------------------------------------

void RobotBehaviour::MoveAnimation(float speed) {
    // The motor follows the speed on every model, animated or not.
    if (motorSound_) motorSound_->pitch = speed / 100 + kMotorBasePitch;
    // A speed of 12 reaches the animator as 1.2 and raises the motor pitch above by 0.12.
    if (haveAnimations) animator_->SetFloat("MoveSpeed", speed / 10);
}

void RobotBehaviour::TurnAnimation(Quaternion angle1, Quaternion, float angleBetween, bool reversiveGear) {
    const float yaw = angle1.yaw();
    // Zero means that there is no earlier yaw yet; taking the current one avoids a false jump on
    // the first call.
    if (lastTurnY == 0) lastTurnY = yaw;
    const float absYaw = Mathf::Abs(yaw), absLast = Mathf::Abs(lastTurnY);
    // A jump of more than 45 between the absolute yaws, such as from 10 to 80, is not taken as a
    // turn: the animation keeps its angle and just the stored yaw moves on.
    if (!(absLast < absYaw - 45) && !(absYaw < absLast - 45)) {
        const float b = yaw - lastTurnY > 0 ? 1.0f : -1.0f;
        // The sign follows the change of yaw, with an unchanged yaw counting as negative. For a
        // positive turn an angle of 30 gives 30; in reverse gear 170 gives (180 - 170) * 2 * -1 =
        // -20.
        const float goal = reversiveGear ? (180 - angleBetween) * 2 * -b : angleBetween * b;
        CurrentTurnAngle = Mathf::SmoothStep(CurrentTurnAngle, goal, Time::deltaTime() * 5);
        if (animator_) animator_->SetFloat("Angle", CurrentTurnAngle);
    }
    lastTurnY = yaw;
}

// Takes a finished angle as it is, without the smoothing of the other overload.
void RobotBehaviour::TurnAnimation(float currentTurnAngle) {
    CurrentTurnAngle = currentTurnAngle;
    if (animator_) animator_->SetFloat("Angle", currentTurnAngle);
}

void RobotBehaviour::MoveDirtEffect(float effectValue) {
    // A value of 0 gives 1 and a value of 5 gives 0.5, so the component shrinks as the effect
    // value grows.
    for (MeshRenderer* mesh : dirtEffectMeshes) mesh->material.Vector("_Direction").z = 1 - effectValue / 10;
}

}  // namespace GamePlay
