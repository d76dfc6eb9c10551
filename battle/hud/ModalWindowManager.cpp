/*
 * Shows one dialog at a time and reports its ending to whoever opened it. The short Initial resets
 * the window and records the caller, the longer ones call it and then reveal their extra parts,
 * and the two button handlers look the caller up through currentModalWindow. Hiding keeps the
 * caller recorded, which CloseModal depends on.
 */
#include "ModalWindowManager.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "profile/SoundController.h"

namespace GameHUD {

namespace {
void SetShown(Component* component, bool shown) {
    if (component) component->gameObject()->SetActive(shown);
}
}  // namespace

void ModalWindowManager::Awake() {
    if (modal) modal->SetActive(false);
}

void ModalWindowManager::Initial(IModalWindow* window, const std::string& name, const std::string& button) {
    if (nameText) nameText->text = name;
    if (buttonText) buttonText->text = button;
    // Clears what an earlier opening may have left visible, so the other overloads must show their
    // parts after this call.
    SetShown(infoText, false);
    SetShown(imageLeft, false);
    SetShown(textRight, false);
    currentModalWindow_ = window;
    // The interface is not a scene object itself, so this asks whether the caller also is one. The
    // flag is kept because an empty callerAlive_ alone could mean either a destroyed caller or one
    // that never was a scene object.
    auto* object = dynamic_cast<Object*>(window);
    callerIsObject_ = object != nullptr;
    callerAlive_ = object;
    if (modal) modal->SetActive(true);
    if (canvas) canvas->SetEnabled(true);
}

void ModalWindowManager::Initial(IModalWindow* window, const std::string& name, const std::string& button,
                                 const std::string& text) {
    Initial(window, name, button);
    ShowInfoText(text);
}

void ModalWindowManager::Initial(IModalWindow* window, const std::string& name, const std::string& button,
                                 const std::string& text, const std::string& sprite) {
    Initial(window, name, button);
    ShowInfoImageAndText(text, sprite);
}

void ModalWindowManager::ShowInfoText(const std::string& text) {
    if (!infoText) return;
    infoText->text = text;
    SetShown(infoText, true);
}

void ModalWindowManager::ShowInfoImageAndText(const std::string& text, const std::string& sprite) {
    if (imageLeft) {
        imageLeft->sprite = sprite;
        SetShown(imageLeft, true);
    }
    if (textRight) {
        textRight->text = text;
        SetShown(textRight, true);
    }
}

IModalWindow* ModalWindowManager::currentModalWindow() const {
    if (callerIsObject_ && !callerAlive_) return nullptr;
    return currentModalWindow_;
}

void ModalWindowManager::OkButton() {
    // The caller hears of it while the window is still shown.
    if (IModalWindow* caller = currentModalWindow()) caller->OkButton();
    SoundController::inst()->PlayAcceptSound();
    Hide();
}

void ModalWindowManager::CloseModal() {
    SoundController::inst()->PlayDeclineSound();
    // Hiding before the call lets the caller open the window again from its CloseModal and have it
    // stay open.
    Hide();
    if (IModalWindow* caller = currentModalWindow()) caller->CloseModal();
}

bool ModalWindowManager::IsShows() const { return modal && modal->activeSelf(); }

void ModalWindowManager::Hide() {
    if (modal) modal->SetActive(false);
}

}  // namespace GameHUD
