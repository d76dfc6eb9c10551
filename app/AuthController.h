#pragma once
// One sign-in, made for each opened backend connection and destroyed when it ends: Play Games first,
// the guest account on the device id after any failure of that road, then the sign-in call; its
// profile goes to the store and to PlayerInfoManager, and CheckAccount decides about the name entry.
#include "Login.h"
#include "backend/Rpc.h"
#include "lobby/MainController.h"
#include "platform/core/Singleton.h"

#include <functional>
#include <string>
#include <string_view>

class AuthController : public Singleton<AuthController>, public PlatformAuthEntry {
public:
    LoginUUID* loginUUID = nullptr;
    LoginGPG* loginGPG = nullptr;
    LoginGC* loginGC = nullptr;

    // The controller's tree under `root` (its template): the three sign-in parts on it.
    static AuthController* Build(GameObject& root);

    void PlatformAuth() override;
    void AuthGoogle();
    void AuthLocal();
    void AuthApple();
    // Whether the device supports AR mode; asked of the AR kit once per installation.
    static bool CheckArStatus();
    void CheckAccount(const ClientInfoData& data);

    // The English name of a system language code ("ru" -> "Russian").
    static std::string LocaleName(std::string_view languageCode);
    static AuthCommonResponse ClientInfo(std::string_view deviceOs);

private:
    std::function<void(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<ClientInfoData>&)>
    ResultHandler();
    void OnSignInResult(
        const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<ClientInfoData>& response);
    void RaiseAuthFailed();
};
