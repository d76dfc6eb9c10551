/*
 * Moves the lobby from scene to scene and keeps its screens, built from the spawner's templates.
 * Scene changes take one of two paths: an immediate load, or a routine that waits behind the
 * splash screen. Both end in `CheckScene`, which builds what the newly active scene lacks. Screens
 * then replace one another through `OpenScreen`, `InstantiateLayout` and `SetLayoutOptions`,
 * sharing `layouts` as the list of what the next screen must close. The top panel is held apart in
 * `topPanel_`, so that changing screens leaves it alone.
 */
#include "SceneController.h"

#include "MainController.h"
#include "ModalWindowController.h"
#include "RotationManager.h"
#include "SpawnerController.h"
#include "SplashScreenController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"
#include "profile/SoundController.h"

#include <algorithm>

namespace {

// Null until the spawner has registered; the callers then do nothing, so a screen asked for too
// early is not opened later.
ScreenTemplates* Screens() {
    SpawnerController* spawner = SpawnerController::registered();
    return spawner ? &spawner->screens : nullptr;
}

void PlayClick() { SoundController::inst()->PlayClickSound(); }

}  // namespace

// The announcement goes out before `CheckScene` builds the first screen.
void SceneController::Start() {
    if (MainController* main = MainController::registered()) main->sceneControllerInstantiate.Invoke();
    CheckScene();
}

bool SceneController::ActiveSceneIs(std::string_view sceneName) {
    const Scene* active = SceneManager::GetActiveScene();
    return active && active->name() == sceneName;
}

// The quick path, with no wait and no splash screen of its own. The name is copied into the
// routine because a coroutine outlives this call, and the viewed text might not.
void SceneController::LoadNow(std::string_view sceneName) {
    // What was hung under the old scene's canvas goes with it.
    layouts.clear();
    parentUI = nullptr;
    if (!SceneManager::LoadScene(sceneName)) return;
    StartCoroutine(CheckSceneWhenLoaded(std::string(sceneName)));
}

// Polls once a frame, since the load takes effect only after the call that asked for it. Checking
// at once would still see the old scene and build nothing for the new one.
Routine SceneController::CheckSceneWhenLoaded(std::string sceneName) {
    while (!ActiveSceneIs(sceneName)) co_await NextFrame{};
    CheckScene();
}

void SceneController::OpenRegistrationScene() { LoadNow(GP::nameRegistrationScene); }

void SceneController::OpenMainMenuScene() { LoadNow(GP::nameMainMenuScene); }

void SceneController::ChangeScene(std::string_view sceneName) {
    InitiateSplashScreen();
    StartCoroutine(LoadingScene(std::string(sceneName)));
}

bool SceneController::BattleUnderWay(std::string_view sceneName) {
    // The battle scene's arena becomes the active scene, so the battle is looked for by its own scene.
    const Scene* battle = SceneManager::GetSceneByName(sceneName);
    // The flag covers the wait and the load, when the scene cannot be found by name yet; the
    // lookup covers the battle once loaded. The flag is shared by both battle scenes, so while the
    // tutorial is loading an ordinary battle is refused too.
    if (!loadingBattle_ && !(battle && battle->isLoaded())) return false;
    Debug::LogWarning("SceneController: '{}' is already loading or running; it is not opened again",
                      sceneName);
    return true;
}

void SceneController::OpenGameScene() { OpenBattleScene(GP::nameGame); }

void SceneController::OpenTutorGameScene() { OpenBattleScene(GP::nameTutorGame); }

void SceneController::OpenBattleScene(std::string_view sceneName) {
    if (BattleUnderWay(sceneName)) return;
    // Set before the routine starts, so that a second request during its one-second wait is
    // already refused. `LoadingScene` clears it on both of its exits.
    loadingBattle_ = true;
    DestroyAll();
    if (GameObject* panel = topPanel_.get()) Object::Destroy(panel);
    // Emptied so that `CheckScene` builds a fresh panel when the main menu scene comes back.
    topPanel_.reset();
    InitiateSplashScreen();
    if (MainController* main = MainController::registered()) main->rotationManagerStatus = false;
    StartCoroutine(LoadingScene(std::string(sceneName)));
}

