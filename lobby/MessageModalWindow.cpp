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
    Place(&root, {0.5f, 0.5f}, {0, 0}, {680, 360});
    AddImage(&root, "rounded", ModalWindowLook::kPanel, true);
    Transform* p = &root.transform();
    Text* description =
        AddText(Node("DescriptionText", p, {0.5f, 0.5f}, {0, 40}, {600, 190}), "", ModalWindowLook::Look(28));
    description->wrap = true;
    window->descriptionText = description;
    GameObject* confirm = Node("ConfirmButton", p, {0.5f, 0}, {0, 62}, {260, 70});
    window->confirmBtn = AddButton(confirm, "rounded", ModalWindowLook::kAccept);
    AddText(Fill("ButtonText", &confirm->transform()), "OK", ModalWindowLook::Look(28, true));
    GameObject* close = Node("CloseButton", p, {1, 1}, {-38, -38}, {56, 56});
    window->closeBtn = AddButton(close, "rounded", ModalWindowLook::kButtonBase);
    AddText(Fill("Cross", &close->transform()), "✕", ModalWindowLook::Look(30, true));
    return window;
}

void MessageModalWindow::SetMessage(const std::string& message) {
    if (descriptionText) descriptionText->text = message;
}

void MessageModalWindow::Start() {
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, [this] { Close(false); });
    if (confirmBtn) confirmBtn->onClick += Delegate<void()>(this, [this] { Close(true); });
}

void MessageModalWindow::Close(bool confirmed) {
    if (closing_) return;
    closing_ = true;
    if (confirmed)
        SoundController::inst()->PlayAcceptSound();
    else
        SoundController::inst()->PlayDeclineSound();
    ModalWindowController::CloseLayer();
}
