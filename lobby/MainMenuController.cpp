/*
 * Builds the main menu and leads the player from it to the other screens. A tap runs a small
 * handler into Go, which refuses it or starts Transition; that fades the menu out, asks
 * SceneController for the new screen and, except for options, gives the menu up. Two flags guard
 * the path: ready_ is false while the cover is up, and busy_ holds from an accepted tap until the
 * menu is gone or options is open. Music and turntable rotation wait for their managers if these
 * do not exist yet.
 */
#include "MainMenuController.h"

#include "MainController.h"
#include "ModalWindowController.h"
#include "ModalWindowLook.h"
#include "RotationManager.h"
#include "SceneController.h"
#include "SpawnerController.h"
#include "TopPanelController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/render/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"
#include "profile/SoundController.h"

#include <algorithm>
#include <string>

using namespace UiBuild;

namespace {

constexpr Color kMenuButton{0.1f, 0.13f, 0.18f, 0.88f};
constexpr Color kBattleButton{0.85f, 0.42f, 0.1f, 1};
// Fully transparent: the cover catches taps without being seen.
constexpr Color kCover{0, 0, 0, 0};

Button* MenuButton(Transform* parent, const std::string& name, const std::string& label, Vector2 anchor,
                   Vector2 position, Vector2 size, Color color, float fontSize) {
    GameObject* node = Pinned(name, parent, anchor, position, size);
    Button* button = AddButton(node, "rounded", color);
    AddText(Fill("Text", &node->transform(), 6), label, ModalWindowLook::Look(fontSize, true));
    return button;
}

// Before the first sign-in ends this is false as well, so an unsettled status is treated like a
// lost connection.
bool Online() {
    MainController* main = MainController::registered();
    return main && main->CheckConnectionStatus();
}

// The member pointer picks which template to test; without a spawner no screen counts as present.
bool HasScreen(const Template ScreenTemplates::*screen) {
    SpawnerController* spawner = SpawnerController::registered();
    return spawner && static_cast<bool>(spawner->screens.*screen);
}

void OpenMessage(std::string_view message) {
    if (ModalWindowController* layer = ModalWindowController::Layer())
        layer->OpenMessageModalWindow(std::string(message));
}

void OpenDisconnected() {
    if (ModalWindowController* layer = ModalWindowController::Layer()) layer->OpenDisconnectedModalWindow();
}

void RaitingRemove() {
    if (TopPanelController* panel = TopPanelController::Instance()) panel->RaitingRemove();
}

}  // namespace

MainMenuController* MainMenuController::Build(GameObject& root) {
    root.SetName("MainMenu");
    root.SetTag("MainMenu");
    RectOf(&root)->Stretch();
    auto* menu = root.AddComponent<MainMenuController>();
    menu->screenAnimation = root.AddComponent<Animator>();
    Transform* t = &root.transform();
    // The left column under the top panel, the battle button bottom right; the middle stays free for
    // the turntable.
    menu->garageBtn =
        MenuButton(t, "GarageButton", "АНГАР", {0, 0.5f}, {40, 120}, {300, 84}, kMenuButton, 30);
    // The three upper buttons step down by 110 units, from 120 to 10 to -100; at a height of 84
    // that leaves 26 between them.
    menu->shopBtn = MenuButton(t, "ShopButton", "МАГАЗИН", {0, 0.5f}, {40, 10}, {300, 84}, kMenuButton, 30);
    menu->friendsBtn =
        MenuButton(t, "FriendsButton", "ДРУЗЬЯ", {0, 0.5f}, {40, -100}, {300, 84}, kMenuButton, 30);
    menu->optionsBtn =
        MenuButton(t, "OptionsButton", "НАСТРОЙКИ", {0, 0}, {40, 40}, {300, 70}, kMenuButton, 26);
    // The negative x moves the button inward from the right edge, matching the 40 units kept on
    // the left.
    menu->battleBtn =
        MenuButton(t, "BattleButton", "В БОЙ", {1, 0}, {-40, 40}, {380, 120}, kBattleButton, 46);
    // Last, so that it lies over the buttons while it is shown.
    menu->blockImage = AddImage(Fill("BlockImage", t), "", kCover, true);
    menu->blockImage->gameObject()->SetActive(false);
    return menu;
}

void MainMenuController::Start() {
    if (shopBtn) shopBtn->onClick += Delegate<void()>(this, &MainMenuController::OpenShop);
    if (friendsBtn) friendsBtn->onClick += Delegate<void()>(this, &MainMenuController::OpenFriends);
    if (garageBtn) garageBtn->onClick += Delegate<void()>(this, &MainMenuController::OpenGarage);
    if (optionsBtn) optionsBtn->onClick += Delegate<void()>(this, &MainMenuController::OpenOptions);
    if (battleBtn) battleBtn->onClick += Delegate<void()>(this, &MainMenuController::ToBattle);
    // SoundController may be created after the menu; then its creation event starts the music.
    if (SoundController::registered())
        PlayMusic();
    else
        SoundController::SoundControllerCreated +=
            Delegate<void(SoundController*)>(this, [this](SoundController*) { PlayMusic(); });
    StartCoroutine(Opening());
}

void MainMenuController::OnDestroy() {
    // Removal goes by the owner, so the empty lambda only fills the handler's place. Without it
    // the class-wide event would call into a destroyed menu.
    SoundController::SoundControllerCreated -=
        Delegate<void(SoundController*)>(this, [](SoundController*) {});
    if (MainController* main = MainController::registered())
        main->rotationManagerInstantiate -= Delegate<void()>(this, [] {});
}

void MainMenuController::PlayMusic() {
    // One start is enough: a later SoundController must not start the music from here again.
    SoundController::SoundControllerCreated -=
        Delegate<void(SoundController*)>(this, [](SoundController*) {});
    SoundController::inst()->PlayMenuMusic();
}

