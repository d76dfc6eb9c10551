/*
 * Asks the platform for an identity and passes it on through callbacks. Each login component
 * stores the two callbacks before it starts, because the platform may answer after the call has
 * returned. A second call replaces them, so an answer still under way goes to the newer pair.
 */
#include "Login.h"

#include "platform/core/Log.h"
#include "platform/services/GameCenter.h"
#include "platform/services/PlayGames.h"
#include "platform/storage/Device.h"

// A replaceable function, so a run can supply its own identifier. An empty function counts as no
// identifier and leads to OnError.
std::function<std::string()> LoginUUID::deviceIdentifier = [] { return Device::DeviceUniqueIdentifier(); };

void LoginUUID::AuthUUID(std::function<void(const std::string&, const std::string&)> onGetUUID,
                         std::function<void(const std::string&)> onError) {
    OnGetUUID = std::move(onGetUUID);
    OnError = std::move(onError);
    const std::string uuid = deviceIdentifier ? deviceIdentifier() : std::string();
    if (uuid.empty()) {
        if (OnError) OnError(std::string(kNoUuid));
        return;
    }
    // Phones of the other platform would name theirs; this build runs as the Android client.
    if (OnGetUUID) OnGetUUID(uuid, std::string(DeviceOS::android));
}

// Runs a chain: installed, configured, activated, signed in, code received. A failure at any link
// goes to ReportError and ends the chain, which in AuthController starts the guest sign-in.
void LoginGPG::AuthLogin(std::function<void(const std::string&)> onGetAuthCode,
                         std::function<void(const std::string&)> onError) {
    OnGetAuthCode = std::move(onGetAuthCode);
    OnError = std::move(onError);
    if (!IsPlayServicesAvailable()) return ReportError(kNoPlayGames);
    PlayGamesConfiguration configuration;
    // RequestAuthCode depends on this: the server code has to be asked for in the configuration,
    // which is set before Activate.
    configuration.requestServerAuthCode = true;
    configuration.forceRefresh = false;
    configuration.requestIdToken = true;
    configuration.debugLog = true;
    PlayGames::Configure(configuration);
    PlayGames::Activate();
    TrySilentSignIn();
}

bool LoginGPG::IsPlayServicesAvailable() const { return PlayGames::IsInstalled(); }

void LoginGPG::TrySilentSignIn() {
    // A player who is already signed in goes straight to the code, with no second Authenticate.
    if (PlayGames::IsAuthenticated()) return RequestAuthCode();
    PlayGames::Authenticate([this](bool success, const std::string&) {
        if (!success) return ReportError(kSignInFailed);
        RequestAuthCode();
    });
}

void LoginGPG::RequestAuthCode() {
    PlayGames::GetAnotherServerAuthCode(true, [this](const std::string& code) {
        // An empty code is treated as a failure, so OnGetAuthCode never receives one.
        if (code.empty()) {
            Debug::Log("Authcode is NULL");
            return ReportError(kNoAuthCode);
        }
        if (OnGetAuthCode) OnGetAuthCode(code);
    });
}

void LoginGPG::ReportError(std::string_view message) {
    if (OnError) OnError(std::string(message));
}

void LoginGC::AuthLogin(std::function<void(const Agc&)> onGetIdentity,
                        std::function<void(const std::string&)> onError) {
    OnGetIdentity = std::move(onGetIdentity);
    OnError = std::move(onError);
    // The answer is either a whole identity or nothing; nothing is reported as kNoGameCenter.
    GameCenter::GenerateIdentityVerificationSignature([this](const std::optional<GameCenterIdentity>& found) {
        if (!found) {
            if (OnError) OnError(std::string(kNoGameCenter));
            return;
        }
        if (OnGetIdentity) OnGetIdentity(*found);
    });
}
