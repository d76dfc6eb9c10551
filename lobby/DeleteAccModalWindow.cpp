/*
 * Builds the account deletion prompt and reacts to its two buttons. Build creates the widgets and
 * stores their pointers, which Start needs in order to attach the clicks. Confirming sends no
 * request from here but passes it to the options screen.
 */
#include "DeleteAccModalWindow.h"

#include "ModalWindowController.h"
#include "ModalWindowLook.h"
#include "OptionsController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/SoundController.h"

#include <string>

using namespace UiBuild;

namespace {

// Dark red main button, to set this irreversible action apart from an ordinary confirmation.
constexpr Color kDanger{0.62f, 0.18f, 0.16f, 1};

}  // namespace

DeleteAccModalWindow* DeleteAccModalWindow::Build(GameObject& root) {
    root.SetName("DeleteAccModalWindow");
    auto* window = root.AddComponent<DeleteAccModalWindow>();
    // The shared small-window builder makes the tree; this class only keeps the parts it uses
    // later.
    const ModalWindowLook::SmallWindow parts = ModalWindowLook::BuildSmallWindow(
        root, "DescriptionText", std::string(kText), "ConfirmButton", std::string(kConfirm), 300, kDanger);
    window->descriptionText = parts.text;
    window->confirmBtn = parts.mainBtn;
    window->closeBtn = parts.closeBtn;
    return window;
}

void DeleteAccModalWindow::Start() {
    // A button that was not built is skipped, so the window still starts without it.
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, &DeleteAccModalWindow::Close);
    if (confirmBtn) confirmBtn->onClick += Delegate<void()>(this, &DeleteAccModalWindow::Confirm);
}

void DeleteAccModalWindow::Close() {
    SoundController::inst()->PlayDeclineSound();
    ModalWindowController::CloseLayer();
}

void DeleteAccModalWindow::Confirm() {
    // Both buttons are disabled before the request, so a second press can neither send it twice
    // nor close the window while it is under way.
    if (closeBtn) closeBtn->interactable = false;
    if (confirmBtn) confirmBtn->interactable = false;
    OptionsController* options = OptionsController::Instance();
    // The options screen owns the request; when it is absent nothing is sent and only the log
    // tells.
    if (!options) {
        Debug::LogError("Method: 'DeleteAccModalWindow', Message: 'no options screen to delete the account'");
        return;
    }
    options->RequestDeleteAcc();
}
