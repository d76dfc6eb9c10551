/*
 * Builds the message window from the shared small-window layout, lets its text be replaced, and
 * sends both buttons through one closing path, where the answer changes nothing but the sound.
 */
#include "MessageModalWindow.h"

#include "ModalWindowController.h"
#include "ModalWindowLook.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/SoundController.h"

using namespace UiBuild;

MessageModalWindow* MessageModalWindow::Build(GameObject& root) {
    root.SetName("MessageModalWindow");
    auto* window = root.AddComponent<MessageModalWindow>();
    const ModalWindowLook::SmallWindow parts = ModalWindowLook::BuildSmallWindow(
        root, "DescriptionText", "", "ConfirmButton", "OK", 260, ModalWindowLook::kAccept);
    window->descriptionText = parts.text;
    window->confirmBtn = parts.mainBtn;
    window->closeBtn = parts.closeBtn;
    return window;
}

void MessageModalWindow::SetMessage(const std::string& message) {
    if (descriptionText) descriptionText->text = message;
}

void MessageModalWindow::Start() {
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, [this] { Close(false); });
    if (confirmBtn) confirmBtn->onClick += Delegate<void()>(this, [this] { Close(true); });
}

// closing_ is set by the first press and is not reset here, so a second press on either button
// before the layer is gone plays no second sound and asks for no second close.
void MessageModalWindow::Close(bool confirmed) {
    if (closing_) return;
    closing_ = true;
    if (confirmed)
        SoundController::inst()->PlayAcceptSound();
    else
        SoundController::inst()->PlayDeclineSound();
    ModalWindowController::CloseLayer();
}
