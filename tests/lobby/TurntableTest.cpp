// The turntable behind the main menu and the robot model on it.
#include "LobbyTestWorld.h"

#include "battle/content/Content.h"
#include "lobby/MachinesSpawnerController.h"
#include "lobby/RotationManager.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/EventSystem.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace LobbyTest;

// Loads the main menu scene for each test and takes the turntable that the scene builds. Tests
// drive it through pointer, wheel and touch input and read back its yaw and its distance z.
class TurntableTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMainMenuScene();
        ASSERT_TRUE(engine.LoadSceneNow(GP::nameMainMenuScene));
        turntable = RotationManager::Instance();
        ASSERT_NE(turntable, nullptr);
    }
    float Yaw() const { return turntable->transform()->yaw(); }
    float Z() const { return turntable->transform()->position().z; }
    // Drags pointer 0 across the empty screen by `dx` pixels in steps of 10.
    void Drag(float dx) {
        // A drag of 200 makes 20 moves and ends at x 500. The pointer is left pressed, so a test
        // that needs the release must send PointerUp itself. A distance that is no multiple of 10
        // is rounded up to the next step.
        Vector2 at{300, 360};
        EventSystem::PointerDown(0, at);
        for (float moved = 0; std::abs(moved) < std::abs(dx); moved += dx > 0 ? 10 : -10) {
            at.x += dx > 0 ? 10 : -10;
            EventSystem::PointerMove(0, at);
        }
    }

    // Declared before the engine so that it is built first and destroyed last: the store's folder
    // is there for the engine's whole life.
    StoreFolder store;
    Engine engine;
    RotationManager* turntable = nullptr;
};

TEST_F(TurntableTest, IdleTurningStopsDuringADragAndResumesOneSecondAfterTheRelease) {
    engine.RunFrames(60);
    const float idle = Yaw();
    EXPECT_GT(idle, 20.0f);  // about 30 degrees a second
    Drag(200);
    // The first 6 pixels only start the drag, so (200 - 6) * 0.1 = 19.4 degrees are turned. The
    // remainder folds the difference into -180 to 180, so passing the full circle does not upset
    // the comparison.
    const float dragged = Yaw();
    // A 200-pixel drag to the right turns the model back by 20 degrees (the threshold's 6 pixels start it).
    EXPECT_NEAR(std::remainder(dragged - idle, 360.0f), -19.4f, 0.7f);
    engine.RunFrames(30);
    EXPECT_FLOAT_EQ(Yaw(), dragged) << "held: no idle turning";
    EventSystem::PointerUp(0, {500, 360});
    // Fifty frames are just short of a second, and the 20 after them go past it.
    engine.RunFrames(50);
    EXPECT_FLOAT_EQ(Yaw(), dragged) << "less than a second after the release";
    engine.RunFrames(20);
    EXPECT_NE(Yaw(), dragged) << "a second after the release it turns again";
}

TEST_F(TurntableTest, ADragDoesNothingWhileManualTurningIsOff) {
    turntable->autoRotationSpeed = 0;  // no idle turn to hide the drag's
    turntable->canRotateManual = false;
    const float before = Yaw();
    Drag(200);
    EXPECT_FLOAT_EQ(Yaw(), before);
    // Drag leaves the pointer down, so it has to be released before the second drag can begin with
    // a fresh press.
    EventSystem::PointerUp(0, {500, 360});
    turntable->canRotateManual = true;
    Drag(200);
    EXPECT_NE(Yaw(), before);
}

// A spread of -10 moves the fingers from 500 and 700 to 510 and 690. Their distance falls from 200
// to 180, and 20 * 0.005 moves the model 0.1 further away. A step that would reach or pass 5 or 10
// is dropped whole, not cut to fit: from 9.95 the result stays 9.95 and does not become 10.
TEST_F(TurntableTest, APinchZoomsOnlyStrictlyInsideTheRange) {
    FakeTouches touches;
    struct Case {
        float startZ;
        float spread;  // pixels each finger moves apart per frame (negative: closing)
        float expectZ;
    } cases[] = {
        {7.5f, -10, 7.5f + 0.1f},  // closing 20 pixels: 20 * 0.005 further away
        {7.5f, 10, 7.5f - 0.1f},   // spreading: nearer
        {9.95f, -10, 9.95f},       // would reach 10.05: stays
        {5.05f, 10, 5.05f},        // would reach 4.95: stays
        {9.9f, -10, 9.9f},         // would land on 10 itself: stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from z " << c.startZ << " spread " << c.spread);
        turntable->canRotateAuto = true;
        Vector3 at = turntable->transform()->position();
        // Only z is set anew, so a case does not start from where the one before it ended.
        at.z = c.startZ;
        turntable->transform()->SetPosition(at);
        // This frame gives the pinch its starting distance of 200 pixels; the change is measured
        // against it in the next frame.
        touches.touches = {{1, {500, 360}, TouchPhase::Began}, {2, {700, 360}, TouchPhase::Began}};
        engine.RunFrame();
        touches.touches = {{1, {500 - c.spread, 360}, TouchPhase::Moved},
                           {2, {700 + c.spread, 360}, TouchPhase::Moved}};
        engine.RunFrame();
        EXPECT_NEAR(Z(), c.expectZ, 1e-4f);
        EXPECT_TRUE(turntable->touchCounter);
        EXPECT_FALSE(turntable->canReturn);
        // With no fingers left the pinch ends at once, but canReturn comes back only after the
        // wait checked below the loop.
        touches.touches.clear();
        engine.RunFrame();
        EXPECT_FALSE(turntable->touchCounter);
    }
    engine.RunFrames(70);
    EXPECT_TRUE(turntable->canReturn) << "idle turning resumes a second after the pinch";
}

