#pragma once
// The battle's match session and message layer: one component per battle. Other battle code reads the
// session values (who this device is, whether the battle is online, whether it hosts) and calls the send
// operations; each send starts with IsReadyToSend, so that in an offline battle, or before and after the
// relay connection, a send does nothing and nothing is queued.
//
// The session: once the battlefield is loaded ("MapLoaded") an online battle opens the relay connection
// and watches that the handshake (10 s) and then the local robot (6 s after asking) arrive; the relay's
// callbacks drive who is in the battle (members joining and leaving, the host changing, bots, paid
// respawns, the relay's end of match). A lost link is reconnected three times per battle; the fourth
// loss, a kick or a watchdog ends the battle with the connection-lost window. A single-player battle only
// keeps its backend session alive until its result is reported.
//
// Messages: the byte layouts are MatchMessages; every message is a datagram. The host addresses each
// member on its own, walking the slots in order; received bytes reach the match controller only through
// the parser, which drops (with one line) what is short, unknown or names a player not in the room.
#include "MatchInterfaces.h"
#include "MatchTypes.h"
#include "battle/hud/ModalWindowManager.h"
#include "battle/net/messages/MatchMessages.h"
#include "battle/score/MultyplayerScorePanel.h"
#include "platform/core/Routine.h"
#include "platform/core/SceneSingleton.h"
#include "platform/math/Vector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class MyRelay;
class RelayClock;
class Text;
struct Player;
struct RC_GameFinishedStatus;
enum class DisconnectReasons : uint8_t;

namespace GamePlay {
class Score;
}

class ClientThing : public SceneSingleton<ClientThing>,
                    public GameHUD::IModalWindow,
                    public GamePlay::IScoreSender {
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

    static constexpr float kConnectTimeout = 10;    // seconds from the start of connecting to the handshake
    static constexpr float kLocalRobotTimeout = 6;  // seconds from asking for the local robot to getting it
    static constexpr float kCreateResendDelay = 0.1f;  // the local Create goes out twice, this far apart
    static constexpr float kPingInterval = 0.5f;
    static constexpr float kKeepAliveInterval = 5;  // single player: "game.keepalive"
    static constexpr int kReconnects = 3;           // lost links reconnected per battle

    // The client clock of the relay and of the ping, in ms: the game clock, so that a headless run on the
    // virtual clock keeps its own time.
    static const RelayClock& Clock();

    // The match controller's robot-control and game-phase operations, taken when the component starts.
    IRobotServerControl* gamePlayManager = nullptr;
    ISyncGamePlay* syncGamePlay = nullptr;
    GamePlay::Score* score = nullptr;

    std::unique_ptr<MyRelay> myrelay;  // created when connecting; none in an offline battle
    int32_t connect_attempts = 0;      // lost links in this battle
    float currentPing = 0;             // seconds; 0 until a Pong arrives
    int32_t botsCount = 0;             // bots this host created
    bool isReceiveLocalPlayerRobotr = false;
    bool waitReceiveWasStarting = false;  // the local-robot watchdog runs
    Text* pingText = nullptr;             // "Ping: 40ms"; set by the HUD's layout, none without a HUD

    // Online and the relay connected.
    bool IsReadyToSend() const;

    // dataId: DataId::Ping or DataId::Pong.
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

    // The host's end of match to the relay: every connected human's kills and deaths, then the winner
    // (-1: none).
    void SendScore(int teamWon) override;

    // "MapLoaded": the single-player keep-alive, or the relay connection.
    void StartConnect();
    // Leaves the relay room; a single-player battle not yet reported reports the leave.
    void Disconnect();
    // Ends the battle for this device: "EndGame" (false), the phase EndGame and the connection-lost window.
    // Only the first call acts.
    void ConnectionLost();
    bool IsConnectionLost() const { return connectionLost_; }

    // The connection-lost window's two ways out, both back to the main menu.
    void OkButton() override;
    void CloseModal() override;

    // Relay callbacks, installed when connecting.
    void OnMessage(MyRelay& relay, const Player* sender);
    void OnDisconnect(MyRelay& relay, DisconnectReasons reason);
    void OnHostChange(MyRelay& relay, const Player& host, bool ownStatusChanged);
    void OnGameFinished(MyRelay& relay, const RC_GameFinishedStatus& status);
    void onPlayerJoined(MyRelay& relay, const Player& player);
    void onPlayerExited(MyRelay& relay, const Player& player);
    void onNewTransaction(MyRelay& relay, const Player& player, const std::string& item);

protected:
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    // The frame's datagrams leave together at its end (the relay batches them).
    void LateUpdate() override;
    void OnDestroyInstance() override;

private:
    Routine CheckPing();
    Routine KeepAlive();
    Routine ConnectRoutine();
    Routine ConnectionWatchdog();
    Routine WaitReceiveLocalRobot(int32_t playerId, int32_t teamId, std::string robotId, int32_t skinId);
    Routine CreateBot(int32_t playerId);
    // The handshake after a lost connection seated this device again as `local`.
    void Rejoined(MyRelay& relay, const Player& local);

    template <class Message>
    void SendTo(uint16_t slot, const Message& message);
    template <class Message>
    void SendToHost(const Message& message);
    // Calls `send(slot)` for every member slot of the room in order; `humansOnly` skips the bots.
    template <class Send>
    void ToEachPlayer(bool humansOnly, Send&& send);

    void Receive(const PingMessage& m, const Player* sender);
    void Receive(const PongMessage& m, const Player* sender);
    void Receive(const CreateRequestMessage& m, const Player* sender);
    void Receive(const CreateMessage& m, const Player* sender);
    void Receive(const SpawnMessage& m, const Player* sender);
    void Receive(const ControlMessage& m, const Player* sender);
    void Receive(const ShotRequestMessage& m, const Player* sender);
    void Receive(const ShotMessage& m, const Player* sender);
    void Receive(const OnlyDamageMessage& m, const Player* sender);
    void Receive(const SpawnRocketMessage& m, const Player* sender);
    void Receive(const AccelerationMessage& m, const Player* sender);
    void Receive(const GameInfoMessage& m, const Player* sender);
    void Receive(const DeathMessage& m, const Player* sender);
    void Receive(const ServerRobotInfoMessage& m, const Player* sender);

    bool connectionLost_ = false;
    // The host sends every spawn twice, 0.2 s apart, since a lost one would leave the robot dead here for
    // good; the copy of a spawn already applied is dropped.
    struct SpawnSeen {
        int32_t spawnPointId = -1;
        float at = -1e9f;
    };
    static constexpr float kRepeatedSpawnWindow = 0.5f;  // seconds
    std::array<SpawnSeen, 16> spawnsSeen_;
    std::string dropped_;  // the reason of the latest dropped message, kept to reuse its buffer
};
