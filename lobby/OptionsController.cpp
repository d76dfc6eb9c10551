/*
 * Builds the options screen and connects its controls to storage, sound, dialogs and the server.
 * Build only creates the tree; Start loads the stored volume and attaches the handlers. Resetting
 * the tutorials and deleting the account open a window on the modal layer first, and
 * RequestDeleteAcc then sends the deletion, whose answer arrives in CallbackDeleteAcc. Closing
 * runs as a coroutine that fades the screen out, gives control back to the main menu and destroys
 * the screen as its last step.
 */
#include "OptionsController.h"

#include "MainMenuController.h"

#include "MainController.h"
#include "ModalWindowController.h"
#include "ModalWindowLook.h"
#include "OptionsFpsOverlay.h"
#include "RotationManager.h"
#include "SceneController.h"
#include "SpawnerController.h"
#include "backend/ServerWebSocket.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Animator.h"
#include "platform/services/UrlOpener.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "profile/GP.h"
#include "profile/SoundController.h"

#include <algorithm>
#include <string>

using namespace UiBuild;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse;

namespace {

constexpr Color kTrack{0.2f, 0.22f, 0.28f, 1};
constexpr Color kFill{0.95f, 0.62f, 0.16f, 1};
constexpr Color kRow{0.18f, 0.2f, 0.26f, 1};

// The position is measured from the middle of the panel's top edge, so y is negative. Rows are 64
// high and Build sets them 74 apart (-214, -288, -362, -436), which leaves gaps of 10; a new row
// has to keep that step.
Button* RowButton(Transform* parent, const char* name, const char* label, Vector2 position, Color color) {
    GameObject* node = Node(name, parent, {0.5f, 1}, position, {520, 64});
    Button* button = AddButton(node, "rounded", color);
    AddText(Fill("ButtonText", &node->transform()), label, ModalWindowLook::Look(26, true));
    return button;
}

}  // namespace

OptionsController* OptionsController::Build(GameObject& root) {
    root.SetName("Options");
    RectOf(&root)->Stretch();
    auto* options = root.AddComponent<OptionsController>();
    options->changeScreenAnimationController = root.AddComponent<Animator>();
    Transform* t = &root.transform();
    // The dimmed screen takes the pointers: the main menu behind the options stays untouched.
    AddImage(Fill("Backdrop", t), "", ModalWindowLook::kBackdrop, true);
    GameObject* panel = Node("Window", t, {0.5f, 0.5f}, {0, 0}, {640, 640});
    AddImage(panel, "rounded", ModalWindowLook::kPanel, true);
    Transform* p = &panel->transform();
    AddText(Node("Title", p, {0.5f, 1}, {0, -46}, {560, 50}), "НАСТРОЙКИ", ModalWindowLook::Look(34, true));

    AddText(Node("VolumeLabel", p, {0.5f, 1}, {0, -104}, {520, 36}), "ГРОМКОСТЬ", ModalWindowLook::Look(24));
    GameObject* slider = Node("VolumeSlider", p, {0.5f, 1}, {0, -146}, {520, 30});
    AddImage(slider, "rounded", kTrack, true);
    GameObject* fill = Fill("Fill", &slider->transform());
    AddImage(fill, "rounded", kFill);
    options->volumeSlider = slider->AddComponent<Slider>();
    options->volumeSlider->fillRect = RectOf(fill);

    options->gameCenterBtn = RowButton(p, "GameCenterButton", "ИГРОВОЙ ЦЕНТР", {0, -214}, kRow);
    options->rateGameBtn = RowButton(p, "RateGameButton", "ОЦЕНИТЬ ИГРУ", {0, -288}, kRow);
    options->resetTutorBtn = RowButton(p, "ResetTutorButton", "СБРОСИТЬ ОБУЧЕНИЕ", {0, -362}, kRow);
    options->deleteAccBtn =
        RowButton(p, "DeleteAccButton", "УДАЛИТЬ АККАУНТ", {0, -436}, Color{0.55f, 0.17f, 0.15f, 1});

    GameObject* developer = Node("DeveloperButton", p, {0, 0}, {110, 44}, {180, 48});
    options->developerBtn = AddButton(developer, "rounded", ModalWindowLook::kButtonBase);
    UiBuild::TextLook small = ModalWindowLook::Look(20);
    options->appVersion = AddText(Fill("AppVersion", &developer->transform()), "", small);

    options->closeBtn = ModalWindowLook::CloseCross(p);
    return options;
}

void OptionsController::Start() {
    if (changeScreenAnimationController) changeScreenAnimationController->SetTrigger(GP::fadeInUi);
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, &OptionsController::CloseOptionsModalWindow);
    if (volumeSlider) {
        // The stored volume is loaded without a notification, so opening the screen does not write
        // the same value back through ChengeVolume. With nothing stored the slider starts at 1,
        // the top of the range that ChengeVolume accepts.
        volumeSlider->SetValueWithoutNotify(KeyValueStore::Local().GetFloat(GP::volume, 1));
        volumeSlider->onValueChanged += Delegate<void(float)>(this, [this](float) { ChengeVolume(); });
    }
    if (gameCenterBtn)
        gameCenterBtn->onClick += Delegate<void()>(this, [] { SoundController::inst()->PlayClickSound(); });
    if (rateGameBtn) rateGameBtn->onClick += Delegate<void()>(this, &OptionsController::RateGame);
    if (resetTutorBtn) resetTutorBtn->onClick += Delegate<void()>(this, &OptionsController::ResetTutor);
    if (deleteAccBtn)
        deleteAccBtn->onClick += Delegate<void()>(this, &OptionsController::OpenDeleteAccModalWindow);
    if (appVersion) appVersion->text = std::string(kVersionPrefix) + GP::version();
    if (developerBtn) {
        developerBtn->interactable = GP::testAuth;
        developerBtn->onClick += Delegate<void()>(this, &OptionsController::OpenDeveloperOptions);
    }
}

