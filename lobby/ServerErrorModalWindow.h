#pragma once
// The window that tells the player a backend call failed: GlobalStrings::errorMsg and the sentence
// ErrorDescription gives for the error's code, over the dimmed screen, with a confirm and a close button
// that both close it. Shown on its own canvas above everything else.
#include "backend/Rpc.h"

#include "platform/core/Component.h"
#include "platform/core/Delegate.h"

#include <string_view>

class Button;
class Text;
class Transform;

class ServerErrorModalWindow : public Component {
public:
    static constexpr int kSortingOrder = 100;  // above the screens and their panels

    Text* descriptionText = nullptr;
    Button* closeBtn = nullptr;
    Button* confirmBtn = nullptr;
    // Raised when a button closed the window, just before its canvas is destroyed.
    Event<> closed;

    // Builds the window under `parent` (the scene's root when null) and shows `error` in it.
    static ServerErrorModalWindow* Show(
        const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData& error, Transform* parent = nullptr);

    // GlobalStrings::errorMsg, a space, a line feed, a space, then the description of the error's code.
    void SetErrorText(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcErrorData& error);

protected:
    void Start() override;

private:
    void Close(bool confirmed);
    bool closing_ = false;
};
