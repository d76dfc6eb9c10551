// The battle HUD on the real battle screen: the controls of each phase, the hit-point bars and their
// height rule, the crosshair, the ability buttons' fills and icons, the end of the match and the leave.
#include "HudFixture.h"

#include "battle/abilities/RobotRocketAbility.h"
#include "battle/abilities/RobotShootingAbility.h"
#include "battle/hud/Bar.h"
#include "battle/hud/MatchStartTimerManager.h"
#include "battle/hud/UIFollow.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/score/SingleScorePanel.h"

#include "profile/PlayerInfoManager.h"

#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualButton.h"
#include "platform/ui/VirtualInput.h"

#include <string>
#include <vector>

namespace BattleTest {
namespace {

// A common base for the tests below and for the height cases. Each test calls StartDuel itself,
// since some must change the profile, load the scene or set the window size first. Until then
// `hud` is null, so neither helper may be called.
class HudTest : public HudFixture {
protected:
    // Whether each control group shows: stick, acceleration, attack buttons.
    std::vector<bool> Controls() const {
        // activeSelf is the object's own switch, so this does not tell whether the canvas above is
        // enabled; the tests check the canvases separately. {true, true, false} is the unarmed
        // drive, {true, true, true} the armed one.
        return {hud->moveJoystick->activeSelf(), hud->accelerationAbilityInterface->activeSelf(),
                hud->attackAbilitiesInterface->activeSelf()};
    }
    // Looks the id up with find, because operator[] would add an empty entry and upset the tests
    // that count `bars`. Gives null for a robot without a bar, so callers assert before using it.
    Bar* BarOf(int playerId) {
        auto it = hud->bars.find(playerId);
        return it == hud->bars.end() ? nullptr : it->second.get();
    }
};

// One match walked from the loaded scene to its end. The steps build on each other, so a new phase
// check must go where the match is in that phase.
TEST_F(HudTest, TheLayersAndControlsFollowThePhasesAndEachSpawnDrivesUnarmedFirst) {
    // The scene is loaded by hand so that the canvases can be seen off before StartDuel brings the
    // battle to its creation.
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    engine.RunFrames(1);
    hud = HUD::Instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->mainCanvas->enabled());
    EXPECT_FALSE(hud->hpBarsCanvas->enabled());
    EXPECT_FALSE(hud->infoCanvas->enabled());

    // The capture opens before StartDuel and lives to the end of the test, so both the creation
    // and the end message are counted over the whole match.
    LogCapture log;
    StartDuel();
    EXPECT_EQ(log.Count("Create HUD"), 1);
    EXPECT_TRUE(hud->mainCanvas->enabled());
    EXPECT_TRUE(hud->hpBarsCanvas->enabled());
    EXPECT_TRUE(hud->infoCanvas->enabled());
    EXPECT_TRUE(hud->rotateJoystick->activeSelf());
    EXPECT_TRUE(hud->moveJoystickPositionController->activeSelf());
    EXPECT_FALSE(hud->arScaleMap->activeSelf());
    EXPECT_FALSE(hud->boostIcon->activeSelf());  // the default profile has no plasma
    // The robots have spawned but the match has not started, so no control group shows yet.
    EXPECT_EQ(Controls(), (std::vector<bool>{false, false, false}));

