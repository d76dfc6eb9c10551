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

constexpr Color kDanger{0.62f, 0.18f, 0.16f, 1};

}  // namespace

DeleteAccModalWindow* DeleteAccModalWindow::Build(GameObject& root) {
    root.SetName("DeleteAccModalWindow");
    auto* window = root.AddComponent<DeleteAccModalWindow>();
    Place(&root, {0.5f, 0.5f}, {0, 0}, {680, 360});
    AddImage(&root, "rounded", ModalWindowLook::kPanel, true);
    Transform* p = &root.transform();
    Text* text = AddText(Node("DescriptionText", p, {0.5f, 0.5f}, {0, 40}, {600, 190}), std::string(kText),
                         ModalWindowLook::Look(28));
    text->wrap = true;
    window->descriptionText = text;
    GameObject* confirm = Node("ConfirmButton", p, {0.5f, 0}, {0, 62}, {300, 70});
    window->confirmBtn = AddButton(confirm, "rounded", kDanger);
    AddText(Fill("ButtonText", &confirm->transform()), std::string(kConfirm),
            ModalWindowLook::Look(28, true));
    GameObject* close = Node("CloseButton", p, {1, 1}, {-38, -38}, {56, 56});
    window->closeBtn = AddButton(close, "rounded", ModalWindowLook::kButtonBase);
    AddText(Fill("Cross", &close->transform()), "✕", ModalWindowLook::Look(30, true));
    return window;
}

void DeleteAccModalWindow::Start() {
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, &DeleteAccModalWindow::Close);
    if (confirmBtn) confirmBtn->onClick += Delegate<void()>(this, &DeleteAccModalWindow::Confirm);
}

void DeleteAccModalWindow::Close() {
    SoundController::inst()->PlayDeclineSound();
    ModalWindowController::CloseLayer();
}

void DeleteAccModalWindow::Confirm() {
    if (closeBtn) closeBtn->interactable = false;
    if (confirmBtn) confirmBtn->interactable = false;
    OptionsController* options = OptionsController::Instance();
    if (!options) {
        Debug::LogError("Method: 'DeleteAccModalWindow', Message: 'no options screen to delete the account'");
        return;
    }
    options->RequestDeleteAcc();
}