Routine MainMenuController::Opening() {
    if (screenAnimation) screenAnimation->SetTrigger(GP::fadeInUi);
    if (blockImage) blockImage->gameObject()->SetActive(true);
    co_await WaitForSeconds(kBlockSeconds);
    SceneController* scenes = SceneController::inst();
    // The check avoids a second entry if the menu has been listed already, for instance during the
    // wait.
    if (std::find(scenes->layouts.begin(), scenes->layouts.end(), gameObject()) == scenes->layouts.end())
        scenes->layouts.push_back(gameObject());
    if (blockImage) blockImage->gameObject()->SetActive(false);
    ready_ = true;
    // Rotation opens only after the cover is gone. AllowRotation runs now or, when the manager is
    // still to come, from its announcement, and drops that subscription itself.
    if (RotationManager::Instance()) {
        AllowRotation();
    } else if (MainController* main = MainController::registered()) {
        main->rotationManagerInstantiate += Delegate<void()>(this, [this] { AllowRotation(); });
    }
}

// Repeats the opening's cover for a menu already on screen, without touching layouts or rotation.
// The ready_ flag goes false for the same span, so clicks made by code are refused too.
void MainMenuController::DelayBlockScreen() { StartCoroutine(BlockScreen()); }

Routine MainMenuController::BlockScreen() {
    ready_ = false;
    if (blockImage) blockImage->gameObject()->SetActive(true);
    co_await WaitForSeconds(kBlockSeconds);
    if (blockImage) blockImage->gameObject()->SetActive(false);
    ready_ = true;
}

void MainMenuController::AllowRotation() {
    if (MainController* main = MainController::registered())
        main->rotationManagerInstantiate -= Delegate<void()>(this, [] {});
    RotationManager::SetCanRotateManual(true);
}

void MainMenuController::OpenShop() { Go(Target::Shop); }
void MainMenuController::OpenFriends() { Go(Target::Friends); }
void MainMenuController::OpenGarage() { Go(Target::Garage); }
void MainMenuController::OpenOptions() { Go(Target::Options); }
void MainMenuController::ToBattle() { Go(Target::Battle); }

// Refusals return before busy_ is set, so the menu still accepts taps after the message. The
// connection is checked ahead of the template: an offline player gets the disconnect window even
// when the shop screen does not exist. Garage, options and battle ask for no connection here.
void MainMenuController::Go(Target target) {
    // The cover swallows real taps; this also stops clicks that code makes during the first 0.5 s.
    if (!ready_ || busy_) return;
    switch (target) {
        case Target::Shop:
            if (!Online()) return OpenDisconnected();
            if (!HasScreen(&ScreenTemplates::shop)) return OpenMessage(kShopNotReady);
            break;
        case Target::Friends:
            if (!Online()) return OpenDisconnected();
            if (!HasScreen(&ScreenTemplates::friends)) return OpenMessage(kFriendsNotReady);
            break;
        case Target::Garage:
            if (!HasScreen(&ScreenTemplates::machinesMenu)) return OpenMessage(kGarageNotReady);
            break;
        case Target::Options:
            SoundController::inst()->PlayClickSound();
            break;
        case Target::Battle:
            break;
    }
    // Set before the coroutine starts, because the fade-out leaves time for a second tap.
    busy_ = true;
    StartCoroutine(Transition(target));
}

Routine MainMenuController::Transition(Target target) {
    if (screenAnimation) screenAnimation->SetTrigger(GP::fadeOutUi);
    // Lets the fade-out play before the screens are exchanged.
    co_await WaitForSeconds(GP::animtioinDelayChangeScreen);
    SceneController* scenes = SceneController::inst();
    switch (target) {
        case Target::Shop:
            RaitingRemove();
            scenes->InitiateShopScreen();
            // The new screen is asked for before the menu is given up, and after RemoveMenu only a
            // static call follows, so no member is read from a menu marked for destruction.
            RemoveMenu();
            RotationManager::SetCanRotateManual(false);
            break;
        case Target::Friends:
            RaitingRemove();
            scenes->InitiateFriendsScreen();
            if (TopPanelController* panel = TopPanelController::Instance()) panel->OpenFriends();
            RemoveMenu();
            RotationManager::SetCanRotateManual(false);
            break;
        case Target::Garage:
            RaitingRemove();
            scenes->InitiateMachinesScreen();
            RemoveMenu();
            RotationManager::SetCanRotateManual(true);
            break;
        case Target::Options:
            scenes->InitiateOptionsScreen();
            RotationManager::SetCanRotateManual(false);
            // Options leaves the menu alive, so busy_ has to be cleared; otherwise each later tap
            // would be ignored. In the other cases it stays set on a menu that is going away.
            busy_ = false;
            break;
        case Target::Battle:
            RaitingRemove();
            RotationManager::SetCanRotateManual(false);
            if (HasScreen(&ScreenTemplates::battleMenu)) {
                scenes->InitiateToBattleScreen();
                RemoveMenu();
                break;
            }
            // No battle setup yet: a single-player 3D battle on the arena the profile has chosen. The
            // scene change destroys this menu, so nothing follows it.
            PlayerInfoManager::inst()->singlePlayer = true;
            PlayerInfoManager::inst()->isAr = false;
            scenes->OpenGameScene();
            break;
    }
}

void MainMenuController::RemoveMenu() {
    // Taken out of layouts first, so that the list keeps no entry for a destroyed menu.
    if (SceneController* scenes = SceneController::registered()) std::erase(scenes->layouts, gameObject());
    if (!gameObject()->destroyed()) Object::Destroy(gameObject());
}
