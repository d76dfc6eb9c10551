#pragma once
// The start-up order and the connection status that every screen consults. Online after a successful
// sign-in, offline after a failed one or a lost connection, neither until the first sign-in ends.
// Screens that wait for the status follow one rule (WaitForStatus): drop their own handler, act on a
// settled status, or subscribe to both outcomes and look again when one is raised.
#include "platform/core/Delegate.h"
#include "platform/core/Singleton.h"

#include <functional>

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

    void WebSocketConnected();
    void WebSocketDisconnected();
    void SuccessfulAuth();
    void AuthFailed();
    // Developer operation: forgets the stored profile copies.
    void ClearSavedData();

protected:
    void Start() override;
};
