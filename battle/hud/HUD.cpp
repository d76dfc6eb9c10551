/*
 * Takes the battle interface through its phases in answer to events, and paints the local player's
 * cooldowns each frame. Awake hides the controls, OnCreateGame turns the canvases on, OnSpiritMode
 * hands out the controls after a spawn, and OnEndGame and OnLeaveGameScene take things away again.
 * localPlayerId decides whose events and cooldowns count, while localPlayerIsActive gates the
 * per-frame work. Hit-point bars are kept per player id and reused across respawns.
 */
#include "HUD.h"

#include "Bar.h"
#include "UIFollow.h"
#include "battle/abilities/RobotAccelerationAbility.h"
#include "battle/abilities/RobotRocketAbility.h"
#include "battle/abilities/RobotShootingAbility.h"
#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"
#include "battle/match/GamePlayManager.h"
#include "battle/player/PlayerAim.h"
#include "battle/player/PlayerManager.h"
#include "battle/robot/RobotBehaviour.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualButton.h"

namespace GamePlay {

namespace {
// Interface parts are optional: these helpers skip a null, so a layout may leave elements out.
void SetShown(GameObject* object, bool shown) {
    if (object) object->SetActive(shown);
}
void SetLayer(Canvas* canvas, bool on) {
    if (canvas) canvas->SetEnabled(on);
}
// 1 = ready: the fill grows back as the cooldown runs out.
void SetFill(Image* image, RobotAbilityBehaviour* ability, int playerId) {
    // A cooldown with 0.25 still to run shows a fill of 0.75.
    if (image && ability) image->fillAmount = 1 - ability->GetCoolDownPercent(playerId);
}
void SetIconColor(Image* icon, bool ready) {
    if (icon) icon->color = ready ? HUD::kReadyIconColor : HUD::kCoolDownIconColor;
}
}  // namespace

// Controls start hidden and appear with the local player's first spirit mode, not with the start
// of the game.
void HUD::Awake() {
    MainCanvasActivation(false);
    SetShown(moveJoystick, false);
    SetShown(accelerationAbilityInterface, false);
    SetShown(attackAbilitiesInterface, false);
    PlayerManager::LocalPlayerIdEvent += Delegate<void(int)>(this, &HUD::SetLocalPlayerId);
    EventManager::StartListening(EventManagerDataBase::rb_int_SpawnRobot, this, &HUD::CreateBar);
    EventManager::StartListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                 &HUD::OnLocalPlayerRobotEnabled);
    EventManager::StartListening(EventManagerDataBase::b_CreateGame, this, &HUD::OnCreateGame);
    EventManager::StartListening(EventManagerDataBase::i_b_SpiritMode, this, &HUD::OnSpiritMode);
    EventManager::StartListening(EventManagerDataBase::EndGame, this, &HUD::OnEndGame);
    EventManager::StartListening(EventManagerDataBase::LeaveGameScene, this, &HUD::OnLeaveGameScene);
    EventManager::StartListening(EventManagerDataBase::TreackingFound, this, &HUD::OnTrackingFound);
}

// Mirrors Awake entry by entry. A listener added there needs its removal here, or the event would
// still hold a destroyed HUD.
void HUD::OnDestroyInstance() {
    PlayerManager::LocalPlayerIdEvent -= Delegate<void(int)>(this, &HUD::SetLocalPlayerId);
    EventManager::StopListening(EventManagerDataBase::rb_int_SpawnRobot, this, &HUD::CreateBar);
    EventManager::StopListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                &HUD::OnLocalPlayerRobotEnabled);
    EventManager::StopListening(EventManagerDataBase::b_CreateGame, this, &HUD::OnCreateGame);
    EventManager::StopListening(EventManagerDataBase::i_b_SpiritMode, this, &HUD::OnSpiritMode);
    EventManager::StopListening(EventManagerDataBase::EndGame, this, &HUD::OnEndGame);
    EventManager::StopListening(EventManagerDataBase::LeaveGameScene, this, &HUD::OnLeaveGameScene);
    EventManager::StopListening(EventManagerDataBase::TreackingFound, this, &HUD::OnTrackingFound);
}

void HUD::Start() {
    gamePlayManager = GamePlayManager::Instance();
    // A manager assigned beforehand is kept; the scene's instance is only the fallback.
    if (!robotsAbilitiesManager) robotsAbilitiesManager = RobotsAbilitiesManager::Instance();
    SetShown(arScaleMap, GameInfo::IsAr());
    // The id may already have come through LocalPlayerIdEvent, which Awake subscribes to; that
    // value must not be overwritten.
    if (!localPlayerIdKnown_) localPlayerId = ClientThing::LocalPlayerId;
}

void HUD::SetLocalPlayerId(int playerId) {
    localPlayerId = playerId;
    localPlayerIdKnown_ = true;
}

// Switching off reaches both canvases in every mode, while switching on leaves the bars alone in
// AR, where OnTrackingFound enables them.
void HUD::MainCanvasActivation(bool value) {
    SetLayer(mainCanvas, value);
    // In AR the bars wait until the battlefield is tracked.
    if (!value || !GameInfo::IsAr()) SetLayer(hpBarsCanvas, value);
}

void HUD::OnCreateGame(bool) {
    Debug::Log("Create HUD");
    const bool ar = GameInfo::IsAr();
    SetShown(arScaleMap, ar);
    SetShown(boostIcon, GameInfo::GetBoost());
    MainCanvasActivation(true);
    SetLayer(infoCanvas, true);
    // The rotation joystick and the move joystick's position controller are used outside AR only.
    SetShown(rotateJoystick, !ar);
    SetShown(moveJoystickPositionController, !ar);
}

