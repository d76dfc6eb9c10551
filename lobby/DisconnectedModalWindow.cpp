#include "DisconnectedModalWindow.h"

#include "ModalWindowController.h"
#include "ModalWindowLook.h"
#include "backend/ServerWebSocket.h"
#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/SoundController.h"

#include <string>

using namespace UiBuild;

DisconnectedModalWindow* DisconnectedModalWindow::Build(GameObject& root) {
    root.SetName("DisconnectedModalWindow");
    auto* window = root.AddComponent<DisconnectedModalWindow>();
    Place(&root, {0.5f, 0.5f}, {0, 0}, {680, 360});
    AddImage(&root, "rounded", ModalWindowLook::kPanel, true);
    Transform* p = &root.transform();
    Text* text = AddText(Node("MainText", p, {0.5f, 0.5f}, {0, 40}, {600, 190}), std::string(kText),
                         ModalWindowLook::Look(28));
    text->wrap = true;
    window->mainText = text;
    GameObject* main = Node("MainButton", p, {0.5f, 0}, {0, 62}, {380, 70});
    window->mainBtn = AddButton(main, "rounded", ModalWindowLook::kAccept);
    AddText(Fill("ButtonText", &main->transform()), std::string(kReconnect), ModalWindowLook::Look(28, true));
    GameObject* close = Node("CloseButton", p, {1, 1}, {-38, -38}, {56, 56});
    window->closeBtn = AddButton(close, "rounded", ModalWindowLook::kButtonBase);
    AddText(Fill("Cross", &close->transform()), "✕", ModalWindowLook::Look(30, true));
    return window;
}

void DisconnectedModalWindow::Start() {
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, &DisconnectedModalWindow::CloseModalWindow);
    if (mainBtn) mainBtn->onClick += Delegate<void()>(this, &DisconnectedModalWindow::Reconnect);
}

void DisconnectedModalWindow::CloseModalWindow() {
    SoundController::inst()->PlayDeclineSound();
    ModalWindowController::CloseLayer();
}

void DisconnectedModalWindow::Reconnect() {
    CloseModalWindow();
    ServerWebSocket::inst()->StartFromController();
}
