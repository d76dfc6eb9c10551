#include "Autopilot.h"

#include "battle/content/ArenaContent.h"
#include "battle/match/BattleScene.h"
#include "battle/match/GamePlayManager.h"
#include "battle/player/PlayerController.h"
#include "battle/player/PlayerManager.h"
#include "battle/robot/FieldOfView.h"
#include "battle/robot/RobotBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/ui/VirtualInput.h"

#include <limits>

namespace GamePlay {

namespace {

constexpr const char* kShoot = "Shoot";
constexpr const char* kRocket = "Fire2";
constexpr const char* kAccelerate = "Jump";
constexpr float kMaxSteerAngle = 120;  // degrees off the heading: wider turns would put it in reverse
// Degrees off the line to the target while fighting close: weaving, with the target kept inside the
// vision cone, which looks along the body.
constexpr float kCircleAngle = 25;
constexpr float kWeaveTime = 1.5f;     // seconds before the weave changes side
constexpr float kMemoryTime = 2;       // seconds an opponent that went out of sight is still chased
constexpr float kChargeDistance = 40;  // world units: a target this far away is worth an acceleration
constexpr float kChargeInterval = 3;   // seconds between two acceleration presses

Vector3 Flat(Vector3 v) { return Vector3(v.x, 0, v.z); }

}  // namespace

void Autopilot::Build() { GameObject::Create("Autopilot")->AddComponent<Autopilot>(); }

RobotBehaviour* Autopilot::PlayerRobot() const {
    GamePlayManager* match = GamePlayManager::Instance();
    return match ? match->GetPlayerRobot() : nullptr;
}

RobotBehaviour* Autopilot::VisibleOpponent(RobotBehaviour& robot) const {
    FieldOfView* cone = robot.fieldOfView();
    if (!cone) return nullptr;
    RobotBehaviour* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    const Vector3 position = robot.GetPosition();
    for (const Ref<GameObject>& seen : cone->visibleTargets) {
        GameObject* go = seen.get();
        auto* other = go ? go->GetComponent<RobotBehaviour>() : nullptr;
        if (!other || other == &robot || !other->IsAlive() || !other->IsOpponent(robot.TeamId)) continue;
        const float distance = Vector3::Distance(position, other->GetPosition());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = other;
        }
    }
    return best;
}

Vector3 Autopilot::PatrolGoal(RobotBehaviour& robot) {
    if (waypoints_.empty())
        for (GameObject* go : GameObject::FindGameObjectsWithTag(ArenaContent::kWaypointTag))
            waypoints_.push_back(&go->transform());
    if (waypoints_.empty()) return robot.GetPosition() + robot.transform()->forward() * 10;
    const Vector3 position = robot.GetPosition();
    return patrol_
        .Goal(waypoints_,
              [&](Vector3 point) { return BotAi::FlatDistance(position, point) < kWaypointReach; })
        ->position();
}

void Autopilot::Steer(Vector3 worldDirection) {
    Vector3 stick = Flat(worldDirection);
    if (stick.sqrMagnitude() < 1e-6f) {
        VirtualInput::SetAxis("HorizontalPosition", 0);
        VirtualInput::SetAxis("VerticalPosition", 0);
        return;
    }
    const float cameraYaw = controller_ ? controller_->CameraYaw() : 0.0f;
    stick = (Quaternion::Euler(0, -cameraYaw, 0) * stick).normalized();
    VirtualInput::SetAxis("HorizontalPosition", stick.x);
    VirtualInput::SetAxis("VerticalPosition", stick.z);
}

void Autopilot::Hold(const char* button, bool held, bool& state) {
    if (held == state) return;
    state = held;
    if (held)
        VirtualInput::SetButtonDown(button);
    else
        VirtualInput::SetButtonUp(button);
}

void Autopilot::Press(const char* button) {
    VirtualInput::SetButtonDown(button);
    pressed_.push_back(button);
}

