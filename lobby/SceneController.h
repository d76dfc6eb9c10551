#pragma once
// Scene changes and the screens: one screen at a time (plus the top panel, the options screen on top
// and the modal layer), built from the screen templates and hung under the main canvas; `layouts` is
// the list of open screens in creation order.
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/core/Singleton.h"

#include <string>
#include <string_view>
#include <vector>

class GameObject;
class RectTransform;
class Template;

// The marker names (tags) that the root object of each screen and scene part carries.
struct TagNameKeeper {
    static constexpr std::string_view mainCamera = "MainCamera";
    static constexpr std::string_view layout = "Layout";
    static constexpr std::string_view mainCanvas = "MainCanvas";
    static constexpr std::string_view registration = "Registration";
    static constexpr std::string_view topPanel = "TopPanel";
    static constexpr std::string_view mainMenu = "MainMenu";
    static constexpr std::string_view machinesMenu = "MachinesMenu";
    static constexpr std::string_view battleMenu = "BattleMenu";
    static constexpr std::string_view sceneRobot = "SceneRobot";
    static constexpr std::string_view robotSpawn = "RobotSpawn";
    static constexpr std::string_view dontDestroy = "DontDestroy";
    static constexpr std::string_view developer = "Developer";
};

class SceneController : public Singleton<SceneController> {
public:
    // The least time a scene change shows the splash screen before the load starts.
    static constexpr float kLeastLoadingSeconds = 1;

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
    // Loads `sceneName` in place of the current scenes at once (at the start of the next frame), then
    // builds its screens.
    void LoadNow(std::string_view sceneName);
    Routine CheckSceneWhenLoaded(std::string sceneName);
    void OpenScreen(const Template& layout, std::string_view slot);
    static bool ActiveSceneIs(std::string_view sceneName);
    // A battle scene that is loading or loaded is not opened a second time (a late "game.started").
    bool BattleUnderWay(std::string_view sceneName);
    void OpenBattleScene(std::string_view sceneName);

    Ref<GameObject> topPanel_;
    bool loadingBattle_ = false;  // a battle scene's loading routine is under way  // the top panel, which
                                  // may be inactive (and so not found by its marker)
};
