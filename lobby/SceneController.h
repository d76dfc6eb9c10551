#pragma once
// Scene changes and the screens: one screen at a time (plus the top panel, the options screen on top
// and the modal layer), built from the screen templates and hung under the main canvas; `layouts` is
// the list of open screens in creation order.
#include "platform/core/Routine.h"
#include "platform/core/Singleton.h"

#include <string>
#include <string_view>
#include <vector>

class GameObject;
class RectTransform;
class Template;

class SceneController : public Singleton<SceneController> {
public:
    std::vector<GameObject*> layouts;
    RectTransform* parentUI = nullptr;

    void OpenRegistrationScene();
    void OpenMainMenuScene();
    void ChangeScene(std::string_view sceneName);
    void OpenGameScene();
    void OpenTutorGameScene();
    void OpenMainMenuFromGameScene();
    void CheckScene();

    GameObject* InstantiateLayout(const Template& layout);
    void SetLayoutOptions(GameObject* screen);
    void DestroyAll();

    void InitiateRegistrationScreen();
    void InitiateMainMenuScreen();
    void InitiateMachinesScreen();
    void InitiateShopScreen();
    void InitiateFriendsScreen();
    void InitiateRaitingScreen();
    void InitiateTopPanel();
    void InitiateToBattleScreen();
    void InitiateOptionsScreen();
    void InitiateSplashScreen();
    void DestroySplashScreen();
    void InitiateModalWindowController();
    void DestroyModalWindowController();

protected:
    void Start() override;

private:
    Routine LoadingScene(std::string sceneName);
};
