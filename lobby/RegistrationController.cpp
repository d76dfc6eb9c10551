/*
 * Decides whether the player must enter a name before the main menu, and takes that name. Start
 * hides the entry window and waits for the connection status; OnlineMode or OfflineMode then
 * either goes on to the main menu or shows the entry. A submitted name is checked locally and,
 * with a connection, by the server as well. Two stored values link these steps: GP::nickName holds
 * the text, and GP::localSetNick says that it was accepted. Refusals go through RefuseName, which
 * makes the button usable again.
 */
#include "RegistrationController.h"

#include "MainController.h"
#include "ModalWindowLook.h"
#include "SceneController.h"
#include "backend/ServerWebSocket.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/GP.h"
#include "profile/GlobalStrings.h"
#include "profile/PlayerInfoManager.h"

#include <cstdint>

using namespace UiBuild;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse;

namespace {

constexpr Color kScreen{0.05f, 0.06f, 0.09f, 1};
constexpr Color kField{0.2f, 0.22f, 0.28f, 1};
constexpr Color kHintColor{0.75f, 0.78f, 0.84f, 1};

// One code point of `text` from `at`; false for bytes that are not UTF-8.
bool NextCodePoint(std::string_view text, size_t& at, uint32_t& cp) {
    // The caller must pass an `at` inside the text, because the lead byte is read without a test.
    // `at` moves on only after a whole code point has been read.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int extra = 0;
    if (lead < 0x80) {
        cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        // The mask keeps the payload bits of the lead byte, and each following byte adds six more.
        // For the bytes D0 B0 the lead gives 0x10, and (0x10 << 6) | 0x30 is 0x430, the letter а.
        cp = lead & 0x1F;
        extra = 1;
    } else if ((lead & 0xF0) == 0xE0) {
        cp = lead & 0x0F;
        extra = 2;
    } else if ((lead & 0xF8) == 0xF0) {
        cp = lead & 0x07;
        extra = 3;
    } else {
        // A continuation byte (80 to BF) or a value from F8 up cannot begin a code point.
        return false;
    }
    // The last byte needed must lie inside the text. A lone D0 at the end has extra = 1, and 0 + 1
    // >= 1 refuses it before byte(1) could read past the end.
    if (at + static_cast<size_t>(extra) >= text.size() && extra > 0) return false;
    for (int i = 1; i <= extra; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (next & 0x3F);
    }
    at += 1 + extra;
    return true;
}

// Spaces, punctuation and the letters ё and Ё are refused: U+0451 and U+0401 lie outside the two
// Cyrillic ranges.
bool Allowed(uint32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
           (cp >= 0x0430 && cp <= 0x044F) ||  // а..я
           (cp >= 0x0410 && cp <= 0x042F);    // А..Я
}

// Profile and player_info are both optional and may be absent when no server data has come, so
// each is created before the name is written.
void SetUsername(const std::string& name) {
    std::optional<ClientInfoData>& profile = PlayerInfoManager::inst()->clientInfoData;
    if (!profile) profile.emplace();
    if (!profile->player_info) profile->player_info.emplace();
    profile->player_info->username = name;
}

}  // namespace

// One bad byte or one character outside Allowed refuses the whole name. The empty name has to be
// caught first, since the loop would not run for it and the result would be true.
bool RegistrationController::IsValidName(std::string_view name) {
    if (name.empty() || name == GlobalStrings::invalidName) return false;
    size_t at = 0;
    while (at < name.size()) {
        uint32_t cp = 0;
        if (!NextCodePoint(name, at, cp) || !Allowed(cp)) return false;
    }
    return true;
}

