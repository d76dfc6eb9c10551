#pragma once
// A one-line text entry. A click focuses it; while focused, the EventSystem hands it typed text,
// backspace and enter (which ends the edit, as does focusing anything else). It writes what it shows into
// textComponent (stars for a password) and shows the placeholder only while empty and unfocused.
#include "Selectable.h"
#include "Text.h"
#include "platform/core/Delegate.h"

#include <string>
#include <string_view>

class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class ContentType { Standard, IntegerNumber, Password };

    Text* textComponent = nullptr;
    Graphic* placeholder = nullptr;
    int characterLimit = 0;  // in characters (code points); 0 = no limit
    ContentType contentType = ContentType::Standard;
    Event<const std::string&> onValueChanged;  // each change of the text
    Event<const std::string&> onEndEdit;       // the edit ended (enter or focus lost)

    const std::string& text() const { return text_; }
    // Cut to characterLimit; onValueChanged runs when the text changes.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnPointerClick(PointerEventData& data) override;

    // From the EventSystem while focused.
    void AppendText(std::string_view utf8);
    void Backspace();
    void Submit();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class EventSystem;
    void Set(std::string text, bool notify);
    void UpdateVisuals();
    void SetFocused(bool focused);

    std::string text_;
    bool focused_ = false;
};