void SceneController::OpenMainMenuFromGameScene() {
    LoadNow(GP::nameLoadScene);
    InitiateSplashScreen();
}

// The wait comes before the load, so a load taking 2 seconds keeps the player waiting about 3. An
// unknown scene name ends the routine with the current scene still in place.
Routine SceneController::LoadingScene(std::string sceneName) {
    co_await WaitForSeconds(kLeastLoadingSeconds);
    if (!SceneManager::HasScene(sceneName)) {
        Debug::LogError("SceneController: no scene '{}' to load", sceneName);
        loadingBattle_ = false;
        co_return;
    }
    layouts.clear();
    parentUI = nullptr;
    // Loading single unloads the active scene in the same step.
    const AsyncOperation load = SceneManager::LoadSceneAsync(sceneName);
    while (!load.isDone()) co_await NextFrame{};
    loadingBattle_ = false;
    CheckScene();
}

// Safe to call repeatedly: each part is built only when it is not found. A scene that is neither
// the registration nor the main menu gets no screens here.
void SceneController::CheckScene() {
    if (ActiveSceneIs(GP::nameRegistrationScene)) {
        InitiateSplashScreen();
        if (!GameObject::FindWithTag(TagNameKeeper::registration)) InitiateRegistrationScreen();
    } else if (ActiveSceneIs(GP::nameMainMenuScene)) {
        const std::vector<GameObject*> menus = GameObject::FindGameObjectsWithTag(TagNameKeeper::mainMenu);
        if (!menus.empty()) {
            // A menu that is already in the scene is adopted into `layouts`, otherwise
            // `DestroyAll` would not close it when the next screen opens. The search keeps a
            // repeated check from listing it twice.
            if (std::find(layouts.begin(), layouts.end(), menus.front()) == layouts.end())
                layouts.push_back(menus.front());
        } else {
            InitiateMainMenuScreen();
        }
        if (!GameObject::FindWithTag(TagNameKeeper::topPanel) && !topPanel_) InitiateTopPanel();
    }
}

// Closes every listed screen before building the new one: with the menu and the options open,
// `layouts` goes from two entries to none, then to the new screen alone. The old screens go even
// when the template is empty, which is why `OpenScreen` tests it first.
GameObject* SceneController::InstantiateLayout(const Template& layout) {
    PlayClick();
    DestroyAll();
    if (!layout) {
        Debug::Log("SceneController: no screen template in this build");
        return nullptr;
    }
    GameObject* screen = Object::Instantiate(layout);
    SetLayoutOptions(screen);
    return screen;
}

// Also used directly for the options, the modal layer and the top panel, which open without
// closing anything. Without a main canvas the screen stays unparented but is still activated and
// listed.
void SceneController::SetLayoutOptions(GameObject* screen) {
    if (!screen) return;
    const std::vector<GameObject*> canvases = GameObject::FindGameObjectsWithTag(TagNameKeeper::mainCanvas);
    if (canvases.empty()) {
        Debug::LogError("SceneController: no object marked '{}' to hang '{}' under",
                        TagNameKeeper::mainCanvas, screen->name());
    } else {
        GameObject* canvas = canvases.back();
        parentUI = UiBuild::RectOf(canvas);
        screen->transform().SetParent(&canvas->transform(), false);
    }
    screen->SetActive(true);
    Transform& t = screen->transform();
    t.SetLocalPosition(Vector3::zero());
    t.SetLocalScale(Vector3::one());
    t.SetLocalRotation(Quaternion::identity());
    RectTransform* rect = UiBuild::RectOf(screen);
    // With the anchors stretched, a zero size delta makes the screen exactly as large as its
    // parent.
    rect->Stretch();
    rect->anchoredPosition = Vector2::zero();
    rect->sizeDelta = Vector2::zero();
    // Leaving the top panel out of the list is what lets it survive `DestroyAll`.
    if (!screen->CompareTag(TagNameKeeper::topPanel)) layouts.push_back(screen);
}

// An entry may have been destroyed elsewhere already, so each is tested before it is destroyed.
void SceneController::DestroyAll() {
    for (GameObject* screen : layouts)
        if (screen && !screen->destroyed()) Object::Destroy(screen);
    layouts.clear();
}

