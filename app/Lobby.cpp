/*
 * Holds the recipes from which the lobby is built. RegisterLobby ties each scene name to a builder
 * function, and the registration scene's builder creates the SpawnerController and has
 * FillTemplates give it the controllers and screens. Nothing is built at registration or while
 * filling: the functions wait until a scene is loaded or a template is used. The main menu and
 * transit scenes create neither a spawner nor a MainController of their own.
 */
#include "Lobby.h"

#include "AuthController.h"
#include "backend/ServerWebSocket.h"
#include "lobby/DeleteAccModalWindow.h"
#include "lobby/DisconnectedModalWindow.h"
#include "lobby/EventListenerController.h"
#include "lobby/LoadMainMenuScene.h"
#include "lobby/LoadResourcesManager.h"
#include "lobby/MachinesSpawnerController.h"
#include "lobby/MainController.h"
#include "lobby/MainMenuController.h"
#include "lobby/ModalWindowController.h"
#include "lobby/OptionsController.h"
#include "lobby/OptionsFpsOverlay.h"
#include "lobby/RegistrationController.h"
#include "lobby/RotationManager.h"
#include "lobby/SceneController.h"
#include "lobby/SpawnerController.h"
#include "lobby/SplashScreenController.h"
#include "lobby/TopPanelController.h"
#include "platform/audio/AudioListener.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"
#include "profile/SoundController.h"

#include <string>

namespace Game {

namespace {

// Where the turntable stands in front of the lobby camera: inside its zoom range (5 to 10), so that a
// pinch can move it both ways; the turntable scales the robot to fit between the menu's columns.
constexpr Vector3 kTurntablePosition{0, -1.2f, 7.5f};
constexpr Color kLobbyBackground{0.07f, 0.08f, 0.12f, 1};

// For controllers that need nothing but their one component. A type that has parts to create or
// pointers to set uses its own Build function in the template instead.
template <class T>
Template ComponentTemplate(const char* name) {
    return Template(name, [](GameObject& root) { root.AddComponent<T>(); });
}

// Each of the three lobby scenes calls this first, as each builds its own camera and audio
// listener. The tag lets other code find the camera without a reference to it.
void LobbyCamera() {
    GameObject* camera = GameObject::Create("Main Camera");
    camera->SetTag(std::string(TagNameKeeper::mainCamera));
    auto* view = camera->AddComponent<Camera>();
    view->clearFlags = CameraClearFlags::SolidColor;
    view->backgroundColor = kLobbyBackground;
    camera->AddComponent<AudioListener>();
}

// Tagged like the camera, so that screens can look the canvas up by tag. The transit scene has
// none.
void MainCanvas() {
    Canvas* canvas = UiBuild::MakeCanvas("MainCanvas", nullptr, 0);
    canvas->gameObject()->SetTag(std::string(TagNameKeeper::mainCanvas));
}

// The spawner's slots are filled before MainController is added, so the controller cannot meet an
// empty template when it starts. Keep that order when adding objects here.
void BuildRegistrationScene() {
    LobbyCamera();
    MainCanvas();
    FillTemplates(*GameObject::Create("SpawnerController")->AddComponent<SpawnerController>());
    GameObject::Create("MainController")->AddComponent<MainController>();
}

void BuildMainMenuScene() {
    LobbyCamera();
    GameObject::Create("LoadResourcesManager")->AddComponent<LoadResourcesManager>();
    // The stage is the parent of the turntable, which Build receives as a transform together with
    // its position.
    GameObject* stage = GameObject::Create("SceneRobotStage");
    RotationManager::Build(&stage->transform(), kTurntablePosition);
    MainCanvas();
}

void BuildLoadScene() {
    LobbyCamera();
    GameObject::Create("LoadMainMenuScene")->AddComponent<LoadMainMenuScene>();
}

}  // namespace

// Each slot receives a name and a function that works on the root object handed to it. The
// functions capture nothing, so a template can be used again and gives a separate set of parts
// each time. A new controller or screen needs its slot filled here before the spawner can make it.
void FillTemplates(SpawnerController& spawner) {
    spawner.sceneController = ComponentTemplate<SceneController>("SceneController");
    spawner.serverWebSocket = ComponentTemplate<ServerWebSocket>("ServerWebSocket");
    // A plain ComponentTemplate would not do: without Build the three login pointers stay null,
    // and AuthGoogle would pass to AuthLocal, which would raise authFailed.
    spawner.authController =
        Template("AuthController", [](GameObject& root) { AuthController::Build(root); });
    spawner.playerInfoManager = ComponentTemplate<PlayerInfoManager>("PlayerInfoManager");
    spawner.soundController = ComponentTemplate<SoundController>("SoundController");
    spawner.machinesSpawnerController =
        ComponentTemplate<MachinesSpawnerController>("MachinesSpawnerController");
    spawner.eventListenerController = ComponentTemplate<EventListenerController>("EventListenerController");

    ScreenTemplates& screens = spawner.screens;
    screens.splashScreen =
        Template("SplashScreen", [](GameObject& root) { SplashScreenController::Build(root); });
    screens.registration =
        Template("Registration", [](GameObject& root) { RegistrationController::Build(root); });
    screens.topPanel = Template("TopPanel", [](GameObject& root) { TopPanelController::Build(root); });
    screens.mainMenu = Template("MainMenu", [](GameObject& root) { MainMenuController::Build(root); });
    screens.options = Template("Options", [](GameObject& root) { OptionsController::Build(root); });
    // The windows are templates inside a template. They are assigned when the layer is built, so
    // each layer carries its own two slots, while the windows themselves are made only when those
    // slots are used.
    screens.modalWindowController = Template("ModalWindowController", [](GameObject& root) {
        ModalWindowController* layer = ModalWindowController::Build(root);
        layer->disconnectedModalWindow = Template(
            "DisconnectedModalWindow", [](GameObject& window) { DisconnectedModalWindow::Build(window); });
        layer->deleteAccModalWindow =
            Template("DeleteAccModalWindow", [](GameObject& window) { DeleteAccModalWindow::Build(window); });
    });
    screens.fpsOverlay = Template("FpsOverlay", [](GameObject& root) { OptionsFpsOverlay::Build(root); });
}

// Must run before any of these scenes is opened by name. The names come from GP because other code
// relies on the same constants: CheckAccount compares the active scene with nameRegistrationScene,
// and StartScene returns it as the default.
void RegisterLobby() {
    SceneManager::RegisterScene(std::string(GP::nameRegistrationScene), &BuildRegistrationScene);
    SceneManager::RegisterScene(std::string(GP::nameMainMenuScene), &BuildMainMenuScene);
    SceneManager::RegisterScene(std::string(GP::nameLoadScene), &BuildLoadScene);
}

}  // namespace Game
