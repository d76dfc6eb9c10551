#pragma once
// The three sign-in roads' platform parts, set up on the sign-in controller's object: the device id
// (`LoginUUID`), Play Games (`LoginGPG`) and Game Center (`LoginGC`). Each hands its result or an error
// message to the callbacks it is given; none writes an id token, an auth code or a signature to the log.
#include "platform/core/Component.h"
#include "platform/services/GameCenter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct DeviceOS {
    static constexpr std::string_view android = "Android";
    static constexpr std::string_view ios = "iOS";
};

class LoginUUID : public Component {
public:
    static constexpr std::string_view kNoUuid = "Не удалось получить UUID";

    std::function<void(const std::string& uuid, const std::string& os)> OnGetUUID;
    std::function<void(const std::string& message)> OnError;

    // The device's unique identifier and the operating system's name, or the error.
    void AuthUUID(std::function<void(const std::string&, const std::string&)> onGetUUID,
                  std::function<void(const std::string&)> onError);
    // The identifier as the platform gives it (empty when it gives none).
    static std::function<std::string()> deviceIdentifier;
};

class LoginGPG : public Component {
public:
    static constexpr std::string_view kNoPlayGames =
        "Внимание! На устройстве отсутствует Google Play! Будет использована гостевая учетная запись.";
    static constexpr std::string_view kSignInFailed =
        "Не удалось авторизоваться в Google Play. Будет использована гостевая учетная запись.";
    static constexpr std::string_view kNoAuthCode =
        "Не удалось получить код авторизации от Google Play! Будет использована гостевая учетная запись.";

    std::function<void(const std::string& authCode)> OnGetAuthCode;
    std::function<void(const std::string& message)> OnError;

    void AuthLogin(std::function<void(const std::string&)> onGetAuthCode,
                   std::function<void(const std::string&)> onError);
    bool IsPlayServicesAvailable() const;
    void TrySilentSignIn();

private:
    void RequestAuthCode();
    void ReportError(std::string_view message);
};

class LoginGC : public Component {
public:
    // The Game Center identity as the platform returns it.
    using Agc = GameCenterIdentity;
    static constexpr std::string_view kNoGameCenter = "Game Center is not available";

    std::function<void(const Agc& identity)> OnGetIdentity;
    std::function<void(const std::string& message)> OnError;

    void AuthLogin(std::function<void(const Agc&)> onGetIdentity,
                   std::function<void(const std::string&)> onError);
};
