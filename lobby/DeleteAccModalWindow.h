#pragma once
// The confirmation of the account's deletion, on the modal layer: close, or confirm (both buttons go
// inactive and the options screen asks the backend).
#include "platform/core/Component.h"

#include <string_view>

class Button;
class GameObject;
class Text;

class DeleteAccModalWindow : public Component {
public:
    static constexpr std::string_view kText =
        "УДАЛИТЬ АККАУНТ? ВСЕ МАШИНЫ, ВАЛЮТА И ДРУЗЬЯ БУДУТ ПОТЕРЯНЫ БЕЗВОЗВРАТНО";
    static constexpr std::string_view kConfirm = "УДАЛИТЬ";

    Button* closeBtn = nullptr;
    Button* confirmBtn = nullptr;
    Text* descriptionText = nullptr;

    static DeleteAccModalWindow* Build(GameObject& root);

protected:
    void Start() override;

private:
    void Close();
    void Confirm();
};