TEST_F(TurntableTest, TheMouseWheelIsTheDesktopsPinch) {
    const float start = Z();
    EventSystem::Scroll({640, 300}, 2);  // away from the user: nearer
    EXPECT_NEAR(Z(), start - 2 * RotationManager::kWheelStep, 1e-5f);
    // From two steps nearer, four steps back end two steps beyond the start.
    EventSystem::Scroll({640, 300}, -4);
    EXPECT_NEAR(Z(), start + 2 * RotationManager::kWheelStep, 1e-5f);
    // The range rule is the same as for the pinch: a step that would leave the range is dropped
    // whole, so z keeps its last value.
    EventSystem::Scroll({640, 300}, -40);  // beyond the far end: stays
    EXPECT_NEAR(Z(), start + 2 * RotationManager::kWheelStep, 1e-5f);
}

TEST_F(TurntableTest, ScreenGraphicsOverTheAreaTakeTheDragFirst) {
    turntable->canRotateAuto = true;
    Canvas* screen = UiBuild::MakeCanvas("Screen", nullptr, 0);
    // The backdrop fills the screen, so the press lands on it and never reaches the turntable's
    // drag area.
    UiBuild::AddImage(UiBuild::Fill("Backdrop", screen->transform()), "", Color{0, 0, 0, 0.5f}, true);
    turntable->autoRotationSpeed = 0;
    const float before = Yaw();
    Drag(200);
    EXPECT_FLOAT_EQ(Yaw(), before);
}

TEST_F(TurntableTest, LevellingTakesTheTiltOffInThirtyFrames) {
    turntable->autoRotationSpeed = 0;
    // Tilted by 8 and 4 degrees around x and z, with a turn of 40 around y that is not a tilt.
    turntable->transform()->SetRotation(Quaternion::Euler(8, 40, 4));
    engine.RunFrames(61);  // a second, then the first step
    const Quaternion first = turntable->transform()->rotation();
    // After the first step some tilt must be left, which shows that levelling is gradual and not a
    // jump.
    EXPECT_GT(std::abs(first.x), 0.0f);
    engine.RunFrames(40);
    const Quaternion last = turntable->transform()->rotation();
    // A rotation whose x and z parts are zero is a pure turn around the vertical axis, so the
    // model stands level.
    EXPECT_NEAR(last.x, 0, 1e-3f);
    EXPECT_NEAR(last.z, 0, 1e-3f);
}

// The readiness signal waits for the connection outcome.
TEST(TurntableReadinessTest, IsRaisedOnceTheConnectionOutcomeIsKnown) {
    for (bool known : {true, false}) {
        SCOPED_TRACE(known ? "outcome known" : "outcome pending");
        StoreFolder store;
        Engine engine;
        // Gives a controller whose outcome is either settled already or still open when the
        // turntable is built.
        MainController* main = StatusOnly(false, known);
        int ready = 0;
        main->rotationManagerInstantiate += Delegate<void()>(&ready, [&] { ++ready; });
        RotationManager::Build(nullptr, kTurntable);
        engine.RunFrame();
        // With a known outcome the signal comes within the first frame; otherwise it has to wait
        // for connectionFailed.
        EXPECT_EQ(ready, known ? 1 : 0);
        main->offline = true;
        main->connectionFailed.Invoke();
        main->connectionFailed.Invoke();  // the second raise of the same outcome
        // Both paths end at one: the late signals add nothing when the outcome was known, and the
        // second raise adds nothing when it was pending.
        EXPECT_EQ(ready, 1);
    }
}

