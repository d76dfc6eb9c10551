/*
 * Builds the connection-lost prompt and wires its buttons. Build must fill the button pointers
 * before Start attaches the clicks. Both buttons close the window through the same method, and the
 * main one then starts a new connection.
 */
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
    const ModalWindowLook::SmallWindow parts =
        ModalWindowLook::BuildSmallWindow(root, "MainText", std::string(kText), "MainButton",
                                          std::string(kReconnect), 380, ModalWindowLook::kAccept);
    // The pointers come from the shared builder and are the only link between the widgets and this
    // component.
    window->mainText = parts.text;
    window->mainBtn = parts.mainBtn;
    window->closeBtn = parts.closeBtn;
    return window;
}

void DisconnectedModalWindow::Start() {
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, &DisconnectedModalWindow::CloseModalWindow);
    if (mainBtn) mainBtn->onClick += Delegate<void()>(this, &DisconnectedModalWindow::Reconnect);
}

// Reconnect comes through here too, so the decline sound plays for either button.
void DisconnectedModalWindow::CloseModalWindow() {
    SoundController::inst()->PlayDeclineSound();
    ModalWindowController::CloseLayer();
}

void DisconnectedModalWindow::Reconnect() {
    // Closed before connecting: in the other order, closing could take away a window that the new
    // attempt had just put on the layer.
    CloseModalWindow();
    ServerWebSocket::inst()->StartFromController();
}