    // The protected drive after the start: stick and acceleration, no weapons; then the weapons.
    RunToMatchStart();
    engine.RunFrames(2);
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, false}));
    // The extra 0.1 carries the run just past the end of the drive, so the check does not fall on
    // the boundary.
    engine.RunFor(GamePlayConstants::GetDrivingTime() + 0.1);
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, true}));
    // Another robot's protection is not the player's.
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, bot->playerId, true);
    // The event carried the bot's id. A HUD that ignored the id would have taken the attack
    // buttons away here.
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, true}));

    // A respawn drives unarmed again.
    player->GetDamage(1000, bot, false);
    // Waits for both the respawn and the hidden weapons. The wait can also end by its limit of 6,
    // so the next line still checks the whole state.
    RunUntil([&] { return player->IsAlive() && !hud->attackAbilitiesInterface->activeSelf(); }, 6);
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, false}));
    engine.RunFor(GamePlayConstants::GetDrivingTime() + 0.1);
    EXPECT_EQ(Controls(), (std::vector<bool>{true, true, true}));

    // Leaves 0.05 on the match clock, so that it runs out well within the wait of 1 below.
    match->SyncGameTimer(0.05f);
    RunUntil([] { return GamePlayManager::GameStatus == GameStatusEnum::EndGame; }, 1);
    EXPECT_EQ(log.Count("HUD - End game"), 1);
    EXPECT_EQ(Controls(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(hud->hpBarsCanvas->enabled());
    EXPECT_FALSE(hud->infoCanvas->enabled());
    EXPECT_FALSE(hud->backButton->activeSelf());
    EXPECT_TRUE(hud->mainCanvas->enabled());
    EXPECT_TRUE(FindObjectOfType<SingleScorePanel>()->IsShown());
    // Once the match is over a spawn's protection changes nothing.
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, player->playerId, true);
    // The same event with the player's own id, which during the match would go with {true, true,
    // false}.
    EXPECT_EQ(Controls(), (std::vector<bool>{false, false, false}));
}

// Two switches are told apart here: the bar's own object, off from death to respawn, and its
// `hpBar` group, off while the robot is protected.
TEST_F(HudTest, ABarHidesWhileItsRobotIsProtectedShowsAfterwardsAndGoesAtDeathUntilTheRespawn) {
    StartDuel();
    Bar* playerBar = BarOf(player->playerId);
    Bar* botBar = BarOf(bot->playerId);
    ASSERT_NE(playerBar, nullptr);
    ASSERT_NE(botBar, nullptr);
    // The robot knows its bar only through the IBarController interface, so the bar is cast to
    // that type for the comparison.
    EXPECT_EQ(bot->BarController, static_cast<IBarController*>(botBar));
    EXPECT_EQ(botBar->nameText->text, "Player 1");
    EXPECT_EQ(botBar->currentHpImage->color, Bar::kOpponentColor);
    EXPECT_EQ(playerBar->currentHpImage->color, Bar::kFriendColor);
    EXPECT_EQ(botBar->transform()->parent(), hud->hpBarsCanvas->transform());

    RunToMatchStart();
    engine.RunFrames(2);
    EXPECT_TRUE(botBar->gameObject()->activeSelf());
    EXPECT_FALSE(botBar->hpBar->activeSelf());
    engine.RunFor(GamePlayConstants::GetDrivingTime() + 0.1);
    EXPECT_TRUE(botBar->hpBar->activeSelf());
    EXPECT_TRUE(playerBar->hpBar->activeSelf());

    // The fill is the share of hit points left.
    const float max = bot->GetHUDInfo().maxHp;
    // A quarter of the maximum goes: with 100 hit points, 25 are lost and 75 / 100 gives the fill
    // of 0.75.
    bot->GetDamage(max / 4, player, false);
    engine.RunFrames(1);
    EXPECT_NEAR(botBar->currentHpImage->fillAmount, 0.75f, 1e-4);

    // Healing shows its icon only while it lasts.
    EXPECT_FALSE(botBar->healingImage->activeSelf());
    // Never switched off by the test, so the check after the respawn proves that a new life does
    // not inherit the icon.
    bot->BarController->Healing(true);
    EXPECT_TRUE(botBar->healingImage->activeSelf());

    // Three quarters are left, so damage of the full maximum is sure to kill.
    bot->GetDamage(max, player, false);
    engine.RunFrames(1);
    EXPECT_FALSE(botBar->gameObject()->activeSelf());

    // The respawn reuses the bar: shown, its group hidden until the new protection ends.
    RunUntil([&] { return bot->IsAlive(); }, 6);
    ASSERT_TRUE(bot->IsAlive());
    EXPECT_EQ(BarOf(bot->playerId), botBar);
    EXPECT_TRUE(botBar->gameObject()->activeSelf());
    EXPECT_FALSE(botBar->hpBar->activeSelf());
    EXPECT_FALSE(botBar->healingImage->activeSelf());
    engine.RunFor(GamePlayConstants::GetDrivingTime() + 0.1);
    EXPECT_TRUE(botBar->hpBar->activeSelf());
    EXPECT_NEAR(botBar->currentHpImage->fillAmount, 1, 1e-4);
}

