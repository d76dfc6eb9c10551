// The battle's view and touch controls in a whole single-player battle: the cameras switched by the map
// loader, the follow camera on the local robot, and the stick and the dial on the HUD driving the robot.
#include "UiScene.h"

#include "app/Composition.h"
#include "battle/match/BotsManager.h"

#include "ar_view/BattleView.h"
#include "ar_view/ChangingCameras.h"
#include "ar_view/CompleteCameraController.h"
#include "ar_view/InputRobotRotation.h"
#include "ar_view/Joystick.h"
#include "ar_view/SceneryFade.h"
#include "battle/hud/DeathCameraEffect.h"
#include "battle/hud/HUD.h"
#include "battle/player/PlayerController.h"
#include "battle/player/PlayerManager.h"
#include "lobby/GameModeInterfaceCorrection.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/RenderSettings.h"
#include "platform/ui/VirtualInput.h"
#include "profile/PlayerInfoManager.h"
#include "tests/battle/BattleFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace BattleTest;

class BattleViewTest : public BattleFixture {
protected:
    static void SetUpTestSuite() {
        // This static method hides the one in the base fixture, so the base version has to be
        // called by name. The composition asks for no autopilot, because these tests steer the
        // robot by touch.
        BattleFixture::SetUpTestSuite();
        Game::Compose({});
    }

    void SetUp() override {
        BattleFixture::SetUp();
        // The size is fixed because the dial test works with the screen corner at x = 1280 and
        // with distances in pixels.
        Screen::SetSize(1280, 720);
    }

    // Starts the battle and runs to the local robot's first spawn.
    // The local robot alone: the roster stays off.
    void StartWithLocalRobot() {
        // A fatal assertion inside a helper leaves only that helper, so the check on the next line
        // is needed to stop here after a failed load.
        LoadBattle("TestField");
        if (HasFatalFailure()) return;
        // The bots' manager is switched off before the game is created, while it has not yet
        // brought in the roster.
        FindObjectOfType<BotsManager>()->SetEnabled(false);
        RunToCreateGame();
        RunUntil(
            [this] { return match->GetPlayerRobot() && match->GetPlayerRobot()->gameObject()->activeSelf(); },
            10);
        robot = match->GetPlayerRobot();
        ASSERT_NE(robot, nullptr);
        hud = HUD::Instance();
        ASSERT_NE(hud, nullptr);
    }

    // The tests rely on the search passing over inactive objects: a null for a camera or for the
    // plane finder is how they see that it is switched off.
    static GameObject* Named(const char* name) { return GameObject::Find(name); }

    // A point of `object`'s screen rect, as fractions of its size.
    static Vector2 PointIn(const GameObject& object, Vector2 fraction) {
        // With a rect at x = 100 and 200 wide, a fraction of 0.6 gives x = 220; a fraction of 0.5
        // on both axes is the centre.
        const Rect r = RectTransform::ScreenRectOf(object);
        return {r.x + r.width * fraction.x, r.y + r.height * fraction.y};
    }

    RobotBehaviour* robot = nullptr;
    HUD* hud = nullptr;
};

// Follows the switch from its log line to the active camera, then to the player controller that
// steers by it, and finally to where the follow camera settles. The log capture is created before
// the battle starts, because the switch happens during loading.
TEST_F(BattleViewTest, In3dTheMainCameraIsSwitchedOnAndFollowsTheLocalRobot) {
    LogCapture log;
    StartWithLocalRobot();
    EXPECT_EQ(log.Count("Change camera - False"), 1);
    GameObject* mainCamera = Named("Main Camera");
    ASSERT_NE(mainCamera, nullptr);
    EXPECT_EQ(mainCamera->tag(), "MainCamera");
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_EQ(Camera::main(), mainCamera->GetComponent<Camera>());
    EXPECT_NE(mainCamera->GetComponent<DeathCameraEffect>(), nullptr);
    EXPECT_EQ(Named("AR Camera"), nullptr) << "inactive in 3D";
    EXPECT_EQ(Named("Plane Finder"), nullptr) << "inactive in 3D";
    EXPECT_EQ(ChangingCameras::CurrentCam, &mainCamera->transform());
    auto* player = FindObjectOfType<PlayerController>();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->currentCamera, ChangingCameras::CurrentCam);

    auto* follow = mainCamera->GetComponent<CompleteCameraController>();
    ASSERT_TRUE(follow->target);
    EXPECT_EQ(follow->target.get(), robot->robotHead->gameObject());
    // The camera gets 2 s to settle before its place is compared with the head plus the offset,
    // and the tolerances allow for what is left of its movement.
    engine.RunFor(2);
    const Vector3 head = robot->robotHead->position();
    EXPECT_LT(Vector3::Distance(mainCamera->transform().position(), head + BattleView::kCameraOffset), 0.5f);
    EXPECT_LT(Vector3::Angle(mainCamera->transform().forward(), head - mainCamera->transform().position()),
              1);
    // Viewport coordinates run from 0 to 1 across the screen, so x = 0.5 is the middle, and a
    // positive z means the point lies in front of the camera.
    const Vector3 onScreen = Camera::main()->WorldToViewportPoint(robot->transform()->position());
    EXPECT_NEAR(onScreen.x, 0.5f, 0.05f);
    EXPECT_GT(onScreen.z, 0);
}