RegistrationController* RegistrationController::Build(GameObject& root) {
    root.SetName("Registration");
    root.SetTag(std::string(TagNameKeeper::registration));
    RectOf(&root)->Stretch();
    auto* screen = root.AddComponent<RegistrationController>();
    Transform* t = &root.transform();
    AddImage(Fill("Background", t), "", kScreen, true);

    GameObject* panel = Node("SelectNameWindow", t, {0.5f, 0.5f}, {0, 0}, {760, 440});
    AddImage(panel, "rounded", ModalWindowLook::kPanel, true);
    screen->selectNameWindow = panel;
    Transform* p = &panel->transform();
    AddText(Node("Title", p, {0.5f, 1}, {0, -60}, {700, 60}), std::string(kTitle),
            ModalWindowLook::Look(36, true));

    GameObject* field = Node("NickName", p, {0.5f, 0.5f}, {0, 40}, {560, 76});
    AddImage(field, "rounded", kField, true);
    auto* input = field->AddComponent<InputField>();
    // IsValidName checks characters but not length, so the limit is set on the field.
    input->characterLimit = kNameLimit;
    input->textComponent = AddText(Fill("Text", &field->transform(), 10), "", ModalWindowLook::Look(34));
    UiBuild::TextLook placeholderLook = ModalWindowLook::Look(34);
    placeholderLook.color = Color{0.55f, 0.58f, 0.64f, 1};
    input->placeholder =
        AddText(Fill("Placeholder", &field->transform(), 10), std::string(kPlaceholder), placeholderLook);
    screen->nickName = input;

    UiBuild::TextLook hintLook = ModalWindowLook::Look(22);
    hintLook.color = kHintColor;
    Text* hint = AddText(Node("DescriptionWindow", p, {0.5f, 0.5f}, {0, -30}, {700, 40}), std::string(kHint),
                         hintLook);
    hint->wrap = true;
    screen->descriptionWindow = hint;

    GameObject* button = Node("SetNameButton", p, {0.5f, 0}, {0, 70}, {300, 80});
    screen->setNameBtn = AddButton(button, "rounded", ModalWindowLook::kAccept);
    AddText(Fill("ButtonText", &button->transform()), std::string(kButtonText),
            ModalWindowLook::Look(32, true));

    screen->connectionStatus =
        AddText(Pinned("ConnectionStatus", t, {0, 0}, {20, 20}, {400, 36}), "", ModalWindowLook::Look(22));
    return screen;
}

void RegistrationController::Start() {
    // The entry stays hidden until the status is known, so a player whose name is already accepted
    // goes on without seeing it.
    if (selectNameWindow) selectNameWindow->SetActive(false);
    if (setNameBtn) setNameBtn->onClick += Delegate<void()>(this, &RegistrationController::RequestSetName);
    if (connectionStatus) {
        // The status line is visible only with GP::testAuth on, yet its text is kept up to date in
        // either case.
        connectionStatus->gameObject()->SetActive(GP::testAuth);
        connectionStatus->text = std::string(kConnecting);
    }
    CheckConnectionStatus();
}

// The waiting callbacks hold a bare `this`, so they must be withdrawn before the screen is gone.
void RegistrationController::OnDestroyInstance() { MainController::StopWaiting(this); }

void RegistrationController::CheckConnectionStatus() {
    MainController::WaitForStatus(
        this, [this] { OnlineMode(); }, [this] { OfflineMode(); });
}

void RegistrationController::OnlineMode() {
    if (connectionStatus) connectionStatus->text = std::string(kOnlineMode);
    KeyValueStore& store = KeyValueStore::Local();
    const std::string typed = nickName ? nickName->text() : std::string();
    const std::optional<ClientInfoData>& profile = PlayerInfoManager::inst()->clientInfoData;
    const std::string serverName =
        profile && profile->player_info ? profile->player_info->username : std::string();
    // The name counts as set only if the stored text equals the server's and the flag is not 0.
    // Stored "Tank1" with flag 1 passes against "Tank1", but against "Tank2" the entry is shown.
    // With no stored name the field's text is compared instead.
    const bool nickSet =
        store.GetString(GP::nickName, typed) == serverName && store.GetInt(GP::localSetNick, 0) != 0;
    const bool accIsNew = profile && profile->newly_created;
    if (nickSet && !accIsNew) return ChangeScene();
    if (!nickSet) return ShowNameEntry();
    Debug::LogError("Method: 'OnlineMode' Params: accIsNew - {} nickSet - {}", accIsNew, nickSet);
}

