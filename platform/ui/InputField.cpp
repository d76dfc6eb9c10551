/*
 * Edits one line of UTF-8 text under a content type and a length limit counted in code points.
 * Typing, backspace and SetText all end in Set, which filters, cuts, stores, redraws and then
 * notifies. Focus is not taken directly: activating or deactivating asks the EventSystem to change
 * its selection, and that calls back SetFocused, which fires onEndEdit when the focus goes.
 */
#include "InputField.h"

#include "EventSystem.h"
#include "platform/core/GameObject.h"

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx, so counting the other bytes
// counts code points.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s) n += IsContinuation(c) ? 0 : 1;
    return n;
}

// The prefix of `s` holding at most `limit` code points.
std::string_view CutToCodePoints(std::string_view s, size_t limit) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (IsContinuation(static_cast<unsigned char>(s[i]))) continue;
        // Cuts where the code point past the limit starts, so a multi-byte character is not split.
        if (n == limit) return s.substr(0, i);
        ++n;
    }
    return s;
}

// Keeps what the content type allows: no control characters; digits (and a leading minus) for numbers.
std::string Filter(std::string_view s, InputField::ContentType type, bool atStart) {
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) continue;
        if (type == InputField::ContentType::IntegerNumber) {
            bool digit = c >= '0' && c <= '9';
            // A minus must be the first character kept: "-5-3" becomes "-53".
            bool minus = c == '-' && atStart && out.empty();
            if (!digit && !minus) continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

}  // namespace

void InputField::SetText(std::string text) { Set(std::move(text), true); }

void InputField::SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }

void InputField::Set(std::string text, bool notify) {
    // Filtering comes before the cut so that dropped characters do not use up the limit.
    text = Filter(text, contentType, true);
    if (characterLimit > 0) text = std::string(CutToCodePoints(text, static_cast<size_t>(characterLimit)));
    bool changed = text != text_;
    text_ = std::move(text);
    UpdateVisuals();
    // Comes last, so listeners find the new text stored and shown, and may set it again.
    if (changed && notify) onValueChanged.Invoke(text_);
}

void InputField::ActivateInputField() {
    if (IsInteractable()) EventSystem::SetSelectedGameObject(gameObject());
}

void InputField::DeactivateInputField() {
    // Without focus this does nothing, so that disabling an idle field does not clear another
    // object's selection.
    if (focused_) EventSystem::SetSelectedGameObject(nullptr);
}

void InputField::OnPointerClick(PointerEventData& data) {
    (void)data;
    ActivateInputField();
}

void InputField::AppendText(std::string_view utf8) {
    if (!focused_ || !IsInteractable()) return;
    std::string add = Filter(utf8, contentType, text_.empty());
    if (characterLimit > 0) {
        size_t have = CodePoints(text_), limit = static_cast<size_t>(characterLimit);
        // With a limit of 5 and 3 code points present, 2 more fit. The comparison guards the
        // unsigned subtraction, which would wrap when the text is already over the limit.
        add = std::string(CutToCodePoints(add, have >= limit ? 0 : limit - have));
    }
    if (!add.empty()) Set(text_ + add, true);
}

void InputField::Backspace() {
    if (!focused_ || !IsInteractable() || text_.empty()) return;
    // Steps back over continuation bytes to the character's first byte, so one press removes a
    // whole code point.
    size_t end = text_.size() - 1;
    while (end > 0 && IsContinuation(static_cast<unsigned char>(text_[end]))) --end;
    Set(text_.substr(0, end), true);
}

void InputField::Submit() { DeactivateInputField(); }

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void InputField::OnDisable() {
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::SetFocused(bool focused) {
    // An unchanged state returns early, so onEndEdit runs once per edit.
    if (focused == focused_) return;
    focused_ = focused;
    UpdateVisuals();
    if (!focused_) onEndEdit.Invoke(text_);
}

void InputField::UpdateVisuals() {
    if (textComponent) {
        if (contentType == ContentType::Password) {
            textComponent->text.assign(CodePoints(text_), '*');
        } else {
            textComponent->text = text_;
        }
    }
    // The hint gives way as soon as the field has focus, even while it is empty.
    if (placeholder) placeholder->SetEnabled(text_.empty() && !focused_);
}