class RobotOnTurntableTest : public TurntableTest {
protected:
    // The content is loaded once for the whole suite. The result is kept in a static and checked
    // in SetUp, so a failed load fails each test there.
    static void SetUpTestSuite() { loaded = GamePlay::LoadContent(GamePlay::DefaultContentDirectory()); }
    void SetUp() override {
        ASSERT_TRUE(loaded);
        TurntableTest::SetUp();
        store_ = PlayerInfoManager::inst();
        // An item's active_variation is an index into this list, so variation 3 means "skin_3".
        store_->robotSkins = {"", "skin_1", "skin_2", "skin_3"};
    }
    // Replaces the whole profile. player_info is optional, so it has to be created before
    // active_unit can be set.
    void Profile(int32_t activeUnit, std::vector<PlayerItemData> items) {
        ClientInfoData info;
        info.player_info.emplace();
        info.player_info->active_unit = activeUnit;
        info.player_items = std::move(items);
        store_->clientInfoData = info;
    }
    std::vector<GameObject*> Shown() {
        return GameObject::FindGameObjectsWithTag(MachinesSpawnerController::kSceneRobotTag);
    }

    static inline bool loaded = false;
    PlayerInfoManager* store_ = nullptr;
};

TEST_F(RobotOnTurntableTest, ShowsTheActiveRobotWithItsSkinAndOnlyItsLook) {
    // The active unit 7 is matched with an item's _id, not with its place in the list: it picks
    // the second item, UNIT_2, with variation 3.
    Profile(
        7, {{._id = 3, .item_type_s = "UNIT_1"}, {._id = 7, .item_type_s = "UNIT_2", .active_variation = 3}});
    MachinesSpawnerController* spawner = MachinesSpawnerController::inst();
    spawner->SearchAndDisplayCurrentRobot();
    engine.RunFrame();
    ASSERT_EQ(Shown().size(), 1u);
    GameObject* robot = Shown()[0];
    EXPECT_EQ(spawner->robotId, "UNIT_2");
    EXPECT_EQ(robot->transform().parent(), turntable->transform());
    EXPECT_EQ(robot->layer(), GP::layerClosePlaneNumber);
    int skinned = 0;
    for (Component* part : robot->GetComponentsInChildren<Component>(true)) {
        auto* mesh = dynamic_cast<MeshRenderer*>(part);
        // The cast gives null for a component of another kind, so a robot that kept more than its
        // meshes fails here.
        ASSERT_NE(mesh, nullptr) << "only the look is kept";
        EXPECT_EQ(mesh->gameObject()->layer(), GP::layerClosePlaneNumber);
        auto slot = mesh->material.textures.find(Material::kSkinSlot);
        // Not each mesh has a skin slot. Those without one are passed over, and the count after
        // the loop makes sure that at least one was really checked.
        if (slot == mesh->material.textures.end()) continue;
        ++skinned;
        EXPECT_EQ(slot->second.texture, "skin_3");
        EXPECT_EQ(slot->second.tiling.x, Material::kSkinTiling);
    }
    EXPECT_GT(skinned, 0);

    // Changes the skin on the robot already standing there, so the same pointer is still good for
    // the loop below.
    spawner->DisplaySkinOnSceneRobot(0);
    for (MeshRenderer* mesh : robot->GetComponentsInChildren<MeshRenderer>(true)) {
        auto slot = mesh->material.textures.find(Material::kSkinSlot);
        if (slot != mesh->material.textures.end()) {
            EXPECT_EQ(slot->second.texture, "");
        }
    }
}

TEST_F(RobotOnTurntableTest, WithoutTheActiveItemTheFirstRobotIsShownAndAShownOneIsReplaced) {
    MachinesSpawnerController* spawner = MachinesSpawnerController::inst();
    struct Case {
        int32_t activeUnit;
        std::vector<PlayerItemData> items;
        const char* shown;
    } cases[] = {
        {4, {{._id = 3, .item_type_s = "UNIT_1"}}, "UNIT_0"},
        {3, {{._id = 3, .item_type_s = "UNIT_1"}}, "UNIT_1"},
        {0, {}, "UNIT_0"},
    };
    // Unit 4 is not among the items, so UNIT_0 is shown; unit 3 is, and gives UNIT_1; an empty
    // list falls back to UNIT_0 again. The robot from the case before must be gone after the
    // frame, leaving one.
    for (const Case& c : cases) {
        Profile(c.activeUnit, c.items);
        spawner->SearchAndDisplayCurrentRobot();
        engine.RunFrame();
        EXPECT_EQ(spawner->robotId, c.shown);
        EXPECT_EQ(Shown().size(), 1u);
    }
    store_->clientInfoData.reset();
    spawner->SearchAndDisplayCurrentRobot();
    EXPECT_EQ(spawner->robotId, "UNIT_0") << "no profile at all";
    // An id that the content does not know is answered with false.
    EXPECT_FALSE(spawner->DisplayRobotModelOnScene("UNIT_404"));
}

// No scene is loaded here, so there is no turntable to put a robot on, and the call has to report
// false.
TEST(RobotOnTurntableWithoutSpawnTest, NoTurntableShowsNothing) {
    Engine engine;
    EXPECT_FALSE(MachinesSpawnerController::inst()->DisplayRobotModelOnScene("UNIT_0"));
}

}  // namespace
