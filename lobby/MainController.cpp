/*
 * Brings up the shared controllers and turns socket and sign-in events into one online or offline
 * status. A connected socket spawns a sign-in controller; an outcome reported through
 * successfulAuth or authFailed makes the handler raise connectionSuccesfull or connectionFailed,
 * where SetOnlineStatus and SetOfflineStatus settle the flags. Screens in WaitForStatus hang on
 * the same two events and look at the flags again.
 */
#include "MainController.h"

#include "ModalWindowController.h"
#include "SceneController.h"
#include "SpawnerController.h"
#include "backend/ServerWebSocket.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"
#include "profile/SoundController.h"

namespace {

// The key under which a waiting screen's handler sits in both outcomes; equal for equal owners.
Delegate<void()> WaitingHandler(const void* owner, std::function<void()> onOnline = {},
                                std::function<void()> onOffline = {}) {
    // WaitForStatus takes its callbacks by value, so it works on copies and can remove this
    // handler while the handler is still running.
    return Delegate<void()>(owner, [owner, onOnline = std::move(onOnline), onOffline = std::move(onOffline)] {
        MainController::WaitForStatus(owner, onOnline, onOffline);
    });
}

}  // namespace

void MainController::WaitForStatus(const void* owner, std::function<void()> onOnline,
                                   std::function<void()> onOffline) {
    MainController* main = inst();
    StopWaiting(owner);
    if (main->online && !main->offline) {
        if (onOnline) onOnline();
    } else if (main->offline && !main->online) {
        if (onOffline) onOffline();
    } else if (main->online && main->offline) {
        Debug::LogError("Method: 'WaitForStatus' online - {}", main->online);
        Debug::LogError("Method: 'WaitForStatus' offline - {}", main->offline);
    } else {
        // The first handler copies the callbacks and the second may take them over, as nothing
        // uses them afterwards. Moving them in the first would leave the second with empty ones.
        main->connectionSuccesfull += WaitingHandler(owner, onOnline, onOffline);
        main->connectionFailed += WaitingHandler(owner, std::move(onOnline), std::move(onOffline));
    }
}

void MainController::StopWaiting(const void* owner) {
    MainController* main = registered();
    if (!main) return;
    main->connectionSuccesfull -= WaitingHandler(owner);
    main->connectionFailed -= WaitingHandler(owner);
}

void MainController::Start() {
    SpawnerController* spawner = SpawnerController::inst();
    if (GameObject* backend = spawner->SpawnServerWebSocket())
        backend_ = backend->GetComponent<ServerWebSocket>();
    if (!backend_) backend_ = ServerWebSocket::inst();
    backend_->webSocketConnected += Event<>::Listener(this, &MainController::WebSocketConnected);
    backend_->webSocketDisconnected += Event<>::Listener(this, &MainController::WebSocketDisconnected);

    // The scene, sound and machine flags are subscribed ahead of their spawns, because a
    // controller may report as soon as it starts and a report with no listener would leave its
    // flag false.
    sceneControllerInstantiate += Delegate<void()>(this, [this] { sceneControllerStatus = true; });
    spawner->SpawnSceneController();
    soundControllerInstantiate += Delegate<void()>(this, [this] { soundControllerStatus = true; });
    // Sound takes two hops: the class-wide event reaches OnSoundControllerCreated, which raises
    // soundControllerInstantiate.
    SoundController::SoundControllerCreated +=
        Event<SoundController*>::Listener(this, &MainController::OnSoundControllerCreated);
    spawner->SpawnSoundController();
    machinesSpawnerControllerInstantiate +=
        Delegate<void()>(this, [this] { machinesSpawnerControllerStatus = true; });
    spawner->SpawnMachinesSpawnerController();
    spawner->SpawnOtherControllers();

    webSocketConnected += Delegate<void()>(this, [this] {
        webSocketConnectedStatus = true;
        webSocketDisconnectedStatus = false;
    });
    webSocketDisconnected += Delegate<void()>(this, [this] {
        webSocketConnectedStatus = false;
        webSocketDisconnectedStatus = true;
    });
    successfulAuth += Event<>::Listener(this, &MainController::SuccessfulAuth);
    authFailed += Event<>::Listener(this, &MainController::AuthFailed);
    connectionSuccesfull += Event<>::Listener(this, &MainController::SetOnlineStatus);
    connectionFailed += Event<>::Listener(this, &MainController::SetOfflineStatus);
    rotationManagerInstantiate += Delegate<void()>(this, [this] { rotationManagerStatus = true; });
}