void HUD::OnSpiritMode(int playerId, bool on) {
    // Ignoring the event after the end keeps a late one from bringing back controls that OnEndGame
    // has hidden.
    if (playerId != localPlayerId || GamePlayManager::GameStatus == GameStatusEnum::EndGame) return;
    // After every spawn the player first drives, protected and unarmed.
    if (on) {
        SetShown(attackAbilitiesInterface, false);
        SetShown(moveJoystick, true);
        SetShown(accelerationAbilityInterface, true);
    } else {
        // The joystick and acceleration button stay as they were; only the weapons are added when
        // protection ends.
        SetShown(attackAbilitiesInterface, true);
    }
}

// Creates the aim marker the first time the local robot is enabled and only shows or hides it
// afterwards. If something needed is missing, nothing is stored and the next enable tries again.
void HUD::OnLocalPlayerRobotEnabled(bool value) {
    localPlayerIsActive = value;
    if (aimClone) {
        aimClone->gameObject()->SetActive(value);
        return;
    }
    if (!value || !aimUI || !hpBarsCanvas) return;
    // Falls back to the instance because this event may arrive before Start has filled the field.
    GamePlayManager* match = gamePlayManager ? gamePlayManager : GamePlayManager::Instance();
    RobotBehaviour* robot = match ? match->GetPlayerRobot() : nullptr;
    PlayerAim* aim = robot ? robot->GetComponent<PlayerAim>() : nullptr;
    if (!aim) return;
    GameObject* clone = Object::Instantiate(aimUI, hpBarsCanvas->transform());
    aimClone = clone->GetComponent<UIFollow>();
    if (aimClone) aimClone->aim = aim;
}

// Runs at every spawn. The first one for a player instantiates a bar, later ones rebind the same
// bar through Initial.
void HUD::CreateBar(RobotBehaviour* robot, int playerId) {
    IHUDInfo* info = robot ? robot->GetComponent<IHUDInfo>() : nullptr;
    if (!info) {
        Debug::LogError("IHUDInfo = null");
        return;
    }
    Bar* playerBar = nullptr;
    // The stored reference reads as null if the bar was destroyed; a new bar then takes its place
    // in the map.
    if (auto it = bars.find(playerId); it != bars.end()) playerBar = it->second.get();
    if (!playerBar && bar && hpBarsCanvas) {
        playerBar = Object::Instantiate(bar, hpBarsCanvas->transform())->GetComponent<Bar>();
        bars[playerId] = playerBar;
    }
    if (!playerBar) return;
    GamePlayManager* match = gamePlayManager ? gamePlayManager : GamePlayManager::Instance();
    const std::string name = match ? match->GetRobotName(playerId) : std::string();
    // The robot keeps the returned bar as its BarController, and Bar clears that pointer when it
    // is destroyed. Friend or opponent is judged by the local player's team.
    robot->BarController = playerBar->Initial(info, name, robot->IsOpponent(ClientThing::LocalPlayerTeamId));
}

void HUD::Update() {
    // Cooldowns are not repainted while the local robot is disabled, so the pictures keep their
    // last state.
    if (localPlayerIsActive) UpdateAbilityButtons();
}

// Each ability is optional and handled on its own, so a missing one does not stop the others from
// updating.
void HUD::UpdateAbilityButtons() {
    RobotsAbilitiesManager* abilities = robotsAbilitiesManager;
    if (!abilities) return;
    const int id = localPlayerId;
    if (RobotShootingAbility* shooting = abilities->robotShootingAbility) {
        SetFill(shootingCoolDownImage, shooting, id);
        // A true result counts as ready here and gives the icon its ready colour, whereas the
        // other two abilities are ready when their cooldown percentage is down to 0.
        const bool rounds = shooting->IsCoolDown(id);
        SetIconColor(shootSkillIcon, rounds);
        // Repeated on each update while there are no rounds, so a held button does not stay
        // pressed.
        if (!rounds && shootButton) shootButton->Release();
    }
    if (RobotRocketAbility* rocket = abilities->robotRocketAbility) {
        SetFill(rocketCoolDownImage, rocket, id);
        SetIconColor(rocketSkillIcon, rocket->GetCoolDownPercent(id) <= 0);
    }
    if (RobotAccelerationAbility* acceleration = abilities->robotAccelerationAbility) {
        SetFill(accelerateCoolDownImage, acceleration, id);
        SetIconColor(accelerationSkillIcon, acceleration->GetCoolDownPercent(id) <= 0);
    }
}

// Acts only when the event says finished. The main canvas stays on, unlike when the scene is left.
void HUD::OnEndGame(bool finished) {
    if (!finished) return;
    Debug::Log("HUD - End game");
    SetShown(moveJoystick, false);
    SetShown(accelerationAbilityInterface, false);
    SetShown(attackAbilitiesInterface, false);
    SetLayer(hpBarsCanvas, false);
    SetShown(backButton, false);
    SetLayer(infoCanvas, false);
    if (pingText) SetShown(pingText->gameObject(), false);
}

// The battle can be left without having ended, so both canvases are switched off here whatever
// OnEndGame did.
void HUD::OnLeaveGameScene() {
    SetLayer(mainCanvas, false);
    SetLayer(infoCanvas, false);
    ForgetBars();
}

// Bars already destroyed read as null and are skipped. Clearing the map makes CreateBar start
// afresh for each player.
void HUD::ForgetBars() {
    for (auto& [playerId, playerBar] : bars)
        if (playerBar) Object::Destroy(playerBar->gameObject());
    bars.clear();
}

// Completes the AR case that MainCanvasActivation leaves open.
void HUD::OnTrackingFound() { SetLayer(hpBarsCanvas, true); }

}  // namespace GamePlay
