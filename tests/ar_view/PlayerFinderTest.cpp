// The robot finder: the AR arrow toward the local robot while it is off screen.
#include "app/Composition.h"
#include "ar_view/PlayerFinder.h"
#include "battle/match/BotsManager.h"
#include "profile/PlayerInfoManager.h"
#include "tests/battle/BattleFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace BattleTest;

class PlayerFinderTest : public BattleFixture {
protected:
    static void SetUpTestSuite() {
        BattleFixture::SetUpTestSuite();
        Game::Compose({});
    }

    // The player manager creates the local robot on "CreateGame".
    void StartWithPlayer(bool ar) {
        if (ar) PlayerInfoManager::inst()->isAr = true;
        LoadBattle("TestField");
        if (HasFatalFailure()) return;
        FindObjectOfType<BotsManager>()->SetEnabled(false);
        RunToCreateGame();
        finder = FindObjectOfType<PlayerFinder>();
        ASSERT_NE(finder, nullptr);
        EXPECT_FALSE(finder->searcher->activeSelf());
        RunUntil([this] { return finder->player != nullptr || !finder->enabled(); }, 5);
    }
    PlayerFinder* finder = nullptr;
};

TEST_F(PlayerFinderTest, InThreeDModeTheArrowNeverShows) {
    StartWithPlayer(false);
    EXPECT_FALSE(finder->enabled());
    EventManager::TriggerEvent(EventManagerDataBase::b_RenderPlayer, false);
    engine.RunFrames(3);
    EXPECT_FALSE(finder->searcher->activeSelf());
}

TEST_F(PlayerFinderTest, InArModeTheArrowShowsWhileTheRobotIsOffScreenAndPointsAtIt) {
    StartWithPlayer(true);
    ASSERT_TRUE(finder->enabled());
    ASSERT_EQ(finder->player, static_cast<IDamagable*>(match->GetPlayerRobot()));
    // The test's own camera in place of the battle's.
    if (GameObject* battleCamera = GameObject::FindWithTag("MainCamera")) battleCamera->SetTag("Untagged");
    GameObject* camera = GameObject::Create("Camera");
    camera->SetTag("MainCamera");
    const Vector3 robot = match->GetPlayerRobot()->GetPosition();
    // Looking straight down at a floor point 10 west of the robot: the robot lies east of it.
    camera->transform().SetPositionAndRotation(robot + Vector3{-10, 40, 0}, Quaternion::Euler(90, 0, 0));

    EventManager::TriggerEvent(EventManagerDataBase::b_RenderPlayer, true);
    engine.RunFrame();
    EXPECT_FALSE(finder->searcher->activeSelf());
    EventManager::TriggerEvent(EventManagerDataBase::b_RenderPlayer, false);
    engine.RunFrame();
    EXPECT_TRUE(finder->searcher->activeSelf());
    const Quaternion expected =
        Quaternion::Euler(0, 0, Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::down()));
    EXPECT_LT(Quaternion::Angle(finder->searcher->transform().rotation(), expected), 1.0f);
    EXPECT_NEAR(std::abs(finder->searcher->transform().eulerAngles().z - 180.0f), 90.0f, 1.0f);
}

}  // namespace