// Plays a press, a drag and a release through the event system, as a finger would, and reads the
// result first on the virtual axes and then in the robot's movement. The match has to be running
// before the stick is tried.
TEST_F(BattleViewTest, TheStickOnTheHudDrivesTheRobotAwayFromTheCamera) {
    StartWithLocalRobot();
    RunToMatchStart();
    GameObject* area = hud->moveJoystickPositionController;
    ASSERT_TRUE(area->activeInHierarchy());
    ASSERT_TRUE(hud->moveJoystick->activeInHierarchy()) << "shown while the robot drives protected";
    const Vector2 press = PointIn(*area, {0.6f, 0.5f});
    // The raycast makes sure that no other HUD element covers the point, since a press caught
    // elsewhere would look like a stick that does not work.
    GameObject* hit = EventSystem::RaycastTop(press);
    ASSERT_TRUE(hit && hit->transform().IsChildOf(&area->transform()))
        << "the press lands on the stick's area";

    // The resting place is noted before the press because the base moves during the touch; the
    // last check compares against it.
    const Vector2 rest = UiScene::Center(*hud->moveJoystick);
    const float startZ = robot->transform()->position().z;
    EventSystem::PointerDown(0, press);
    // A drag of 300 pixels straight up is long enough to push the axis to its limit of 1.
    UiScene::Drag(engine, 0, press, press + Vector2(0, 300));
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("VerticalPosition"), 1);
    engine.RunFor(1);
    EXPECT_GT(robot->transform()->position().z - startZ, 5)
        << "pushed up, the robot drives north, away from the camera";
    // Letting go must bring both axes back to exactly 0, or the robot would drive on without a
    // finger on the stick.
    EventSystem::PointerUp(0, press + Vector2(0, 300));
    EXPECT_EQ(VirtualInput::GetAxis("VerticalPosition"), 0);
    EXPECT_EQ(VirtualInput::GetAxis("HorizontalPosition"), 0);
    EXPECT_NEAR(Vector2::Distance(UiScene::Center(*hud->moveJoystick), rest), 0, 0.01f) << "the base is back";
}

// Turns the dial by 90 degrees and expects a sixth of that, 15 degrees, at the turret.
TEST_F(BattleViewTest, AQuarterTurnOnTheDialTurnsTheTurretBySixthOfIt) {
    StartWithLocalRobot();
    RunToMatchStart();
    GameObject* area = hud->rotateJoystick;
    ASSERT_TRUE(area->activeInHierarchy());
    auto* dial = area->GetComponent<InputRobotRotation>();
    ASSERT_NE(dial, nullptr);
    const float before = robot->aimRoot->eulerAngles().y;

    // The dial turns about the lower right corner of the screen, so the finger's angle is taken
    // from there. An arm of (-200, 0), pointing left, becomes (0, 200), pointing up: a quarter
    // clockwise with y growing upwards.
    const Vector2 corner{1280, 0};
    const Vector2 start = PointIn(*area, {0.3f, 0.5f});
    const Vector2 arm = start - corner;
    const Vector2 end = corner + Vector2(arm.y, -arm.x);  // the arm turned a quarter clockwise
    EventSystem::PointerDown(0, start);
    engine.RunFrame();
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        // The quarter is walked in 12 moves of 7.5 degrees, one a frame, so the finger follows the
        // arc as a real one would. At the last step the cosine is 0 and the sine 1, which gives
        // the same point as end.
        const float t = static_cast<float>(i) / steps * 90.0f * 3.14159265f / 180.0f;
        const Vector2 turned =
            Vector2(arm.x * std::cos(t) + arm.y * std::sin(t), -arm.x * std::sin(t) + arm.y * std::cos(t));
        EventSystem::PointerMove(0, corner + turned);
        engine.RunFrame();
    }
    EXPECT_NEAR(dial->RotateY, 90, 0.1f);
    // The dial shows its angle at once, but the turret needs time to turn, so the aim is read 1.5
    // s later.
    engine.RunFor(1.5);
    // DeltaAngle takes the short way round, so a turret that goes from 350 to 5 degrees still
    // counts as 15.
    EXPECT_NEAR(Mathf::DeltaAngle(before, robot->aimRoot->eulerAngles().y), 15, 1);
    EventSystem::PointerUp(0, end);
    EXPECT_EQ(dial->RotateY, 0);
}

