// The driving model, the player's input controller, the sight and the local player's creation, on the
// test battlefield: a floor, a wall tagged "Wall" to the north, spawn points facing it.
#include "BattleFixture.h"

#include "battle/player/PlayerAim.h"
#include "battle/player/PlayerController.h"
#include "battle/player/PlayerManager.h"
#include "battle/player/VisualSight.h"
#include "battle/robot/RobotController.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderRegistry.h"

#include "platform/physics/Rigidbody.h"
#include "platform/ui/TouchSource.h"
#include "platform/ui/VirtualInput.h"

#include <cmath>
#include <vector>

namespace BattleTest {
namespace {

class DrivingTest : public BattleFixture {
protected:
    // Gives each test a robot that can move at once, already tied to an input controller. The
    // rotation is set last, after the protected period has run, so the heading is exactly 0
    // degrees when the test body begins, whatever the spawn point's direction was.
    void SetUp() override {
        BattleFixture::SetUp();
        StartBattle();
        robot = dynamic_cast<RobotController*>(Create(ClientThing::LocalPlayerId, "UNIT_0", 0));
        ASSERT_NE(robot, nullptr);
        controller = GameObject::Create("PlayerController")->AddComponent<PlayerController>();
        controller->Initial(robot, ClientThing::LocalPlayerId);
        RunPastProtection();
        robot->transform()->SetRotation(Quaternion::identity());  // facing the wall, north
    }

    // Writes the two virtual axes the controller reads. The values stay until the next call, so a
    // test has to call Stick(0, 0) to let go.
    void Stick(float x, float y) {
        VirtualInput::SetAxis("HorizontalPosition", x);
        VirtualInput::SetAxis("VerticalPosition", y);
    }

    // Runs frames with the stick at (x, y) until `done` or `limit` seconds.
    void Drive(float x, float y, const std::function<bool()>& done, double limit) {
        // The stick is still held when this returns, whether the condition was met or the time ran
        // out. Callers therefore check the result themselves.
        Stick(x, y);
        RunUntil(done, limit);
    }

    // Degrees, with 0 facing the wall and 90 facing east. A heading a hair to the left of north
    // reads as almost 360, so comparisons must allow for the wrap.
    float Yaw() const { return robot->transform()->eulerAngles().y; }
    float Speed() const { return robot->currentMoveSpeed; }

