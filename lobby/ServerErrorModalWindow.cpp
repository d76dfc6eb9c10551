/*
 * Builds and runs the window that tells the player about a server error. `Show` assembles it in
 * code on its own canvas and fills in the text; `Start` then connects the two buttons, and both
 * lead to `Close`, which reports the closing and destroys the whole window.
 */
#include "ServerErrorModalWindow.h"

#include "ModalWindowLook.h"

#include "backend/ErrorDescription.h"
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"
#include "profile/GlobalStrings.h"
#include "profile/SoundController.h"

#include <string>

using namespace UiBuild;
using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData;

using namespace ModalWindowLook;

// The component sits on the canvas object, the root of the tree, so destroying its object in
// `Close` takes the backdrop and the panel too.
ServerErrorModalWindow* ServerErrorModalWindow::Show(const RpcErrorData& error, Transform* parent) {
    Canvas* canvas = MakeCanvas("ServerErrorModalWindow", parent, kSortingOrder);
    GameObject* root = canvas->gameObject();
    auto* window = root->AddComponent<ServerErrorModalWindow>();
    // The dimmed screen takes the pointers, so nothing behind the window can be pressed.
    GameObject* backdrop = Fill("Backdrop", canvas->transform());
    AddImage(backdrop, "", kBackdrop, true);
    GameObject* panel = Node("Window", &backdrop->transform(), {0.5f, 0.5f}, {0, 0}, {640, 380});
    AddImage(panel, "rounded", kPanel, true);
    Transform* p = &panel->transform();
    Text* description = AddText(Node("DescriptionText", p, {0.5f, 0.5f}, {0, 40}, {580, 200}), "", Look(26));
    description->wrap = true;
    window->descriptionText = description;
    GameObject* confirm = Node("ConfirmButton", p, {0.5f, 0}, {0, 62}, {260, 70});
    window->confirmBtn = AddButton(confirm, "rounded", kAccept);
    AddText(Fill("ButtonText", &confirm->transform()), "OK", Look(28, true));
    window->closeBtn = CloseCross(p);
    // Must follow the assignment of `descriptionText`, without which `SetErrorText` returns and
    // the window stays blank.
    window->SetErrorText(error);
    return window;
}

// The text is chosen from the error's code alone; nothing else in `error` is shown.
void ServerErrorModalWindow::SetErrorText(const RpcErrorData& error) {
    if (!descriptionText) return;
    descriptionText->text = std::string(GlobalStrings::errorMsg) + " \n " +
                            std::string(ErrorDescription::ReturnErrorDescription(error.code));
}

void ServerErrorModalWindow::Start() {
    if (closeBtn) closeBtn->onClick += Delegate<void()>(this, [this] { Close(false); });
    if (confirmBtn) confirmBtn->onClick += Delegate<void()>(this, [this] { Close(true); });
}

// The flag lets only the first press count, so a second one neither repeats the sound nor invokes
// `closed` again. The two buttons differ only in their sound: listeners are not told which was
// pressed, and they run before the window is destroyed.
void ServerErrorModalWindow::Close(bool confirmed) {
    if (closing_) return;
    closing_ = true;
    if (confirmed)
        SoundController::inst()->PlayAcceptSound();
    else
        SoundController::inst()->PlayDeclineSound();
    closed.Invoke();
    Object::Destroy(gameObject());
}
