/*
 * Leaves the battle, either from a button's click or from the back key, which clicks a button in
 * its place so both take the same path.
 */
#include "ButtonUsageManager.h"

#include "battle/match/EventManager.h"
#include "battle/score/RequestGameFinish.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/VirtualInput.h"
#include "profile/SoundController.h"

namespace GamePlay {

void ButtonUsageManager::Update() {
    if (!VirtualInput::GetButtonDown(kBackKey)) return;
    for (const Ref<Button>& ref : backButtons)
        if (Button* button = ref.get(); button && button->IsInteractable() && button->isActiveAndEnabled()) {
            button->Click();
            // One press clicks one button, so the order of backButtons is their priority.
            return;
        }
}

void ButtonUsageManager::BackToMenu() {
    SoundController::inst()->PlayClickSound();
    // The relay session of an online battle ends with the battle screen, when the session goes.
    if (!ClientThing::Online && !RequestGameFinish(true)) Debug::Log("No connection");
    // Sent before the menu opens, so listeners such as the HUD can clean up first.
    EventManager::TriggerEvent(EventManagerDataBase::LeaveGameScene);
    if (OpenMainMenu)
        OpenMainMenu();
    else
        Debug::LogWarning("BackToMenu: the program set no way to the main menu; the battle stays open");
}

}  // namespace GamePlay
