#pragma once
// The battle's modal window (namespace GameHUD): a title, an optional info text or a picture with a text
// beside it, an OK button and a close button. Whoever opens it (the instant resurrection, the match
// session) implements IModalWindow and hears which button ended it. The first instance stays, a later
// one destroys its own object; the window starts hidden.
#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"

#include <string>

class Canvas;
class GameObject;
class Image;
class Text;

namespace GameHUD {

// The opener of the modal window; operations in slot order.
struct IModalWindow {
    virtual ~IModalWindow() = default;
    virtual void OkButton() = 0;
    virtual void CloseModal() = 0;
};

class ModalWindowManager : public SceneSingleton<ModalWindowManager> {
public:
    GameObject* modal = nullptr;  // the window
    Text* nameText = nullptr;
    Text* buttonText = nullptr;
    Text* infoText = nullptr;
    Image* imageLeft = nullptr;
    Text* textRight = nullptr;
    Canvas* canvas = nullptr;

    // Writes the title and the OK button's text, hides the info text, the picture and the right text,
    // remembers the caller and shows the window on its (enabled) canvas.
    void Initial(IModalWindow* window, const std::string& name, const std::string& button);
    // As Initial, then shows `text`.
    void Initial(IModalWindow* window, const std::string& name, const std::string& button,
                 const std::string& text);
    // As Initial, then shows the picture `sprite` with `text` beside it.
    void Initial(IModalWindow* window, const std::string& name, const std::string& button,
                 const std::string& text, const std::string& sprite);
    void ShowInfoText(const std::string& text);
    void ShowInfoImageAndText(const std::string& text, const std::string& sprite);

    // The OK button: the caller's OkButton, the accept sound (the program's SoundController), and the
    // window closes.
    void OkButton();
    // The close button: the decline sound, the window hides, the caller's CloseModal.
    void CloseModal();
    bool IsShows() const;

    // The caller, or null once it is destroyed.
    IModalWindow* currentModalWindow() const;

protected:
    void Awake() override;

private:
    void Hide();
    IModalWindow* currentModalWindow_ = nullptr;
    Ref<Object> callerAlive_;      // the caller as a scene object, when it is one
    bool callerIsObject_ = false;  // a caller that is no scene object is taken to live as long as needed
};

}  // namespace GameHUD