// Runs on each change of the slider: the value is limited to 0..1 (1.2 would become 1), applied to
// the sound at once and saved, so that the next Start finds it.
void OptionsController::ChengeVolume() {
    if (!volumeSlider) return;
    const float volume = std::clamp(volumeSlider->value(), 0.0f, 1.0f);
    SoundController::inst()->ChangeVolume(volume);
    KeyValueStore& store = KeyValueStore::Local();
    store.SetFloat(GP::volume, volume);
    store.Save();
}

void OptionsController::RateGame() { UrlOpener::OpenURL(GP::googleMarketUrl()); }

// Only opens the confirmation window. Layer() can return null, and then the press has no effect.
void OptionsController::ResetTutor() {
    if (ModalWindowController* layer = ModalWindowController::Layer()) layer->OpenResetTutorModalWindow();
}

// Deletes nothing itself. With a registered MainController that reports a connection the
// confirmation window opens; without a controller or a connection the player gets the disconnected
// window, since the request needs the server.
void OptionsController::OpenDeleteAccModalWindow() {
    ModalWindowController* layer = ModalWindowController::Layer();
    if (!layer) return;
    MainController* main = MainController::registered();
    if (main && main->CheckConnectionStatus())
        layer->OpenDeleteAccModalWindow();
    else
        layer->OpenDisconnectedModalWindow();
}

void OptionsController::RequestDeleteAcc() {
    SoundController::inst()->PlayAcceptSound();
    UserTerminateRequest request;
    request.pass = GP::pass();
    const bool sent = ServerWebSocket::inst()->Send(
        Api::userTerminate, request,
        [self = Ref<OptionsController>(this)](const RpcResponse<bool>& response) {
            // The answer may arrive after this screen has been destroyed, so the callback holds a
            // Ref and tests it instead of capturing a bare pointer that could dangle.
            if (OptionsController* options = self.get()) options->CallbackDeleteAcc(response);
        });
    // A request that could not be sent only leaves this warning; the local data stay as they were,
    // because they are changed in the callback alone.
    if (!sent) Debug::LogWarning("Method: 'RequestDeleteAcc', Message: 'no connection'");
}

void OptionsController::CallbackDeleteAcc(const RpcResponse<bool>& response) {
    if (response.HasError()) {
        Debug::LogError("Method: 'CallbackDeleteAcc', Error: '{}' '{}'", response.error->code,
                        response.error->details);
        // The error is passed by address out of the response, so the pointer holds only as long as
        // the response does. The return below keeps the local name flag for an account that was
        // not deleted.
        if (ModalWindowController* layer = ModalWindowController::Layer())
            layer->OpenServerErrorModalWindow(&*response.error);
        return;
    }
    KeyValueStore& store = KeyValueStore::Local();
    // RegistrationController takes 0 as "no name set" and asks for a name. The flag must be
    // written before the registration scene opens, or that screen could skip the name entry.
    store.SetInt(GP::localSetNick, 0);
    store.Save();
    ServerWebSocket::inst()->StartFromController();
    SceneController::inst()->OpenRegistrationScene();
}

// closing_ lets only the first press through; a second one during the fade would start another
// Closing on the same screen.
void OptionsController::CloseOptionsModalWindow() {
    if (closing_) return;
    closing_ = true;
    SoundController::inst()->PlayClickSound();
    StartCoroutine(Closing());
}

Routine OptionsController::Closing() {
    if (changeScreenAnimationController) changeScreenAnimationController->SetTrigger(GP::fadeOutUi);
    // The screen has to live until the fade-out has played, so the menu is brought back and the
    // object destroyed only after this delay.
    co_await WaitForSeconds(GP::animtioinDelayChangeScreen);
    RotationManager::SetCanRotateManual(true);
    if (GameObject* menu = GameObject::FindWithTag(TagNameKeeper::mainMenu)) {
        menu->SetActive(true);
        // The menu's cover goes up again, so a quick tap meant for the closing options does not
        // press a menu button.
        if (auto* controller = menu->GetComponent<MainMenuController>()) controller->DelayBlockScreen();
    }
    // The screen leaves the list of layouts before it is destroyed, so no pointer to a dead object
    // stays there. Destroy comes last because this coroutine runs on the same object.
    if (SceneController* scenes = SceneController::registered()) std::erase(scenes->layouts, gameObject());
    Object::Destroy(gameObject());
}

// Presses 1 to 4 are only counted. Press 5 gives (5 - 5) % 2 = 0 and switches on, press 6 gives 1
// and switches off. The count does not look at GP::testAuth: in a newly opened screen with the
// mode already on, press 5 switches it on again and press 6 turns it off.
void OptionsController::OpenDeveloperOptions() {
    ++openCount;
    if (openCount < kDeveloperPresses) return;
    if ((openCount - kDeveloperPresses) % 2 == 0)
        ActivateDeveloperOptions();
    else
        DiactivateDeveloperOptions();
}

void OptionsController::ActivateDeveloperOptions() {
    // The overlay outlives this screen, so one may already be there; the test prevents a second.
    // Without a spawner or a template the mode still goes on, just with no overlay.
    if (!OptionsFpsOverlay::registered()) {
        SpawnerController* spawner = SpawnerController::registered();
        if (spawner && spawner->screens.fpsOverlay) Object::Instantiate(spawner->screens.fpsOverlay);
    }
    GP::testAuth = true;
}

void OptionsController::DiactivateDeveloperOptions() {
    if (OptionsFpsOverlay* overlay = OptionsFpsOverlay::registered()) Object::Destroy(overlay->gameObject());
    GP::testAuth = false;
}