// The distance is from the camera to the robot in world units; the height is the expected offset
// in canvas units.
struct HeightCase {
    float distance;
    float height;
};

// TEST_P needs a fixture with a parameter, so the cases get their own class and the plain HudTest
// tests stay without one.
class HudBarHeightTest : public HudTest, public ::testing::WithParamInterface<HeightCase> {};

// The bar sits max(80, 250 - 2 x distance) canvas units above the robot's screen point, at any window size.
TEST_P(HudBarHeightTest, NearerRobotsGetAHigherBar) {
    for (Vector2 screen : {Vector2(1280, 720), Vector2(1920, 1080)}) {
        SCOPED_TRACE(screen.x);
        Screen::SetSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
        // The duel starts only on the first pass. The second pass resizes the window under a live
        // HUD, so the bar must follow the change too.
        if (!hud) StartDuel();
        Bar* bar = BarOf(player->playerId);
        ASSERT_NE(bar, nullptr);
        const Vector3 robot = player->GetPosition();
        // The camera stands straight back along z at the robot's own height, so its distance to
        // the robot is exactly the case's.
        PlaceCamera(robot + Vector3(0, 0, -GetParam().distance), robot);
        engine.RunFrames(1);
        const Vector2 at = bar->GetComponent<RectTransform>()->anchoredPosition;
        // The camera looks straight at the robot: its screen point is the canvas centre.
        EXPECT_NEAR(at.x, 0, 0.01f);
        // At distance 20 this is 250 - 40 = 210. At 100 the rule gives 50, which the lower limit
        // raises to 80.
        EXPECT_NEAR(at.y, GetParam().height, 0.01f);
        EXPECT_NEAR(bar->offset.y, GetParam().height, 0.01f);
        // The canvas stays 720 units high at 1080 lines too, which is why one expected height
        // serves both sizes.
        EXPECT_FLOAT_EQ(hud->hpBarsCanvas->size().y, 720);
    }
}

// 85 is where the two parts of the rule meet, 250 - 170 = 80; 100 lies beyond it and the other
// three on the slope.
INSTANTIATE_TEST_SUITE_P(Distances, HudBarHeightTest,
                         ::testing::Values(HeightCase{100, 80}, HeightCase{20, 210}, HeightCase{85, 80},
                                           HeightCase{60, 130}, HeightCase{5, 240}));

TEST_F(HudTest, ABarFollowsItsRobotsScreenPointAndHidesBehindTheCamera) {
    StartDuel();
    Bar* bar = BarOf(player->playerId);
    const Vector3 robot = player->GetPosition();
    // Set 30 to the side and looking along z, the camera sees the robot to the right of the
    // centre.
    Camera* camera = PlaceCamera(robot + Vector3(-30, 0, -100), robot + Vector3(-30, 0, 0));
    engine.RunFrames(1);
    const Vector3 viewport = camera->WorldToViewportPoint(robot);
    // Viewport coordinates run from 0 to 1 from the bottom-left corner, while the anchored
    // position is measured from the canvas centre. A viewport x of 0.6 on a 1280-unit canvas thus
    // gives 0.1 x 1280 = 128.
    const Vector2 size = hud->hpBarsCanvas->size();
    const Vector2 at = bar->GetComponent<RectTransform>()->anchoredPosition;
    EXPECT_NEAR(at.x, (viewport.x - 0.5f) * size.x, 0.01f);
    EXPECT_NEAR(
        at.y,
        (viewport.y - 0.5f) * size.y + Bar::Height(Vector3::Distance(robot, camera->transform()->position())),
        0.01f);
    // Guards the test itself: with the robot near the centre, a bar that ignored x could pass.
    EXPECT_GT(at.x, 100);
    EXPECT_TRUE(bar->view->activeSelf());

    // The robot is now 50 behind the camera. A point behind still projects to some screen
    // position, so the bar has to be hidden explicitly.
    PlaceCamera(robot + Vector3(0, 0, 50), robot + Vector3(0, 0, 100));
    engine.RunFrames(1);
    EXPECT_FALSE(bar->view->activeSelf());
    PlaceCamera(robot + Vector3(0, 0, -50), robot);
    engine.RunFrames(1);
    EXPECT_TRUE(bar->view->activeSelf());
}

