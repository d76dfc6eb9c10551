#pragma once
// The battle's on-screen layer: which controls show in which phase, a hit-point bar over every robot,
// the local robot's crosshair, the ability buttons with their cooldown fills and icon colours, and the
// layers' switching at the end of the match and when the player leaves. The score, the clock and the
// result panels are the score HUD's (ScoreHUD); the countdown, the kill feed and the modal window are
// their own components on the HUD's layers.
//
// Three layers (canvases): mainCanvas (controls, clock and score, the result panel), infoCanvas (the
// countdown, the kill feed) and hpBarsCanvas (bars and crosshair, under everything else). HudLayout
// builds them and sets every field below; all of them live exactly as long as the battle screen. The
// battle's view finds the HUD in the screen being built with FindObjectOfType<GamePlay::HUD>() and puts
// its stick on moveJoystick's "Knob" (the base is moveJoystick), its touch area on
// moveJoystickPositionController and its dial on rotateJoystick.
#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"
#include "platform/core/Template.h"
#include "platform/math/Color.h"

#include <map>

class Button;
class Canvas;
class GameObject;
class Image;
class Text;
class VirtualButton;

namespace GamePlay {

class Bar;
class GamePlayManager;
class RobotBehaviour;
class RobotsAbilitiesManager;
class UIFollow;

class HUD : public SceneSingleton<HUD> {
public:
    static constexpr Color kReadyIconColor = Color::white();
    static constexpr Color kCoolDownIconColor{0.9f, 0.12f, 0.1f, 1};

    // Layers.
    Canvas* mainCanvas = nullptr;
    Canvas* infoCanvas = nullptr;
    Canvas* hpBarsCanvas = nullptr;

    // Control groups.
    GameObject* moveJoystick = nullptr;                    // the stick's base, with the knob "Knob" below it
    GameObject* rotateJoystick = nullptr;                  // the turret dial
    GameObject* moveJoystickPositionController = nullptr;  // the stick's touch area (holds the stick)
    GameObject* attackAbilitiesInterface = nullptr;        // the shoot and rocket buttons
    GameObject* accelerationAbilityInterface = nullptr;    // the acceleration button
    GameObject* arScaleMap = nullptr;                      // the AR scale slider
    GameObject* backButton = nullptr;
    GameObject* boostIcon = nullptr;
    GameObject* matchLog = nullptr;  // the kill feed, placed by its RectTransform's top-right corner
    // The ping label "PingText" of an online battle, empty until the match session writes the round trip
    // ("Ping: 250ms"); hidden at the end of the match. None in a single-player battle.
    Text* pingText = nullptr;

    RobotsAbilitiesManager* robotsAbilitiesManager = nullptr;  // taken when the HUD starts unless set

    Template bar;    // hit-point bar, a Bar on its root
    Template aimUI;  // crosshair, a UIFollow on its root

    // Radial fills (1 = ready) and icons of the three ability buttons.
    Image* shootingCoolDownImage = nullptr;
    Image* rocketCoolDownImage = nullptr;
    Image* accelerateCoolDownImage = nullptr;
    Image* shootSkillIcon = nullptr;
    Image* rocketSkillIcon = nullptr;
    Image* accelerationSkillIcon = nullptr;
    VirtualButton* shootButton = nullptr;  // released when the clip runs empty

    Ref<UIFollow> aimClone;  // the crosshair made for the local robot
    int localPlayerId = 0;
    bool localPlayerIsActive = false;
    std::map<int, Ref<Bar>> bars;                // player id -> that robot's bar
    GamePlayManager* gamePlayManager = nullptr;  // taken when the HUD starts

    // The main layer, and the bar layer with it (in AR the bar layer waits for the tracking instead).
    void MainCanvasActivation(bool value);

    // The battle events, public so that a tutorial's HUD can bind them itself.
    void OnCreateGame(bool online);
    void OnSpiritMode(int playerId, bool on);
    void OnLocalPlayerRobotEnabled(bool value);
    void CreateBar(RobotBehaviour* robot, int playerId);
    void OnEndGame(bool finished);
    void OnLeaveGameScene();
    void OnTrackingFound();
    void SetLocalPlayerId(int playerId);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroyInstance() override;

private:
    void UpdateAbilityButtons();
    void ForgetBars();
    bool localPlayerIdKnown_ = false;
};

}  // namespace GamePlay
