/*
 * Stands in for the player, once per frame: it looks for the name entry, then for a ready main
 * menu, then makes at most one queued press. The Refs remember the screen last handled, so a
 * screen that stays up is counted and filled in once.
 */
#include "LobbyDriver.h"

#include "lobby/MainMenuController.h"
#include "lobby/RegistrationController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

void LobbyDriver::Update() {
    WatchRegistration();
    WatchMainMenu();
    PressNext();
}

void LobbyDriver::WatchRegistration() {
    RegistrationController* screen = RegistrationController::Instance();
    if (!screen || !screen->selectNameWindow || !screen->selectNameWindow->activeInHierarchy()) return;
    if (shownEntry_.get() != screen) {
        shownEntry_ = screen;
        ++nameEntries_;
        Debug::Log("lobby: name entry shown");
    }
    // Marked per screen before the click, so a name that is refused is not typed into the same
    // screen again.
    if (!name || typedInto_.get() == screen || !screen->nickName || !screen->setNameBtn) return;
    typedInto_ = screen;
    screen->nickName->SetText(*name);
    screen->setNameBtn->Click();
}

void LobbyDriver::WatchMainMenu() {
    auto* menu = GameObject::FindObjectOfType<MainMenuController>();
    if (!menu || !menu->ready() || readyMenu_.get() == menu) return;
    readyMenu_ = menu;
    ++mainMenus_;
    Debug::Log("lobby: main menu ready");
}

void LobbyDriver::PressNext() {
    // lastPress_ starts far in the past, so the first press does not wait. After a press at 12.0
    // the next comes at 13.0 or later.
    if (presses.empty() || Time::timeAsDouble() - lastPress_ < kPressGap) return;
    GameObject* target = GameObject::Find(presses.front());
    Button* button = target ? target->GetComponent<Button>() : nullptr;
    // The name stays at the front and is tried again next frame; the names behind it wait.
    if (!button || !button->interactable) return;
    // A menu still behind its opening cover does not take presses yet.
    if (auto* menu = target->GetComponentInParent<MainMenuController>(); menu && !menu->ready()) return;
    Debug::Log("lobby: pressing {}", presses.front());
    // The queue and the time are updated before the click, because its handlers may change the
    // scene.
    presses.pop_front();
    lastPress_ = Time::timeAsDouble();
    button->Click();
}