void SceneController::OpenScreen(const Template& layout, std::string_view slot) {
    if (!layout) {
        // Played as the opening would have, so that a button without its screen still answers.
        PlayClick();
        Debug::Log("SceneController: no template for the {} screen in this build", slot);
        return;
    }
    InstantiateLayout(layout);
}

void SceneController::InitiateRegistrationScreen() {
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->registration, "registration");
}

void SceneController::InitiateMainMenuScreen() {
    // The panel may have been hidden while another screen was open; it is shown again rather than
    // rebuilt.
    if (GameObject* panel = topPanel_.get()) panel->SetActive(true);
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->mainMenu, "main menu");
}

void SceneController::InitiateMachinesScreen() {
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->machinesMenu, "hangar");
}

void SceneController::InitiateShopScreen() {
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->shop, "shop");
}

void SceneController::InitiateFriendsScreen() {
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->friends, "friends");
}

void SceneController::InitiateRaitingScreen() {
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->raiting, "rating");
}

void SceneController::InitiateTopPanel() {
    ScreenTemplates* screens = Screens();
    if (!screens) return;
    if (!screens->topPanel) {
        Debug::Log("SceneController: no template for the top panel in this build");
        return;
    }
    // Not through InstantiateLayout: the panel stays over every screen and closes none.
    GameObject* panel = Object::Instantiate(screens->topPanel);
    SetLayoutOptions(panel);
    topPanel_ = panel;
}

// A second setup screen is refused, and the open one stays as it is, without a click sound.
void SceneController::InitiateToBattleScreen() {
    if (GameObject* open = GameObject::FindWithTag(TagNameKeeper::battleMenu)) {
        // The battle setup screen checks the joint search with a friend once it exists in this build.
        Debug::LogError("Method: 'InitiateToBattleScreen', Message: 'a battle setup screen is open: {}'",
                        open->name());
        return;
    }
    if (ScreenTemplates* screens = Screens()) OpenScreen(screens->battleMenu, "battle setup");
}

void SceneController::InitiateOptionsScreen() {
    ScreenTemplates* screens = Screens();
    if (!screens || !screens->options) {
        Debug::Log("SceneController: no template for the options screen in this build");
        return;
    }
    SetLayoutOptions(Object::Instantiate(screens->options));
}

// At most one splash screen exists, so the callers need not check whether an earlier step has
// already shown it.
void SceneController::InitiateSplashScreen() {
    if (SplashScreenController::registered()) return;
    ScreenTemplates* screens = Screens();
    if (!screens || !screens->splashScreen) return;
    Object::Instantiate(screens->splashScreen);
}

void SceneController::DestroySplashScreen() {
    if (SplashScreenController* splash = SplashScreenController::registered())
        Object::Destroy(splash->gameObject());
}

void SceneController::InitiateModalWindowController() {
    PlayClick();
    if (!ActiveSceneIs(GP::nameMainMenuScene)) return;
    MainController* main = MainController::registered();
    // Turning the model by hand is switched off even when the layer already exists, hence before
    // the check for it.
    if (main && main->rotationManagerStatus) RotationManager::SetCanRotateManual(false);
    if (ModalWindowController::registered()) return;
    ScreenTemplates* screens = Screens();
    if (!screens || !screens->modalWindowController) {
        Debug::Log("SceneController: no template for the modal layer in this build");
        return;
    }
    SetLayoutOptions(Object::Instantiate(screens->modalWindowController));
}

void SceneController::DestroyModalWindowController() {
    if (ModalWindowController* modal = ModalWindowController::registered()) {
        GameObject* layer = modal->gameObject();
        // Taken off the list first, so that no pointer to the destroyed layer stays in `layouts`.
        std::erase(layouts, layer);
        Object::Destroy(layer);
    }
    // Dragging the model comes back only if the hangar is open; over the other screens it stays
    // off. This runs even when there was no modal layer to remove.
    RotationManager::SetCanRotateManual(GameObject::FindWithTag(TagNameKeeper::machinesMenu) != nullptr);
}
