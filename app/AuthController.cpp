/*
 * Turns a platform identity into a signed-in player. Each road collects credentials through a
 * login component, packs them with the client info into its own request and sends it through
 * ServerWebSocket. The three requests share one reply handler, which ends in MainController's
 * successfulAuth or authFailed. PlatformAuth takes the Play Games road; the Game Center road is
 * separate and has no fallback.
 */
#include "AuthController.h"

#include "backend/ServerWebSocket.h"
#include "lobby/SceneController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/ArKit.h"
#include "platform/storage/Device.h"
#include "platform/storage/KeyValueStore.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <array>
#include <utility>

using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse;

// The login parts sit on the same object as the controller and are kept as plain pointers. The
// roads test them for null before use, so a controller added without Build falls from AuthGoogle
// through AuthLocal to authFailed.
AuthController* AuthController::Build(GameObject& root) {
    root.SetName("AuthController");
    auto* auth = root.AddComponent<AuthController>();
    auth->loginUUID = root.AddComponent<LoginUUID>();
    auth->loginGPG = root.AddComponent<LoginGPG>();
    auth->loginGC = root.AddComponent<LoginGC>();
    return auth;
}

void AuthController::PlatformAuth() { AuthGoogle(); }

void AuthController::AuthGoogle() {
    if (!loginGPG) return AuthLocal();
    loginGPG->AuthLogin(
        [this](const std::string& authCode) {
            AuthGPGRequest request;
            request.device_id = Device::DeviceUniqueIdentifier();
            request.pass = GP::pass();
            request.auth_code = authCode;
            request.client_info = ClientInfo(DeviceOS::android);
            if (!ServerWebSocket::inst()->Send(Api::authGPG, request, ResultHandler()))
                Debug::LogWarning("Method: 'AuthGoogle', Message: 'no connection for the sign-in'");
        },
        // Not shown: the guest account takes over without a word to the player.
        [this](const std::string&) { AuthLocal(); });
}

void AuthController::AuthLocal() {
    // This is the last road, so with no login part there is nothing left to try and the failure is
    // raised at once.
    if (!loginUUID) return RaiseAuthFailed();
    loginUUID->AuthUUID(
        [this](const std::string& uuid, const std::string& os) {
            AuthLocalRequest request;
            request.device_id = uuid;
            request.pass = GP::pass();
            request.client_info = ClientInfo(os);
            if (!ServerWebSocket::inst()->Send(Api::auth, request, ResultHandler()))
                Debug::LogWarning("Method: 'AuthLocal', Message: 'no connection for the sign-in'");
        },
        [this](const std::string& message) {
            Debug::LogError("Method: 'AuthLocal', Message: '{}'", message);
            RaiseAuthFailed();
        });
}

// Unlike AuthGoogle, an error from the platform ends in the log: neither AuthLocal nor authFailed
// follows it.
void AuthController::AuthApple() {
    if (!loginGC) return;
    loginGC->AuthLogin(
        [this](const LoginGC::Agc& identity) {
            AuthGCRequest request;
            request.device_id = Device::DeviceUniqueIdentifier();
            request.pass = GP::pass();
            // The fields are filled by position, so this order must follow the declaration of
            // GcIdentity. The timestamp travels as text.
            request.gc_identity = GcIdentity{identity.publicKeyUrl, std::to_string(identity.timestamp),
                                             identity.signature,    identity.salt,
                                             identity.playerId,     identity.alias,
                                             identity.bundleId};
            request.client_info = ClientInfo(DeviceOS::ios);
            if (!ServerWebSocket::inst()->Send(Api::authGC, request, ResultHandler()))
                Debug::LogWarning("Method: 'AuthApple', Message: 'no connection for the sign-in'");
        },
        [](const std::string& message) { Debug::LogWarning("Method: 'AuthApple', Message: '{}'", message); });
}

std::function<void(const RpcResponse<ClientInfoData>&)> AuthController::ResultHandler() {
    // A sign-in that gave way to a newer connection's one no longer answers.
    return [self = Ref<AuthController>(this)](const RpcResponse<ClientInfoData>& response) {
        // The Ref gives null once the controller is gone, so a late reply changes neither the
        // store nor the profile.
        if (AuthController* auth = self.get()) auth->OnSignInResult(response);
    };
}