void MainController::OnDestroy() {
    // The backend may be gone already, but SoundControllerCreated belongs to the class and
    // outlives this object, so its listener has to be removed in any case.
    if (ServerWebSocket* backend = backend_.get()) {
        backend->webSocketConnected -= Event<>::Listener(this, &MainController::WebSocketConnected);
        backend->webSocketDisconnected -= Event<>::Listener(this, &MainController::WebSocketDisconnected);
    }
    SoundController::SoundControllerCreated -=
        Event<SoundController*>::Listener(this, &MainController::OnSoundControllerCreated);
}

void MainController::OnSoundControllerCreated(SoundController*) { soundControllerInstantiate.Invoke(); }

void MainController::WebSocketConnected() {
    // Raised first, so that the socket flags are right before the sign-in starts.
    webSocketConnected.Invoke();
    // A sign-in still running for an earlier connection gives way to the new one at once, so that the
    // new one is the registered instance.
    if (GameObject* earlier = authController_.get()) Object::DestroyImmediate(earlier);
    GameObject* auth = SpawnerController::inst()->SpawnAuthController();
    authController_ = auth;
    PlatformAuthEntry* entry = auth ? auth->GetComponent<PlatformAuthEntry>() : nullptr;
    if (!entry) {
        Debug::LogError("MainController: the sign-in controller's template has no sign-in to start");
        return;
    }
    entry->PlatformAuth();
}

// The success event is raised twice, directly and through OnlineStatus. A waiting screen whose
// handler runs ahead of SetOnlineStatus finds the status unsettled in the first round and
// subscribes again; by the second the flags are set. Other listeners must bear being called twice.
// AuthFailed follows the same pattern.
void MainController::SuccessfulAuth() {
    successfulAuthStatus = true;
    authFailedStatus = false;
    connectionSuccesfull.Invoke();
    OnlineStatus();
    DestroyAuthController();
}

void MainController::AuthFailed() {
    successfulAuthStatus = false;
    authFailedStatus = true;
    connectionFailed.Invoke();
    OfflineStatus();
    DestroyAuthController();
}

void MainController::OnlineStatus() { connectionSuccesfull.Invoke(); }

void MainController::OfflineStatus() {
    Debug::LogError("OfflineStatus");
    connectionFailed.Invoke();
}

void MainController::WebSocketDisconnected() {
    // The flags are set before the events, so a waiting screen sees a settled offline status in
    // the first round.
    online = false;
    offline = true;
    webSocketDisconnected.Invoke();
    connectionFailed.Invoke();
    // The window is opened over the main menu only; in another scene the loss is announced just
    // through the events.
    const Scene* active = SceneManager::GetActiveScene();
    if (!active || active->name() != GP::nameMainMenuScene) return;
    SceneController::inst()->InitiateModalWindowController();
    if (ModalWindowController* modal = ModalWindowController::registered())
        modal->OpenDisconnectedModalWindow();
}

// Exactly one flag ends up true: with developerOffline set, a good sign-in gives online false and
// offline true, and waiting screens run onOffline.
void MainController::SetOnlineStatus() {
    online = !developerOffline;
    offline = developerOffline;
}

void MainController::SetOfflineStatus() {
    online = false;
    offline = true;
}

void MainController::DestroyAuthController() {
    if (GameObject* auth = authController_.get()) Object::Destroy(auth);
    // Cleared so that the next connection has no earlier sign-in to destroy.
    authController_.reset();
}

void MainController::ClearSavedData() { PlayerInfoManager::ClearSavedData(); }
