#pragma once
// The start-up order and the connection status that every screen consults. Online after a successful
// sign-in, offline after a failed one or a lost connection, neither until the first sign-in ends.
// Screens that wait for the status follow one rule (WaitForStatus): drop their own handler, act on a
// settled status, or subscribe to both outcomes and look again when one is raised.
#include "platform/core/Delegate.h"
#include "platform/core/Object.h"
#include "platform/core/Singleton.h"

#include <functional>

class GameObject;
class ServerWebSocket;
class SoundController;

// What MainController asks of the sign-in controller it spawns from its template: start the platform's
// sign-in. The sign-in controller lives above the lobby, so MainController knows it only by this.
class PlatformAuthEntry {
public:
    virtual void PlatformAuth() = 0;

protected:
    ~PlatformAuthEntry() = default;
};

class MainController : public Singleton<MainController> {
public:
    // A developer setting: a successful sign-in still leaves the program offline.
    bool developerOffline = false;
    bool online = false;
    bool offline = false;

    Event<> connectionSuccesfull;
    Event<> connectionFailed;
    Event<> webSocketConnected;
    Event<> webSocketDisconnected;
    Event<> successfulAuth;
    Event<> authFailed;
    bool webSocketConnectedStatus = false;
    bool webSocketDisconnectedStatus = false;
    bool successfulAuthStatus = false;
    bool authFailedStatus = false;
    bool needRegistration = false;

    bool sceneControllerStatus = false;
    bool soundControllerStatus = false;
    bool machinesSpawnerControllerStatus = false;
    bool rotationManagerStatus = false;
    Event<> sceneControllerInstantiate;
    Event<> soundControllerInstantiate;
    Event<> machinesSpawnerControllerInstantiate;
    Event<> rotationManagerInstantiate;

    bool CheckConnectionStatus() const { return online; }

    // The waiting rule. `owner` names the waiting screen's handler (one per owner): it is first removed
    // from both outcomes; then `onOnline` or `onOffline` runs for a settled status, two error lines
    // name a contradictory one, and an unsettled one subscribes the handler to both outcomes, which
    // looks again when one is raised.
    static void WaitForStatus(const void* owner, std::function<void()> onOnline,
                              std::function<void()> onOffline);
    // Removes `owner`'s waiting handler (a screen that goes away while waiting).
    static void StopWaiting(const void* owner);

    void WebSocketConnected();
    void WebSocketDisconnected();
    void SuccessfulAuth();
    void AuthFailed();
    // Developer operation: forgets the stored profile copies.
    void ClearSavedData();

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void SetOnlineStatus();
    void SetOfflineStatus();
    void OnlineStatus();
    void OfflineStatus();
    void DestroyAuthController();
    void OnSoundControllerCreated(SoundController* controller);

    Ref<GameObject> authController_;
    Ref<ServerWebSocket> backend_;
};
