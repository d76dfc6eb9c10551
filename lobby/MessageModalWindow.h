#pragma once
// The plainest window of the modal layer: a text and two buttons. Either button plays its sound
// (close: decline, confirm: accept) and closes the whole modal layer.
#include "platform/core/Component.h"

#include <string>

class Button;
class GameObject;
class Text;

class MessageModalWindow : public Component {
public:
    Button* closeBtn = nullptr;
    Text* descriptionText = nullptr;
    Button* confirmBtn = nullptr;

    // Builds the window's tree under `root` (the template of the message window).
    static MessageModalWindow* Build(GameObject& root);

    void SetMessage(const std::string& message);

protected:
    void Start() override;

private:
    void Close(bool confirmed);
    bool closing_ = false;
};