    RobotController* robot = nullptr;
    PlayerController* controller = nullptr;
};

// One stick position and whether the robot should drive at it.
struct StickCase {
    Vector2 stick;
    bool moves;
};

class DrivingStickTest : public DrivingTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(DrivingStickTest, AStickAtOrBelowTheThresholdCountsAsReleased) {
    Stick(GetParam().stick.x, GetParam().stick.y);
    engine.RunFrames(30);
    if (GetParam().moves) {
        EXPECT_GT(Speed(), 0);
    } else {
        EXPECT_EQ(Speed(), 0);
        EXPECT_EQ(robot->GetVelocity().magnitude(), 0);
    }
}

// The threshold applies to the length of the stick vector, not to each axis. A push of 0.2 along
// one axis counts as released and 0.21 drives; (0.15, 0.15) has a length of about 0.212, so it
// drives although both axes are below 0.2.
INSTANTIATE_TEST_SUITE_P(Sticks, DrivingStickTest,
                         ::testing::Values(StickCase{{0, 0.2f}, false}, StickCase{{0.2f, 0}, false},
                                           StickCase{{0, 0}, false}, StickCase{{0, 0.21f}, true},
                                           StickCase{{0.15f, 0.15f}, true}));

TEST_F(DrivingTest, ForwardAcceleratesToTheTopSpeedAndMovesAlongTheHeading) {
    const float startZ = robot->GetPosition().z;
    Drive(
        0, 1, [&] { return Speed() >= robot->MoveSpeed; }, 3);
    EXPECT_GE(Speed(), robot->MoveSpeed);
    // It may overshoot by one step, no more.
    EXPECT_LE(Speed(), robot->MoveSpeed + Time::deltaTime() * robot->acceleration + 1e-4f);
    // Ten more frames at speed make sure that the position follows the speed and that the motion
    // stays level.
    engine.RunFrames(10);
    EXPECT_GT(robot->GetPosition().z, startZ + 1);
    EXPECT_NEAR(robot->GetVelocity().y, 0, 1e-4f);
}

TEST_F(DrivingTest, StraightBackReversesAtHalfSpeedWithoutTurning) {
    const float startZ = robot->GetPosition().z;
    Stick(0, -1);
    engine.RunFor(2);
    // Two seconds are enough to reach the reverse limit, and the speed must sit exactly on it. An
    // overshoot, which forward driving allows, would fail here.
    EXPECT_FLOAT_EQ(Speed(), -0.5f * robot->MoveSpeed);
    const float yaw = Yaw();
    // Accepts both sides of the wrap, since a tiny drift to the left would read as 359.9 rather
    // than -0.1.
    EXPECT_TRUE(yaw < 0.5f || yaw > 359.5f) << yaw;
    EXPECT_LT(robot->GetPosition().z, startZ - 2);
}

TEST_F(DrivingTest, ASharpTurnAtFullSpeedBrakesEveryFrameUntilBelowItsLimit) {
    Drive(
        0, 1, [&] { return Speed() >= robot->MoveSpeed; }, 3);
    Stick(1, 0);  // due east: 90 degrees off the heading
    int brakes = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // Angle and speed are sampled before the frame, because the braking in that frame is
        // worked out from them.
        const float angle = std::fabs(Mathf::DeltaAngle(Yaw(), 90));
        const float before = Speed();
        engine.RunFrame();
        // Over 60 degrees off, the speed limit is the top speed divided by angle / 30 + 1: a
        // quarter of it at 90 degrees. Above the limit a frame takes off angle / 120, which is
        // 0.75 at 90 degrees, plus half a step of acceleration.
        if (angle > 60 && before > robot->MoveSpeed / (angle / 30 + 1)) {
            EXPECT_NEAR(Speed(), before - angle / 120 - 0.5f * Time::deltaTime() * robot->acceleration, 1e-3f)
                << "frame " << frame;
            ++brakes;
        }
    }
    // Without this count the test would pass even if no frame had met the braking condition.
    EXPECT_GE(brakes, 2);
    const float angle = std::fabs(Mathf::DeltaAngle(Yaw(), 90));
    // Once below the limit it hovers there: one step of acceleration above it at most.
    EXPECT_TRUE(angle <= 60 ||
                Speed() <= robot->MoveSpeed / (angle / 30 + 1) + Time::deltaTime() * robot->acceleration)
        << angle << " " << Speed();
}

TEST_F(DrivingTest, DrivingAtAWallDropsTheSpeedToATenthAtOnce) {
    std::vector<std::pair<float, float>> steps;  // speed before and after each frame
    Stick(0, 1);
    // Ends 6 units short of the wall or after 720 frames, so a robot that stops early cannot hang
    // the test.
    for (int frame = 0; frame < 60 * 12 && robot->GetPosition().z < kWallZ - 6; ++frame) {
        const float before = Speed();
        engine.RunFrame();
        steps.emplace_back(before, Speed());
    }
    bool dropped = false;
    // Looks for a single frame that goes from well above the reduced speed straight to a tenth of
    // the top speed. The margin in the first condition keeps out a robot that was already slow and
    // reached that value in small steps.
    for (auto [before, after] : steps)
        if (before > 0.3f * robot->MoveSpeed + 1 && std::fabs(after - 0.1f * robot->MoveSpeed) < 1e-4f)
            dropped = true;
    EXPECT_TRUE(dropped);
    // Never through the wall.
    EXPECT_LT(robot->GetPosition().z, kWallZ - 3);
}

TEST_F(DrivingTest, ReleasedForwardItCoastsReleasedInReverseItStopsAtOnce) {
    Drive(
        0, 1, [&] { return Speed() >= robot->MoveSpeed; }, 3);
    Stick(0, 0);
    const float before = Speed();
    engine.RunFrame();
    // Releasing forward drive costs one step of acceleration per frame, and the robot keeps
    // rolling meanwhile.
    EXPECT_NEAR(Speed(), before - Time::deltaTime() * robot->acceleration, 1e-4f);
    EXPECT_GT(robot->GetVelocity().magnitude(), 1);
    RunUntil([&] { return Speed() == 0; }, 3);
    EXPECT_EQ(Speed(), 0);

    // The same release from reverse has no coasting: speed and velocity are both zero after one
    // frame.
    Stick(0, -1);
    engine.RunFor(1);
    ASSERT_LT(Speed(), 0);
    Stick(0, 0);
    engine.RunFrame();
    EXPECT_EQ(Speed(), 0);
    EXPECT_EQ(robot->GetVelocity().magnitude(), 0);
}

TEST_F(DrivingTest, TheStickIsReadInTheCamerasFrame) {
    GameObject* camera = GameObject::Create("Camera");
    // The camera's forward is turned to +x, so pushing the stick up must bring the robot to a yaw
    // of 90. Read in world axes, the same push would leave it at 0.
    camera->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    controller->currentCamera = &camera->transform();
    Stick(0, 1);  // away from the camera: east
    engine.RunFor(3);
    const float yaw = Yaw();
    EXPECT_NEAR(yaw, 90, 2);
}

TEST_F(DrivingTest, TheButtonsUseTheAbilitiesAndTheControllerLetsGoOnLeavingTheScene) {
    VirtualInput::SetButtonDown("Shoot");
    // The button is held across two frames so that the controller has a chance to see it before
    // the check.
    engine.RunFrames(2);
    EXPECT_TRUE(robot->shotWaiting);
    VirtualInput::SetButtonUp("Shoot");
    // Taken before the Jump button, because the acceleration raises MoveSpeed itself and the
    // comparison needs the old value.
    const float speed = robot->MoveSpeed;
    VirtualInput::SetButtonDown("Jump");
    engine.RunFrames(2);
    VirtualInput::SetButtonUp("Jump");
    EXPECT_TRUE(robot->IsAcceleration);
    EXPECT_GT(robot->MoveSpeed, speed);

    // On this event the controller must both drop its robot and switch itself off.
    EventManager::TriggerEvent(EventManagerDataBase::LeaveGameScene);
    engine.RunFrames(2);
    EXPECT_EQ(controller->robotController, nullptr);
    EXPECT_FALSE(controller->enabled());
}

// Touches for AR aiming; the screen maps 1:1 to the floor, looked at from straight above.
struct FakeTouches : ITouchSource {
    std::vector<Touch> touches;
    // Finger ids reported as lying on a UI control; a test changes the list between frames.
    std::vector<int> overControl;
    int touchCount() override { return static_cast<int>(touches.size()); }
    Touch GetTouch(int index) override { return touches[static_cast<size_t>(index)]; }
    bool IsPointerOverControl(int fingerId) override {
        return std::find(overControl.begin(), overControl.end(), fingerId) != overControl.end();
    }
    // Screen x becomes world x and screen y becomes world z. The ray starts at height 50 and
    // points straight down, so a touch at (25, 10) meets the floor at x 25, z 10.
    bool ScreenPointToRay(Vector2 p, Vector3& origin, Vector3& direction) override {
        origin = Vector3(p.x, 50, p.y);
        direction = Vector3(0, -1, 0);
        return true;
    }
};

class ArAimingTest : public DrivingTest {
protected:
    void SetUp() override {
        DrivingTest::SetUp();
        ITouchSource::Current() = &touches;
        controller->isAr = true;
    }
    // The current source is a plain pointer to a member of this fixture, so it has to be cleared
    // before the fixture is destroyed.
    void TearDown() override { ITouchSource::Current() = nullptr; }
    FakeTouches touches;
};

TEST_F(ArAimingTest, ATouchOnTheFloorAimsATouchOnAControlNeverDoes) {
    const Vector3 at = robot->GetPosition();
    // Touch positions are given relative to the robot, as its spawn point depends on the shuffled
    // order.
    touches.touches = {{3, {at.x + 20, at.z}, TouchPhase::Began}};
    engine.RunFrame();
    EXPECT_EQ(controller->touchId, 3);
    ASSERT_TRUE(controller->currentArTarget.has_value());
    EXPECT_NEAR(controller->currentArTarget->x, at.x + 20, 0.01f);

    touches.touches = {};
    engine.RunFrame();
    EXPECT_FALSE(controller->currentArTarget.has_value());

    touches.touches = {{4, {at.x - 20, at.z}, TouchPhase::Began}};
    // Finger 4 goes down on a control and is refused. In the next frame it has slid off the
    // control, but it is only moving, and a touch is taken up when it begins.
    touches.overControl = {4};
    engine.RunFrame();
    EXPECT_EQ(controller->touchId, -1);
    touches.touches = {{4, {at.x - 20, at.z + 5}, TouchPhase::Moved}};
    touches.overControl = {};
    engine.RunFrame();
    EXPECT_EQ(controller->touchId, -1);
    EXPECT_FALSE(controller->currentArTarget.has_value());
}

TEST_F(ArAimingTest, ASecondFingerNeverTakesOverFromTheFirst) {
    const Vector3 at = robot->GetPosition();
    touches.touches = {{1, {at.x + 20, at.z}, TouchPhase::Began}};
    engine.RunFrame();
    touches.touches = {{1, {at.x + 20, at.z}, TouchPhase::Stationary},
                       {2, {at.x - 20, at.z}, TouchPhase::Began}};
    engine.RunFrame();
    EXPECT_EQ(controller->touchId, 1);
    EXPECT_NEAR(controller->currentArTarget->x, at.x + 20, 0.01f);
    // The first finger lifts while the second is still down. The aim is given up rather than
    // passed on, and the following frame shows that finger 2 cannot claim it by moving.
    touches.touches = {{1, {at.x + 20, at.z}, TouchPhase::Ended}, {2, {at.x - 20, at.z}, TouchPhase::Moved}};
    engine.RunFrame();
    EXPECT_EQ(controller->touchId, -1);
    touches.touches = {{2, {at.x - 20, at.z}, TouchPhase::Moved}};
    engine.RunFrame();
    EXPECT_EQ(controller->touchId, -1);
}

TEST_F(DrivingTest, TheSightShowsTheFiringSectorAndTheAimPointFollowsTheTarget) {
    auto* aim = robot->gameObject()->AddComponent<PlayerAim>();
    engine.RunFrame();
    ASSERT_NE(aim->Sight(), nullptr);
    auto* sight = aim->Sight()->GetComponent<VisualSight>();
    ASSERT_NE(sight, nullptr);
    // The fill is the sector's share of a full circle: a sector of 90 degrees would give 0.25.
    EXPECT_FLOAT_EQ(sight->fillAmount, robot->angleFieldOfView / 360);
    EXPECT_FLOAT_EQ(sight->sightImage->localScale().x, 120);
    EXPECT_EQ(aim->Sight()->transform().parent(), robot->aimRoot);

    // What is drawn: an outline on the ground from the robot out to the gun's reach, round the arc of the
    // firing sector centred on the aim, and back; it turns with the turret.
    RenderRegistry::current().drawn = true;  // as a window's renderer says
    // Two turret headings, so that an outline fixed to the world's north would pass the first
    // round and fail the second.
    for (float turret : {0.0f, 90.0f}) {
        SCOPED_TRACE(turret);
        robot->aimRoot->SetRotation(Quaternion::Euler(0, turret, 0));
        engine.RunFrame();
        ASSERT_NE(sight->outline, nullptr);
        EXPECT_TRUE(sight->outline->enabled());
        const std::vector<Vector3>& p = sight->outline->positions;
        // An arc of n segments has n + 1 points, and the robot's own position is added at the
        // start and at the end to close the outline.
        ASSERT_EQ(p.size(), static_cast<size_t>(VisualSight::kArcSegments + 3));
        const Vector3 origin = p.front();
        EXPECT_EQ(p.back(), origin);
        EXPECT_NEAR(origin.y, robot->GetPosition().y + VisualSight::kGroundLift, 1e-3f);
        // Only x and z are compared, because the outline is raised above the ground by
        // kGroundLift.
        EXPECT_NEAR(Vector2::Distance({origin.x, origin.z},
                                      {robot->aimRoot->position().x, robot->aimRoot->position().z}),
                    0, 1e-3f);
        // Leaves out the first and last points, which are the origin and not on the arc.
        for (size_t i = 1; i + 1 < p.size(); ++i) {
            EXPECT_NEAR(Vector3::Distance(p[i], origin), RobotsConstantsCharacteristics::BulletRange, 1e-2f)
                << i;
            EXPECT_NEAR(p[i].y, origin.y, 1e-3f) << i;
        }
        EXPECT_NEAR(Vector3::Angle(p[1] - origin, p[p.size() - 2] - origin), robot->angleFieldOfView, 0.05f);
        // With an even number of segments this index is the middle of the arc. With 24 segments
        // there are 27 points, and index 13 is the arc point with 12 segments on either side.
        const Vector3 middle = p[p.size() / 2] - origin;
        EXPECT_NEAR(Vector3::Angle(middle, Quaternion::Euler(0, turret, 0) * Vector3::forward()), 0, 0.05f);
    }

    robot->SetTarget(nullptr);
    // Without a target the aim point lies 35 units ahead of the turret; with one, further down, it
    // is the target's own position.
    AimInfo free = aim->GetAimInfo();
    EXPECT_LT(Vector3::Distance(free.aimPosition, robot->aimRoot->TransformPoint({0, 0, 35})), 1e-3f);
    EXPECT_FLOAT_EQ(free.aimColor.a, 0.7f);

    RobotBehaviour* other = Create(1, "BOT_1", 1);
    robot->SetTarget(other);
    AimInfo locked = aim->GetAimInfo();
    EXPECT_LT(Vector3::Distance(locked.aimPosition, other->GetPosition()), 1e-3f);
    EXPECT_FLOAT_EQ(locked.aimColor.r, 0.56f);
}

class PlayerManagerTest : public BattleFixture {};

TEST_F(PlayerManagerTest, OfflineTheLocalRobotIsCreatedAtOnceAndHandedToTheInput) {
    StartBattle();
    GameObject* carrier = GameObject::Create("PlayerManager");
    auto* players = carrier->AddComponent<PlayerManager>();
    // The controller is a child of the manager's object and has no robot yet; it must stay
    // disabled until CreatePlayer hands it one.
    players->playerController =
        GameObject::Create("PlayerController", &carrier->transform())->AddComponent<PlayerController>();
    engine.RunFrame();
    EXPECT_FALSE(players->playerController->enabled());
    int raised = -1;
    PlayerManager::LocalPlayerIdEvent += Delegate<void(int)>(this, [&](int id) { raised = id; });
    LogCapture log;
    players->CreatePlayer(false);
    // The event is static and its handler writes to a local variable, so it is emptied before this
    // test returns.
    PlayerManager::LocalPlayerIdEvent.Clear();

    RobotBehaviour* local = match->GetPlayerRobot();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->TeamId, 0);
    EXPECT_EQ(match->GetRobotName(ClientThing::LocalPlayerId), "Local player");
    EXPECT_EQ(raised, ClientThing::LocalPlayerId);
    EXPECT_TRUE(log.Has("Set player"));
    EXPECT_TRUE(players->playerController->enabled());
    // The cast gives the address of the robot's IRobotController part, which is what the
    // controller stores.
    EXPECT_EQ(players->playerController->robotController, static_cast<IRobotController*>(local));
    EXPECT_NE(local->GetComponent<PlayerAim>(), nullptr);
}

}  // namespace
}  // namespace BattleTest
