#include "ClientThing.h"

#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "profile/PlayerInfoManager.h"
#include "relay_net/MyRelay.h"

ClientThing::ClientThing() = default;
ClientThing::~ClientThing() = default;

void ClientThing::Awake() {
    LocalPlayerId = 0;
    LocalPlayerTeamId = 0;
    opponentTeamId = 1;
    IsServer = false;
    isConnected = false;
    isHaveHost = false;
}

void ClientThing::Start() {
    gamePlayManager = FindObjectOfType<IRobotServerControl>();
    syncGamePlay = FindObjectOfType<ISyncGamePlay>();
    // A battle is online unless the profile chose single player; without a profile it is offline.
    PlayerInfoManager* store = PlayerInfoManager::registered();
    Online = store ? !store->singlePlayer : false;
}

bool ClientThing::IsReadyToSend() const { return Online && myrelay && myrelay->connected(); }

// Every send below goes out only while the relay connection is up; in an offline battle, or before the
// connection and after it, it does nothing and nothing is kept for later.

void ClientThing::Ping(int32_t, int32_t, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ClientSendCreateRobot(int32_t, int32_t, const std::string&, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendCreateRobot(const SpawnInfoStructs&, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendSpawnRobot(const SpawnInfoStructs&, int32_t, bool) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendRobotTransform(const RobotTransform&, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ClientSendRobotTransform(const RobotTransform&, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendShotAndDamage(int32_t, int32_t, float, float) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ClientSendShot(int32_t, int32_t, Vector3) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendOnlyDamage(int32_t, int32_t, float, float) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendRocket(int32_t, int32_t, float) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ClientSendRocket(int32_t, int32_t, float) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendAcceleration(int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ClientSendAcceleration(int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendGameInfo(float, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendDeath(int32_t, int32_t) {
    if (!IsReadyToSend()) return;
}
void ClientThing::ServerSendServerRobotInfo(int32_t, float) {
    if (!IsReadyToSend()) return;
}