void Autopilot::ReleaseAll() {
    Hold(kShoot, false, shootHeld_);
    Steer(Vector3::zero());
}

void Autopilot::Update() {
    if (!controller_) controller_ = FindObjectOfType<PlayerController>();
    for (const char* button : pressed_) VirtualInput::SetButtonUp(button);
    pressed_.clear();

    RobotBehaviour* robot = PlayerRobot();
    if (!robot || !robot->IsAlive() || GamePlayManager::GameStatus != GameStatusEnum::GameRunning) {
        ReleaseAll();
        stuck_.Reset();
        backOut_ = 0;
        return;
    }
    const float dt = Time::deltaTime();
    rocketClock_ -= dt;
    chargeClock_ -= dt;
    const Vector3 position = robot->GetPosition();
    const Vector3 forward = Flat(robot->transform()->forward()).normalized();

    if (backOut_ > 0) {
        // Straight back with a slant: the stick behind the robot puts it in reverse.
        backOut_ -= dt;
        Steer(Quaternion::Euler(0, 180 + 30 * backOutSide_, 0) * forward);
        Hold(kShoot, robot->Target() != nullptr, shootHeld_);
        return;
    }

    Vector3 wanted;
    RobotBehaviour* opponent = VisibleOpponent(*robot);
    if (opponent) {
        lastOpponent_ = opponent;
        memoryClock_ = kMemoryTime;
    } else if (memoryClock_ > 0 && lastOpponent_ && lastOpponent_->IsAlive()) {
        // Just out of sight: follow it round the corner for a moment.
        memoryClock_ -= dt;
        opponent = lastOpponent_.get();
    }
    weaveClock_ -= dt;
    if (weaveClock_ <= 0) {
        weaveClock_ = kWeaveTime;
        circleSide_ = -circleSide_;
    }
    if (opponent) {
        const Vector3 toTarget = Flat(opponent->GetPosition() - position);
        const float distance = toTarget.magnitude();
        if (distance > kFightDistance) {
            wanted = Flat(path_.NextCorner(dt, position, opponent->GetPosition()) - position);
            if (distance > kChargeDistance && chargeClock_ <= 0) {
                Press(kAccelerate);
                chargeClock_ = kChargeInterval;
            }
        } else {
            // Close in: weave so that its shots and rockets miss more often.
            wanted = Quaternion::Euler(0, kCircleAngle * circleSide_, 0) * toTarget;
        }
        Hold(kShoot, true, shootHeld_);
        if (rocketClock_ <= 0) {
            Press(kRocket);
            rocketClock_ = kRocketInterval;
        }
    } else {
        Hold(kShoot, robot->Target() != nullptr, shootHeld_);
        wanted = Flat(path_.NextCorner(dt, position, PatrolGoal(*robot)) - position);
    }

    // Turn forward rather than back up into a wide turn.
    const float off = Vector3::SignedAngle(forward, wanted, Vector3::up());
    if (off > kMaxSteerAngle || off < -kMaxSteerAngle)
        wanted = Quaternion::Euler(0, off > 0 ? kMaxSteerAngle : -kMaxSteerAngle, 0) * forward;
    Steer(wanted);

    const bool stuck = stuck_.Watch(dt, [&] {
        const float covered = BotAi::FlatDistance(position, stuckFrom_);
        stuckFrom_ = position;
        return covered;
    });
    if (stuck) {
        backOut_ = kBackOutTime;
        backOutSide_ = -backOutSide_;
        circleSide_ = -circleSide_;
        patrol_.Restart();
        path_.Refresh();
    }
}

void Autopilot::LateUpdate() {
    // The turret drag at rest: the turret keeps following the robot's target. An on-screen dial at rest
    // hands the same already.
    if (controller_ && controller_->enabled() && controller_->dialFrame < Time::frameCount() - 1)
        controller_->UpdateRotationY(0);
}

}  // namespace GamePlay