TEST_F(HudTest, ARobotWithoutHudInfoGetsNoBar) {
    StartDuel();
    const size_t bars = hud->bars.size();
    LogCapture log;
    // The cast gives the null the robot pointer type this event carries. Id 7 belongs to neither
    // robot, so a wrongly made bar would be a new entry.
    EventManager::TriggerEvent(EventManagerDataBase::rb_int_SpawnRobot, static_cast<RobotBehaviour*>(nullptr),
                               7);
    EXPECT_EQ(log.Count(LogLevel::Error, "IHUDInfo = null"), 1);
    EXPECT_EQ(hud->bars.size(), bars);
    EXPECT_FALSE(hud->bars.contains(7));
}

TEST_F(HudTest, TheCrosshairIsMadeForTheLocalRobotFollowsItsAimAndHidesWhileItIsDead) {
    StartDuel(true);
    ASSERT_TRUE(hud->aimClone);
    UIFollow* crosshair = hud->aimClone.get();
    // Sharing the bars' canvas, the crosshair goes off together with them when that canvas is
    // disabled.
    EXPECT_EQ(crosshair->transform()->parent(), hud->hpBarsCanvas->transform());
    EXPECT_EQ(crosshair->aim.get(), player->GetComponent<PlayerAim>());

    RunPastProtection();
    AimAtNothing();
    const AimInfo aim = player->GetComponent<PlayerAim>()->GetAimInfo();
    Camera* camera = PlaceCamera(player->GetPosition() + Vector3(0, 30, 30), aim.aimPosition);
    engine.RunFor(0.1);
    // The aim is read again because it may have moved during the run; the first reading only
    // served to point the camera.
    const AimInfo now = player->GetComponent<PlayerAim>()->GetAimInfo();
    const Vector3 viewport = camera->WorldToViewportPoint(now.aimPosition);
    const Vector2 at = crosshair->GetComponent<RectTransform>()->anchoredPosition;
    EXPECT_NEAR(at.x, (viewport.x - 0.5f) * 1280, 0.5f);
    EXPECT_NEAR(at.y, (viewport.y - 0.5f) * 720, 0.5f);
    EXPECT_EQ(crosshair->aimImage->color, PlayerAim::kFreeColor);

    player->GetDamage(1000, bot, false);
    engine.RunFrames(1);
    EXPECT_FALSE(crosshair->gameObject()->activeSelf());
    RunUntil([&] { return player->IsAlive(); }, 6);
    // Death only hides the crosshair: the same object comes back, so pointers to it stay valid
    // across a respawn.
    EXPECT_EQ(hud->aimClone.get(), crosshair);
    EXPECT_TRUE(crosshair->gameObject()->activeSelf());
}

