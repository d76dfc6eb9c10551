#pragma once
// The window of a lost or missing backend connection, on the modal layer: close, or reconnect (close,
// then a new connection; a successful one signs in again and makes the program online).
#include "platform/core/Component.h"

#include <string_view>

class Button;
class GameObject;
class Text;

class DisconnectedModalWindow : public Component {
public:
    static constexpr std::string_view kText = "НЕТ СОЕДИНЕНИЯ С СЕРВЕРОМ. ПРОВЕРЬТЕ ПОДКЛЮЧЕНИЕ К СЕТИ";
    static constexpr std::string_view kReconnect = "ПЕРЕПОДКЛЮЧИТЬСЯ";

    Button* closeBtn = nullptr;
    Button* mainBtn = nullptr;
    Text* mainText = nullptr;

    // The window's tree under `root` (its template on the modal layer).
    static DisconnectedModalWindow* Build(GameObject& root);

    void CloseModalWindow();
    void Reconnect();

protected:
    void Start() override;
};