// The error is tested before the result is read. On success the profile is stored and given to
// PlayerInfoManager before CheckAccount runs, because CheckAccount raises successfulAuth and its
// listeners must find the new profile in place.
void AuthController::OnSignInResult(const RpcResponse<ClientInfoData>& response) {
    if (response.HasError()) {
        Debug::LogError("Method: 'Auth', Error: '{}' '{}'", response.error->code, response.error->details);
        return RaiseAuthFailed();
    }
    KeyValueStore& store = KeyValueStore::Local();
    store.SetString(GP::clientInfoData, RecordJson::ToStorageText(response.result));
    store.Save();
    PlayerInfoManager::inst()->SetClientInfoData(response.result);
    CheckAccount(response.result);
}

// Name entry is needed when localSetNick is 0, which a missing key also reads as, or when the
// backend has just created the account. With localSetNick at 1 and newly_created true the player
// is still asked. needRegistration is set before successfulAuth is raised, so listeners read the
// decision of this sign-in.
void AuthController::CheckAccount(const ClientInfoData& data) {
    MainController* main = MainController::inst();
    if (KeyValueStore::Local().GetInt(GP::localSetNick, 0) == 0 || data.newly_created) {
        // The registration scene is opened only when it is not already active, so a sign-in made
        // from that scene does not load it over itself. No active scene counts as being elsewhere.
        const Scene* active = SceneManager::GetActiveScene();
        if (!active || active->name() != GP::nameRegistrationScene)
            SceneController::inst()->OpenRegistrationScene();
        main->needRegistration = true;
    } else {
        main->needRegistration = false;
    }
    main->successfulAuth.Invoke();
}

void AuthController::RaiseAuthFailed() { MainController::inst()->authFailed.Invoke(); }

// checkAr records that the question was asked and arStatus holds the answer. If the first call
// finds CameraOnly, it stores 1 and 0 and returns false; later calls read the 0 and return false
// without asking ArKit.
bool AuthController::CheckArStatus() {
    KeyValueStore& store = KeyValueStore::Local();
    if (store.GetInt(GP::checkAr, 0) == 0) {
        store.SetInt(GP::checkAr, 1);
        const bool supported = ArKit::TrackingMode() != ArTrackingMode::CameraOnly;
        store.SetInt(GP::arStatus, supported ? 1 : 0);
        store.Save();
        return supported;
    }
    return store.GetInt(GP::arStatus, 0) != 0;
}

// The match is exact, case included: "ru" gives "Russian", while "RU" or "en-US" gives "Unknown".
std::string AuthController::LocaleName(std::string_view languageCode) {
    // The size must equal the number of rows. With a larger size the spare rows would hold empty
    // codes, and an empty languageCode would then match one and return an empty name instead of
    // "Unknown".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kNames{{
        {"en", "English"},
        {"ru", "Russian"},
        {"uk", "Ukrainian"},
        {"be", "Belarusian"},
        {"de", "German"},
        {"fr", "French"},
        {"es", "Spanish"},
        {"it", "Italian"},
        {"pt", "Portuguese"},
        {"pl", "Polish"},
        {"tr", "Turkish"},
        {"zh", "ChineseSimplified"},
        {"ja", "Japanese"},
        {"ko", "Korean"},
        {"kk", "Kazakh"},
        {"nl", "Dutch"},
    }};
    for (const auto& [code, name] : kNames)
        if (code == languageCode) return std::string(name);
    return "Unknown";
}

// The first call on an installation also asks ArKit and writes to the store, through
// CheckArStatus.
AuthCommonResponse AuthController::ClientInfo(std::string_view deviceOs) {
    AuthCommonResponse info;
    info.protocol_version = GP::protocolVersion;
    info.locale = LocaleName(Device::SystemLanguage());
    info.ar_compatible = CheckArStatus();
    info.device_os = std::string(deviceOs);
    return info;
}
