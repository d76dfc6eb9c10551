#pragma once
// The battle's match session and message layer: one component per battle. Other battle code reads the
// session values (who this device is, whether the battle is online, whether it hosts) and calls the send
// operations; each send starts with IsReadyToSend, so that in an offline battle, or before and after the
// relay connection, a send does nothing and nothing is queued.
//
// For now the session is the offline one: the relay connection, the message byte layouts and the receive
// side come with the networking of the battle, which creates `myrelay`.
#include "MatchInterfaces.h"
#include "MatchTypes.h"
#include "platform/core/SceneSingleton.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <memory>

class MyRelay;

class ClientThing : public SceneSingleton<ClientThing> {
public:
    ClientThing();
    ~ClientThing() override;

    // Session values, shared by the whole battle; reset when a ClientThing is created.
    static inline int32_t LocalPlayerId = 0;
    static inline int32_t LocalPlayerTeamId = 0;
    static inline int32_t opponentTeamId = 1;
    static inline bool Online = false;  // set when the component starts: not a single-player battle
    static inline bool IsServer = false;
    static inline bool isConnected = false;  // the relay handshake completed in this battle
    static inline bool isHaveHost = false;

    // The match controller's robot-control and game-phase operations, taken when the component starts.
    IRobotServerControl* gamePlayManager = nullptr;
    ISyncGamePlay* syncGamePlay = nullptr;

    std::unique_ptr<MyRelay> myrelay;  // created when connecting; none in an offline battle
    float currentPing = 0;             // seconds; 0 until a Pong arrives
    bool isReceiveLocalPlayerRobotr = false;

    // Online and the relay connected.
    bool IsReadyToSend() const;

    void Ping(int32_t playerId, int32_t timer, int32_t dataId);
    void ClientSendCreateRobot(int32_t playerId, int32_t teamId, const std::string& robotId, int32_t skinId);
    void ServerSendCreateRobot(const SpawnInfoStructs& spawnInfoStructs, int32_t newPlayerId);
    void ServerSendSpawnRobot(const SpawnInfoStructs& spawnInfoStructs, int32_t playerId, bool isNewPlayer);
    void ServerSendRobotTransform(const RobotTransform& robotTransform, int32_t playerId);
    void ClientSendRobotTransform(const RobotTransform& robotTransform, int32_t playerId);
    void ServerSendShotAndDamage(int32_t playerId, int32_t targetPlayerId, float damage, float currentHp);
    void ClientSendShot(int32_t playerId, int32_t targetPlayerId, Vector3 spawnPosition);
    void ServerSendOnlyDamage(int32_t playerId, int32_t targetPlayerId, float damage, float currentHp);
    void ServerSendRocket(int32_t playerId, int32_t targetId, float spawnRotateY);
    void ClientSendRocket(int32_t playerId, int32_t targetId, float spawnRotateY);
    void ServerSendAcceleration(int32_t playerId);
    void ClientSendAcceleration(int32_t playerId);
    void ServerSendGameInfo(float gameTimer, int32_t gameStatus);
    void ServerSendDeath(int32_t diedId, int32_t attackerId);
    void ServerSendServerRobotInfo(int32_t playerId, float currentHp);

protected:
    void Awake() override;
    void Start() override;
};