void RegistrationController::OfflineMode() {
    if (connectionStatus) connectionStatus->text = std::string(kOfflineMode);
    // Without a server there is no name to compare with, so the local flag alone decides.
    if (KeyValueStore::Local().GetInt(GP::localSetNick, 0) != 0) return ChangeScene();
    ShowNameEntry();
}

// The splash screen is removed here because the player now has to reach the field beneath it.
void RegistrationController::ShowNameEntry() {
    if (selectNameWindow) selectNameWindow->SetActive(true);
    if (SceneController* scenes = SceneController::registered()) scenes->DestroySplashScreen();
}

bool RegistrationController::CheckNickCorrectness() const {
    return nickName && IsValidName(nickName->text());
}

void RegistrationController::RequestSetName() {
    // The button is locked before anything else, so a second press cannot send another request
    // while the first is pending.
    if (setNameBtn) setNameBtn->interactable = false;
    const std::string name = nickName ? nickName->text() : std::string();
    KeyValueStore& store = KeyValueStore::Local();
    if (!name.empty()) {
        // The text is stored even if it is refused later; that does not make it accepted, because
        // localSetNick is written only further down.
        store.SetString(GP::nickName, name);
        store.Save();
    }
    if (!CheckNickCorrectness()) return RefuseName();
    MainController* main = MainController::inst();
    if (main->CheckConnectionStatus()) {
        UserSetNameRequest request;
        request.name = name;
        const bool sent = ServerWebSocket::inst()->Send(
            Api::userSetName, request,
            [self = Ref<RegistrationController>(this), name](const RpcResponse<bool>& r) {
                // The screen may be gone when the answer comes, hence the Ref. The name is
                // captured by value because the local variable has ended by then.
                RegistrationController* screen = self.get();
                if (!screen) return;
                if (r.HasError() || !r.result) return screen->RefuseName();
                KeyValueStore& kept = KeyValueStore::Local();
                kept.SetInt(GP::localSetNick, 1);
                kept.Save();
                SetUsername(name);
                screen->ChangeScene();
            });
        // If sending fails no answer is expected, so the refusal must happen here or the button
        // would stay locked.
        if (!sent) RefuseName();
        return;
    }
    // Offline the name is accepted at once. On a later start with a connection OnlineMode compares
    // it with the server's name and asks again if they differ.
    store.SetString(GP::nickName, name);
    store.SetInt(GP::localSetNick, 1);
    store.Save();
    SetUsername(name);
    ChangeScene();
}

void RegistrationController::RefuseName() {
    StartCoroutine(AttentionPulse());
    if (setNameBtn) setNameBtn->interactable = true;
}

Routine RegistrationController::AttentionPulse() {
    ++pulses_;
    if (!descriptionWindow) co_return;
    Transform* hint = descriptionWindow->transform();
    const Vector3 size = hint->localScale();
    for (int frame = 1; frame <= kPulseFrames; ++frame) {
        // The cast makes this a floating-point division. The scale rises evenly to 1 +
        // kPulseGrowth in the last frame, and after the loop the hint returns to its starting size
        // in one step.
        const float grown = 1 + kPulseGrowth * static_cast<float>(frame) / kPulseFrames;
        hint->SetLocalScale(size * grown);
        co_await NextFrame{};
    }
    hint->SetLocalScale(size);
}

// Waiting is ended first, so a late status callback cannot start another scene change or bring the
// name entry back.
void RegistrationController::ChangeScene() {
    MainController::StopWaiting(this);
    SceneController::inst()->ChangeScene(GP::nameMainMenuScene);
}
