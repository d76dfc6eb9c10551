#pragma once
// The registration screen: once the connection status is known it goes on to the main menu for a player
// whose name is set, or shows the name entry. A name is letters of the Latin or Russian alphabet (а–я,
// А–Я, without ё and Ё) and digits, not empty and not "Noname"; online the server must accept it with
// "user.setname", offline it is kept on the device. A refused name pulses the hint and frees the button.
#include "platform/core/Routine.h"
#include "platform/core/SceneSingleton.h"

#include <string>
#include <string_view>

class Button;
class GameObject;
class InputField;
class Text;

class RegistrationController : public SceneSingleton<RegistrationController> {
public:
    static constexpr std::string_view kTitle = "ВЫБЕРИ ИМЯ ПИЛОТА";
    static constexpr std::string_view kHint = "ЛАТИНСКИЕ ИЛИ РУССКИЕ БУКВЫ И ЦИФРЫ, БЕЗ ПРОБЕЛОВ";
    static constexpr std::string_view kPlaceholder = "ИМЯ";
    static constexpr std::string_view kButtonText = "ГОТОВО";
    static constexpr std::string_view kConnecting = "Connecting";
    static constexpr std::string_view kOnlineMode = "ONLINE MODE";
    static constexpr std::string_view kOfflineMode = "OFFLINE MODE";
    static constexpr int kNameLimit = 16;
    // The attention pulse: the hint grows by 3 percent over 10 frames, then takes its size again.
    static constexpr float kPulseGrowth = 0.03f;
    static constexpr int kPulseFrames = 10;

    InputField* nickName = nullptr;
    Text* descriptionWindow = nullptr;
    Button* setNameBtn = nullptr;
    Text* connectionStatus = nullptr;
    GameObject* selectNameWindow = nullptr;

    // The screen's tree under `root` (its template), marked "Registration".
    static RegistrationController* Build(GameObject& root);

    // The name rules, without the server.
    static bool IsValidName(std::string_view name);

    void CheckConnectionStatus();
    void OnlineMode();
    void OfflineMode();
    void RequestSetName();
    bool CheckNickCorrectness() const;
    void ChangeScene();

    // Pulses played so far (tests).
    int pulseCount() const { return pulses_; }

protected:
    void Start() override;
    void OnDestroyInstance() override;

private:
    void ShowNameEntry();
    void RefuseName();
    Routine AttentionPulse();
    int pulses_ = 0;
};
