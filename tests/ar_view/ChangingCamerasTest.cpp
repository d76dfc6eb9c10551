/*
 * Checks the switch between the 3D camera and the AR camera on a small hand-built scene, without a
 * real battlefield. Build picks the mode, creates the objects and loads the scene; each test then
 * raises the switch, through the map manager's event or by calling Changing, and looks at what is
 * active. The chosen camera is shared through the static CurrentCam, which the player controller
 * must also point to. The last test destroys the camera set and expects both that pointer and the
 * event listener to be gone.
 */
#include "ar_view/ChangingCameras.h"
#include "battle/match/EventManager.h"
#include "battle/match/MapManager.h"
#include "battle/player/PlayerController.h"
#include "platform/core/Runtime.h"
#include "platform/physics/Collider.h"
#include "platform/render/RenderSettings.h"
#include "platform/services/ArKit.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

namespace {

// The camera set of a battle screen: the two cameras, the plane finder, a player controller to steer,
// a map loader that does not load (its switch is raised by hand), and an image target.
class ChangingCamerasTest : public ::testing::Test {
protected:
    // The mode has to be set before the scene is loaded, because the camera set already reads it
    // when it is created: in AR it enables the kit's camera behaviour then. Call it once at the
    // start of a test; the object pointers are null until it has run.
    void Build(bool ar) {
        PlayerInfoManager::inst()->isAr = ar;
        SceneManager::RegisterScene("CamerasTest", [this] {
            GameObject::Create("EventManager")->AddComponent<GamePlay::EventManager>();
            mapManager = GameObject::Create("MapManager")->AddComponent<GamePlay::MapManager>();
            mapManager->SetEnabled(false);
            player = GameObject::Create("PlayerController")->AddComponent<GamePlay::PlayerController>();
            cameras = GameObject::Create("Cameras")->AddComponent<ChangingCameras>();
            cameras->mainCamera = GameObject::Create("Main Camera");
            // The pitch of 40 and the yaw of 30 differ, so the steering check can tell that the
            // heading alone is used.
            cameras->mainCamera->transform().SetEulerAngles({40, 30, 0});
            cameras->arCamera = GameObject::Create("AR Camera");
            // The behaviour starts disabled, so finding it enabled later shows that the camera set
            // did it.
            cameras->arCamera->AddComponent<ArCameraBehaviour>()->SetEnabled(false);
            cameras->arCamera->SetActive(false);
            cameras->planeFinder = GameObject::Create("Plane Finder");
            cameras->planeFinder->SetActive(false);
            imageTarget = GameObject::Create("ImageTarget");
            imageTarget->AddComponent<ImageTargetBehaviour>();
            // The uneven scale tells multiplying from setting: (1, 2, 1) must become (5, 10, 5),
            // not the same value on each axis.
            imageTarget->transform().SetLocalScale({1, 2, 1});
            // The collider sits on a child of the target, so the switch has to search below the
            // target to find it.
            GameObject::Create("Frame", &imageTarget->transform())->AddComponent<BoxCollider>();
        });
        ASSERT_TRUE(engine.LoadSceneNow("CamerasTest"));
        // Fog is turned on after loading, so each test starts with it and can see whether the
        // switch took it away.
        RenderSettings::current().fog = true;
    }

    Engine engine;
    GamePlay::MapManager* mapManager = nullptr;
    GamePlay::PlayerController* player = nullptr;
    ChangingCameras* cameras = nullptr;
    GameObject* imageTarget = nullptr;
};

TEST_F(ChangingCamerasTest, In3dTheMainCameraSteersAndTheArObjectsStayOff) {
    Build(false);
    // In 3D the behaviour keeps the disabled state it was given in Build, even before the switch
    // is raised.
    EXPECT_FALSE(cameras->arCamera->GetComponent<ArCameraBehaviour>()->enabled());
    LogCapture log;
    mapManager->switchCameras.Invoke();  // what the map loader does once the battlefield is active
    EXPECT_EQ(log.Count("Change camera - False"), 1);
    EXPECT_TRUE(cameras->mainCamera->activeSelf());
    EXPECT_FALSE(cameras->arCamera->activeSelf());
    EXPECT_FALSE(cameras->planeFinder->activeSelf());
    EXPECT_EQ(ChangingCameras::CurrentCam, &cameras->mainCamera->transform());
    EXPECT_EQ(player->currentCamera, ChangingCameras::CurrentCam);
    EXPECT_NEAR(player->CameraYaw(), 30, 1e-3f) << "steering follows the main camera's heading";
    EXPECT_TRUE(RenderSettings::current().fog);
}

TEST_F(ChangingCamerasTest, InArTheKitCameraAndThePlaneFinderGoOnAndTheFogOff) {
    Build(true);
    EXPECT_TRUE(cameras->arCamera->GetComponent<ArCameraBehaviour>()->enabled())
        << "the kit's camera behaviour is switched on when the camera set is created";
    LogCapture log;
    // Changing is called directly here, while the 3D test goes through the map manager's event, so
    // both ways in are used.
    cameras->Changing();
    EXPECT_EQ(log.Count("Change camera - True"), 1);
    EXPECT_TRUE(cameras->arCamera->activeSelf());
    EXPECT_TRUE(cameras->planeFinder->activeSelf());
    EXPECT_FALSE(cameras->mainCamera->activeSelf());
    // Tracking needs the behaviour enabled and its object active; the first was done at creation,
    // the second by the switch.
    EXPECT_TRUE(cameras->arCamera->GetComponent<ArCameraBehaviour>()->isTracking());
    EXPECT_EQ(ChangingCameras::CurrentCam, &cameras->arCamera->transform());
    EXPECT_EQ(player->currentCamera, ChangingCameras::CurrentCam);
    EXPECT_FALSE(RenderSettings::current().fog);
}

TEST_F(ChangingCamerasTest, TheImageTargetGrowsFiveTimesAndItsColliderBecomesATrigger) {
    Build(false);
    cameras->Changing();
    EXPECT_EQ(imageTarget->transform().localScale(), Vector3(5, 10, 5));
    EXPECT_TRUE(imageTarget->GetComponentInChildren<BoxCollider>()->isTrigger());
}

// CurrentCam is static and would outlive the scene objects, so it has to be cleared along with the
// camera set or it would point to a set that is gone.
TEST_F(ChangingCamerasTest, TheCurrentCameraIsForgottenWithTheCameraSet) {
    Build(false);
    cameras->Changing();
    ASSERT_NE(ChangingCameras::CurrentCam, nullptr);
    Object::Destroy(cameras->gameObject());
    // Destruction takes effect with the frame, so one is run before looking.
    engine.RunFrame();
    EXPECT_EQ(ChangingCameras::CurrentCam, nullptr);
    // A listener left behind would make the next switch call into a destroyed object.
    EXPECT_EQ(mapManager->switchCameras.Count(), 0);
}

}  // namespace