TEST_F(HudTest, AbilityFillsShowReadinessIconsTurnRedOnCooldownAndAnEmptyClipLetsGoOfTheShootButton) {
    StartDuel();
    RunPastProtection();
    AimAtNothing();
    engine.RunFrames(1);
    for (Image* fill : {hud->shootingCoolDownImage, hud->rocketCoolDownImage, hud->accelerateCoolDownImage})
        EXPECT_FLOAT_EQ(fill->fillAmount, 1);
    for (Image* icon : {hud->shootSkillIcon, hud->rocketSkillIcon, hud->accelerationSkillIcon})
        EXPECT_EQ(icon->color, HUD::kReadyIconColor);

    ASSERT_TRUE(abilities->UseRocket(player));
    // About half of the rocket's cooldown: the fill is one minus the share still to wait, so it
    // must be near 0.5. The further 1.6 below takes the total to 3.1, past the end.
    engine.RunFor(1.5);
    const float rocketLeft = abilities->robotRocketAbility->GetCoolDownPercent(0);
    EXPECT_NEAR(hud->rocketCoolDownImage->fillAmount, 1 - rocketLeft, 0.02f);
    EXPECT_NEAR(hud->rocketCoolDownImage->fillAmount, 0.5f, 0.05f);
    EXPECT_EQ(hud->rocketSkillIcon->color, HUD::kCoolDownIconColor);
    // Each ability has its own cooldown, so the rocket's must not colour another icon.
    EXPECT_EQ(hud->accelerationSkillIcon->color, HUD::kReadyIconColor);
    engine.RunFor(1.6);
    EXPECT_FLOAT_EQ(hud->rocketCoolDownImage->fillAmount, 1);
    EXPECT_EQ(hud->rocketSkillIcon->color, HUD::kReadyIconColor);

    // The on-screen shoot button, pressed where it is drawn, holds "Shoot".
    const Vector2 shootAt = hud->shootButton->GetComponent<RectTransform>()->ScreenRect().center();
    EventSystem::PointerDown(0, shootAt);
    engine.RunFrames(1);
    EXPECT_TRUE(hud->shootButton->isHeld());
    EXPECT_TRUE(VirtualInput::GetButton("Shoot"));
    RobotShootingAbility* gun = abilities->robotShootingAbility;
    // Every check also tries a shot, so the clip empties while waiting. IsCoolDown is true while
    // the gun can still be used and turns false once the clip is spent, as the red icon below
    // confirms.
    RunUntil(
        [&] {
            abilities->Shooting(player);
            return !gun->IsCoolDown(0);
        },
        5);
    ASSERT_FALSE(gun->IsCoolDown(0));
    engine.RunFrames(1);
    EXPECT_EQ(hud->shootSkillIcon->color, HUD::kCoolDownIconColor);
    // The pointer is still down, as PointerUp comes only at the end, so it is the HUD that has let
    // go of the button.
    EXPECT_FALSE(hud->shootButton->isHeld());
    EXPECT_FALSE(VirtualInput::GetButton("Shoot"));
    EXPECT_NEAR(hud->shootingCoolDownImage->fillAmount, 1 - gun->GetCoolDownPercent(0), 0.01f);
    EventSystem::PointerUp(0, shootAt);
}

TEST_F(HudTest, LeavingTheBattleSwitchesTheLayersOffAndDestroysEveryBar) {
    StartDuel();
    ASSERT_EQ(hud->bars.size(), 2u);
    // A Ref turns false once its object is destroyed, where a raw pointer would dangle and could
    // not be tested.
    Ref<Bar> botBar = BarOf(bot->playerId);
    EventManager::TriggerEvent(EventManagerDataBase::LeaveGameScene);
    EXPECT_FALSE(hud->mainCanvas->enabled());
    EXPECT_FALSE(hud->infoCanvas->enabled());
    EXPECT_TRUE(hud->bars.empty());
    // The map is empty at once, but the bars are checked a frame later, when their destruction has
    // taken effect.
    engine.RunFrames(1);
    EXPECT_FALSE(botBar);
    EXPECT_EQ(bot->BarController, nullptr);
    EXPECT_EQ(player->BarController, nullptr);
    // A robot spawned afterwards gets a fresh bar.
    EventManager::TriggerEvent(EventManagerDataBase::rb_int_SpawnRobot, bot, bot->playerId);
    ASSERT_NE(BarOf(bot->playerId), nullptr);
    EXPECT_EQ(bot->BarController, static_cast<IBarController*>(BarOf(bot->playerId)));
}

TEST_F(HudTest, InArTheDialAndStickAreOffTheScaleShowsAndTheBarsWaitForTheTracking) {
    // The profile is set before StartDuel because the layout is expected to be right as soon as
    // the HUD is created.
    PlayerInfoManager::inst()->isAr = true;
    PlayerInfoManager::inst()->plasmaCurrency = 2;
    StartDuel();
    EXPECT_TRUE(hud->mainCanvas->enabled());
    EXPECT_TRUE(hud->infoCanvas->enabled());
    EXPECT_FALSE(hud->hpBarsCanvas->enabled());
    EXPECT_FALSE(hud->rotateJoystick->activeSelf());
    EXPECT_FALSE(hud->moveJoystickPositionController->activeSelf());
    EXPECT_TRUE(hud->arScaleMap->activeSelf());
    EXPECT_TRUE(hud->boostIcon->activeSelf());
    EventManager::TriggerEvent(EventManagerDataBase::TreackingFound);
    EXPECT_TRUE(hud->hpBarsCanvas->enabled());
    // Hiding the main canvas takes the bars with it, even though tracking has been found.
    hud->MainCanvasActivation(false);
    EXPECT_FALSE(hud->hpBarsCanvas->enabled());
}

}  // namespace
}  // namespace BattleTest