// Places one block on the line of sight and one beside it, and checks that the fade picks out the
// first alone and is undone once that block has left the line.
TEST_F(BattleViewTest, SceneryBetweenTheCameraAndTheLocalRobotIsSeeThroughUntilItMoves) {
    StartWithLocalRobot();
    engine.RunFor(1);  // the follow camera has come round behind the robot
    GameObject* mainCamera = Named("Main Camera");
    ASSERT_NE(mainCamera, nullptr);
    auto* fade = mainCamera->GetComponent<SceneryFade>();
    ASSERT_NE(fade, nullptr);
    RenderRegistry::current().drawn = true;  // as a window's renderer says
    // Makes a 12-unit cube on the Obstacle layer and returns its renderer, whose material the test
    // then reads.
    auto block = [](const char* name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(LayerMask::NameToLayer("Obstacle"));
        go->transform().SetPosition(at);
        auto* mesh = go->AddComponent<MeshRenderer>();
        mesh->size = {12, 12, 12};
        return mesh;
    };
    const Vector3 eye = mainCamera->transform().position(), feet = robot->GetPosition();
    // Halfway from the camera to the robot, the cube sits right on the line of sight. The other
    // one is centred 40 units to the side, so its near face is still 34 units from the robot.
    MeshRenderer* between = block("Between", Vector3::Lerp(eye, feet, 0.5f));
    MeshRenderer* aside = block("Aside", feet + Vector3{40, 0, 0});
    engine.RunFrame();
    EXPECT_TRUE(fade->IsFaded(*between));
    EXPECT_FLOAT_EQ(between->material.color.a, SceneryFade::kFadedAlpha);
    EXPECT_FALSE(fade->IsFaded(*aside));
    EXPECT_FLOAT_EQ(aside->material.color.a, 1);

    // One frame after the move the block must be back at full alpha, not on its way there.
    between->transform()->SetPosition(feet + Vector3{-40, 0, 0});
    engine.RunFrame();
    EXPECT_FALSE(fade->IsFaded(*between));
    EXPECT_FLOAT_EQ(between->material.color.a, 1);
}

TEST_F(BattleViewTest, TheSinglePlayerHudShowsItsBackButton) {
    StartWithLocalRobot();
    ASSERT_NE(hud->backButton, nullptr);
    EXPECT_TRUE(hud->backButton->activeSelf());
    ASSERT_NE(FindObjectOfType<GameModeInterfaceCorrection>(), nullptr);
}

// isAr has to be set before the battle starts, since the switch during loading depends on it. The
// same searches by name as in 3D now give the opposite answers.
TEST_F(BattleViewTest, InArTheKitCameraIsOnAndTheStickAndTheDialAreOff) {
    PlayerInfoManager::inst()->isAr = true;
    LogCapture log;
    StartBattle();
    EXPECT_EQ(log.Count("Change camera - True"), 1);
    EXPECT_EQ(Named("Main Camera"), nullptr);
    GameObject* arCamera = Named("AR Camera");
    ASSERT_NE(arCamera, nullptr);
    EXPECT_EQ(ChangingCameras::CurrentCam, &arCamera->transform());
    EXPECT_NE(Named("Plane Finder"), nullptr);
    EXPECT_FALSE(RenderSettings::current().fog);
    engine.RunFor(1);
    HUD* hud = HUD::Instance();
    ASSERT_NE(hud, nullptr);
    // activeInHierarchy also covers a control that is hidden through a parent, so the check does
    // not depend on which object was switched off.
    EXPECT_FALSE(hud->moveJoystickPositionController->activeInHierarchy());
    EXPECT_FALSE(hud->rotateJoystick->activeInHierarchy());
}

}  // namespace
