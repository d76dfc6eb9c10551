/*
 * Carries the battle over the relay: game code calls the send methods, and OnMessage parses what
 * arrives and hands it by type to a Receive overload, which drives the robots, the timer and the
 * score. The ClientSend methods address the host, and the ServerSend methods pass the host's
 * results to the members. The session starts when the map is loaded; ConnectRoutine fills in the
 * local id, team and host role before it raises isConnected, on which other routines wait.
 * Failures that end the battle go through ConnectionLost, which acts once. Offline battles use no
 * relay and only send keep-alives.
 */
#include "ClientThing.h"

#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/hud/ButtonUsageManager.h"
#include "battle/match/BotsManager.h"
#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"
#include "battle/match/GamePlayManager.h"
#include "battle/match/MatchCountdown.h"
#include "battle/score/RequestGameFinish.h"
#include "battle/score/Score.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/ui/Text.h"
#include "profile/GlobalStrings.h"
#include "relay_net/MyRelay.h"
#include "relay_net/RelayClock.h"

#include <cmath>
#include <variant>

using GamePlay::EventManager;
using GamePlay::EventManagerDataBase;
using GamePlay::GamePlayManager;
using GamePlay::GameStatusEnum;

namespace {

constexpr const char* kLostTitle = "НЕТ СВЯЗИ С СЕРВЕРОМ";
constexpr const char* kLostButton = "ЗАКРЫТЬ";
constexpr const char* kLostText = "ПРОВЕРЬТЕ ПОДКЛЮЧЕНИЕ К ИНТЕРНЕТУ";

class GameRelayClock final : public RelayClock {
public:
    // The time goes through 64 bits and is then cut to 32, so the value wraps to negative after
    // about 24.8 days of running. Readers must therefore use differences between two times, as the
    // pong handler does, and not compare them directly.
    int32_t NowMs() const override {
        return static_cast<int32_t>(static_cast<int64_t>(std::floor(Time::timeAsDouble() * 1000)));
    }
};

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

// Sets one bit per enabled member, at the position of its id: members 0, 2 and 5 give 1 + 4 + 32 =
// 37.
uint16_t MemberMask(const MyRelay& relay) {
    uint16_t mask = 0;
    for (const Player& p : relay.players())
        if (p.enabled) mask = static_cast<uint16_t>(mask | (1u << p.id));
    return mask;
}

// -1 stands for "not known", which differs from a team with 0 kills. The receiver of the game info
// leaves its score alone when either team's count is negative.
int32_t TeamKillsOrNone(const GamePlay::Score* score, int32_t team) {
    if (!score) return -1;
    auto it = score->teamKillingScore.find(team);
    return it == score->teamKillingScore.end() ? -1 : it->second;
}

}  // namespace

ClientThing::ClientThing() = default;
ClientThing::~ClientThing() = default;

const RelayClock& ClientThing::Clock() {
    // A local static is built on first use and lives until the process ends, so the pointer given
    // to MyRelay outlasts every relay.
    static const GameRelayClock clock;
    return clock;
}

void ClientThing::Awake() {
    // Puts the session state back to "not connected" before anything can read it. MapManager waits
    // on isConnected through the class, so a value left from an earlier battle would let it create
    // the game too early.
    LocalPlayerId = 0;
    LocalPlayerTeamId = 0;
    opponentTeamId = 1;
    IsServer = false;
    isConnected = false;
    isHaveHost = false;
    EventManager::StartListening(EventManagerDataBase::mapLoaded, this, &ClientThing::StartConnect);
}

void ClientThing::Start() {
    gamePlayManager = FindObjectOfType<IRobotServerControl>();
    syncGamePlay = FindObjectOfType<ISyncGamePlay>();
    score = GamePlay::Score::Instance();
    // StartConnect chooses between the relay and the keep-alive by this flag, so it has to be
    // settled before the map-loaded event arrives.
    Online = !GamePlay::GameInfo::IsSinglePlayer();
}

void ClientThing::OnDestroyInstance() {
    // Without this the event could still call into the destroyed object.
    EventManager::StopListening(EventManagerDataBase::mapLoaded, this, &ClientThing::StartConnect);
    Disconnect();
}

void ClientThing::FixedUpdate() {
    // The relay is driven at the fixed step, so its callbacks, and with them the Receive
    // overloads, run from here.
    if (Online && myrelay) myrelay->update();
}

void ClientThing::LateUpdate() {
    // What is sent after this (a later LateUpdate, the end of the frame) leaves with the next update().
    if (myrelay) myrelay->Flush();
}

// SendTo and ToEachPlayer use myrelay without checking it, so each public send method has to pass
// this test first.
bool ClientThing::IsReadyToSend() const { return Online && myrelay && myrelay->connected(); }

// ---- sending ---------------------------------------------------------------------------------------
// Every send below goes out only while the relay connection is up; in an offline battle, or before the
// connection and after it, it does nothing and nothing is kept for later.

template <class Message>
void ClientThing::SendTo(uint16_t slot, const Message& message) {
    // The three calls frame one message: the first names the receiver, the write adds the body and
    // the last closes it.
    myrelay->RelayBegin(false, slot);
    WriteMatchMessage(*myrelay, message);
    myrelay->RelayEnd();
}

template <class Message>
void ClientThing::SendToHost(const Message& message) {
    // A member that is not the host always addresses the host, whatever the receiver says.
    SendTo(0, message);
}

template <class Send>
void ClientThing::ToEachPlayer(bool humansOnly, Send&& send) {
    // Goes over the enabled members, the host's own entry included. The member id is also the slot
    // to send to, so a sender that wants to leave someone out compares the slot with a player id.
    for (const Player& p : myrelay->players()) {
        if (!p.enabled) continue;
        // Only a member that is a bot and nothing else has no device.
        if (humansOnly && p.flags == Player::Bot) continue;
        send(p.id);
    }
}

void ClientThing::Ping(int32_t playerId, int32_t timer, int32_t dataId) {
    if (!IsReadyToSend()) return;
    // Chooses the route by role and kind. A client sends both kinds to the host; the host sends a
    // ping to all enabled members but a pong only to the member that asked. The timer is passed on
    // unchanged, because it is the asker's own clock reading.
    const bool pong = dataId == static_cast<int32_t>(DataId::Pong);
    if (!myrelay->isServer()) {
        if (pong)
            SendToHost(PongMessage{timer});
        else
            SendToHost(PingMessage{playerId, timer});
    } else if (!pong) {
        ToEachPlayer(false, [&](uint16_t slot) { SendTo(slot, PingMessage{playerId, timer}); });
    } else if (playerId >= 0 && playerId < Player::MaxCount) {
        // The range is checked before the cast, since -1 would turn into slot 65535.
        SendTo(static_cast<uint16_t>(playerId), PongMessage{timer});
    }
}

void ClientThing::ClientSendCreateRobot(int32_t playerId, int32_t teamId, const std::string& robotId,
                                        int32_t skinId) {
    if (!IsReadyToSend()) return;
    SendToHost(CreateRequestMessage{playerId, teamId, robotId, skinId});
    // The first request for the local robot starts the routine that repeats it and watches for the
    // answer. That routine calls this method again, and the flag keeps the repeat from starting
    // another one.
    if (playerId == LocalPlayerId && !waitReceiveWasStarting)
        StartCoroutine(WaitReceiveLocalRobot(playerId, teamId, robotId, skinId));
}

void ClientThing::ServerSendCreateRobot(const SpawnInfoStructs& spawnInfoStructs, int32_t newPlayerId) {
    if (!IsReadyToSend()) return;
    // Stays 0 once the preparation is over or when the battle has no countdown display; otherwise
    // the new player takes the host's remaining seconds from it.
    float startTimer = 0;
    if (GamePlayManager::GameStatus == GameStatusEnum::Waiting ||
        GamePlayManager::GameStatus == GameStatusEnum::StartGame)
        if (auto* countdown = GamePlay::IMatchCountdown::Current()) startTimer = countdown->RemainingTime();
    // The new player is told of all robots and the others only of the new one. With members 0, 1
    // and 2 enabled, a record for each and 2 the newcomer, slot 2 gets three messages and slots 0
    // and 1 get one each.
    ToEachPlayer(false, [&](uint16_t slot) {
        const bool toNewPlayer = slot == newPlayerId;
        for (const SpawnPlayerInfoStruct& r : spawnInfoStructs.records()) {
            const bool isNew = r.playerId == newPlayerId;
            if (!toNewPlayer && !isNew) continue;
            // Each device names its own robot "UNIT", every other one "BOT".
            std::string robotId = toNewPlayer && isNew ? SwapModelWord(r.robotId, "BOT", "UNIT")
                                                       : SwapModelWord(r.robotId, "UNIT", "BOT");
            SendTo(slot, CreateMessage{r.playerId, r.teamId, std::move(robotId), r.skinId, r.spawnPointId,
                                       r.playerName, startTimer});
        }
    });
    Debug::Log("Sent Create Robot for player- {}", newPlayerId);
}

void ClientThing::ServerSendSpawnRobot(const SpawnInfoStructs& spawnInfoStructs, int32_t playerId,
                                       bool isNewPlayer) {
    if (!IsReadyToSend()) return;
    // May be null when the player has no record. The other members are then sent nothing, while an
    // owner on its first spawn still gets the whole table.
    const SpawnPlayerInfoStruct* own = spawnInfoStructs.Find(playerId);
    ToEachPlayer(false, [&](uint16_t slot) {
        // A robot's owner learns on its first spawn where every robot stands.
        if (isNewPlayer && slot == playerId) {
            for (const SpawnPlayerInfoStruct& r : spawnInfoStructs.records())
                SendTo(slot, SpawnMessage{r.playerId, r.spawnPointId});
        } else if (own) {
            SendTo(slot, SpawnMessage{playerId, own->spawnPointId});
        }
    });
    Debug::Log("Sent Spawn Robot for player- {}", playerId);
}

void ClientThing::ServerSendRobotTransform(const RobotTransform& robotTransform, int32_t playerId) {
    if (!IsReadyToSend()) return;
    // The message is the same for all receivers, so it is built once outside the loop. Pure bots
    // are left out, as nobody would display the movement.
    const ControlMessage message{playerId, robotTransform};
    ToEachPlayer(true, [&](uint16_t slot) { SendTo(slot, message); });
}

void ClientThing::ClientSendRobotTransform(const RobotTransform& robotTransform, int32_t playerId) {
    if (!IsReadyToSend()) return;
    SendToHost(ControlMessage{playerId, robotTransform});
}

void ClientThing::ServerSendShotAndDamage(int32_t playerId, int32_t targetPlayerId, float damage,
                                          float currentHp) {
    if (!IsReadyToSend()) return;
    // The shooter saw its own shot; it only learns what the shot did.
    ToEachPlayer(false, [&](uint16_t slot) {
        // Both messages hold the same four values. ShotMessage makes the receiver play the shot
        // and apply the damage, while OnlyDamageMessage applies just the damage.
        if (slot == playerId)
            SendTo(slot, OnlyDamageMessage{playerId, targetPlayerId, damage, currentHp});
        else
            SendTo(slot, ShotMessage{playerId, targetPlayerId, damage, currentHp});
    });
}

void ClientThing::ClientSendShot(int32_t playerId, int32_t targetPlayerId, Vector3 spawnPosition) {
    if (!IsReadyToSend()) return;
    SendToHost(ShotRequestMessage{playerId, targetPlayerId, spawnPosition});
}

void ClientThing::ServerSendOnlyDamage(int32_t playerId, int32_t targetPlayerId, float damage,
                                       float currentHp) {
    if (!IsReadyToSend()) return;
    // The attacker gets the same message as the others here, since there is no shot to replay.
    const OnlyDamageMessage message{playerId, targetPlayerId, damage, currentHp};
    ToEachPlayer(false, [&](uint16_t slot) { SendTo(slot, message); });
}

void ClientThing::ServerSendRocket(int32_t playerId, int32_t targetId, float spawnRotateY) {
    if (!IsReadyToSend()) return;
    const SpawnRocketMessage message{playerId, targetId, spawnRotateY};
    ToEachPlayer(false, [&](uint16_t slot) { SendTo(slot, message); });
}

void ClientThing::ClientSendRocket(int32_t playerId, int32_t targetId, float spawnRotateY) {
    if (!IsReadyToSend()) return;
    SendToHost(SpawnRocketMessage{playerId, targetId, spawnRotateY});
}

void ClientThing::ServerSendAcceleration(int32_t playerId) {
    if (!IsReadyToSend()) return;
    // The owner accelerated already; the host's own copy comes back and is ignored.
    const AccelerationMessage message{playerId};
    ToEachPlayer(false, [&](uint16_t slot) {
        // With host 0, an acceleration of player 3 goes to every enabled slot but 3, while one of
        // player 0 goes to all of them, slot 0 included.
        if (slot != playerId || playerId == LocalPlayerId) SendTo(slot, message);
    });
}

void ClientThing::ClientSendAcceleration(int32_t playerId) {
    if (!IsReadyToSend()) return;
    SendToHost(AccelerationMessage{playerId});
}

void ClientThing::ServerSendGameInfo(float gameTimer, int32_t gameStatus) {
    if (!IsReadyToSend()) return;
    // Each count travels with its team id, because the first pair is the host's own team, which
    // may be the receiver's opponent.
    const GameInfoMessage message{gameTimer,         gameStatus,
                                  LocalPlayerTeamId, TeamKillsOrNone(score, LocalPlayerTeamId),
                                  opponentTeamId,    TeamKillsOrNone(score, opponentTeamId)};
    ToEachPlayer(false, [&](uint16_t slot) { SendTo(slot, message); });
}

void ClientThing::ServerSendDeath(int32_t diedId, int32_t attackerId) {
    if (!IsReadyToSend()) return;
    const DeathMessage message{diedId, attackerId};
    ToEachPlayer(false, [&](uint16_t slot) { SendTo(slot, message); });
}

void ClientThing::ServerSendServerRobotInfo(int32_t playerId, float currentHp) {
    if (!IsReadyToSend()) return;
    // Kills and deaths are sent as 0 when the battle has no score object.
    const ServerRobotInfoMessage message{playerId, currentHp, score ? score->GetKills(playerId) : 0,
                                         score ? score->GetDeaths(playerId) : 0};
    ToEachPlayer(true, [&](uint16_t slot) { SendTo(slot, message); });
}

void ClientThing::SendScore(int teamWon) {
    // Only the host reports the result.
    if (!IsReadyToSend() || !myrelay->isServer()) return;
    // The loop takes a non-const reference because the tallies are written into the relay's own
    // member entries. That has to happen before GameFinished, which is passed nothing but the
    // winning team.
    for (Player& p : myrelay->players()) {
        if (!p.enabled || !p.connected || p.flags == Player::Bot) continue;
        // A player missing from the table is skipped, so its entry keeps the tallies it had.
        if (!score || !score->playerKillingScore.contains(p.id)) {
            Debug::Log("player == null");
            continue;
        }
        p.kills = score->GetKills(p.id);
        p.deaths = score->GetDeaths(p.id);
        Debug::Log("Sent score - {} , kills - {}", p.id, p.kills);
    }
    myrelay->GameFinished(teamWon);
    Debug::Log("Send score! Team - {} won", teamWon);
}

// ---- receiving -------------------------------------------------------------------------------------

void ClientThing::OnMessage(MyRelay& relay, const Player* sender) {
    // A null sender is passed on as a flag of its own with id 0, so the parser can tell it from
    // member 0. The mask tells it which member ids are in use at this moment.
    const MessageSource source{sender == nullptr, sender ? sender->id : uint16_t{0}, MemberMask(relay)};
    // A message the parser turns down is logged with the reason left in dropped_ and goes no
    // further, so the Receive overloads see only parsed ones.
    std::optional<MatchMessage> message = ParseMatchMessage(relay.RemainingBytes(), source, &dropped_);
    if (!message) {
        Debug::LogWarning(dropped_);
        return;
    }
    // The overload is chosen by the message type at compile time, so a type added to the variant
    // needs its own Receive or this line will not build.
    std::visit([&](const auto& m) { Receive(m, sender); }, *message);
}

void ClientThing::Receive(const PingMessage& m, const Player*) {
    // Answers with the sender's own timer value, so the two devices' clocks never need to agree.
    Ping(m.playerId, m.timer, static_cast<int32_t>(DataId::Pong));
}

void ClientThing::Receive(const PongMessage& m, const Player*) {
    // The subtraction is unsigned so that it stays right when the clock wraps. A ping sent at
    // 2147483640 and answered 10 ms later reads the clock as -2147483646, and the difference still
    // comes out as 10.
    const int32_t roundTrip =
        static_cast<int32_t>(static_cast<uint32_t>(Clock().NowMs()) - static_cast<uint32_t>(m.timer));
    if (pingText) pingText->text = fmt::format("Ping: {}ms", roundTrip);
    // Kept in seconds, the unit of the game timer it later corrects: 120 ms becomes 0.12.
    currentPing = static_cast<float>(roundTrip) / 1000;
}

void ClientThing::Receive(const CreateRequestMessage& m, const Player* sender) {
    if (!gamePlayManager || !sender) return;
    // The name comes from the relay's member entry, because the request carries none. No spawn
    // point is given here, unlike in the host's CreateMessage, which names one.
    gamePlayManager->CreateRobot(m.playerId, SwapModelWord(m.robotId, "UNIT", "BOT"), m.teamId,
                                 sender->username, m.skinId, std::nullopt);
}

void ClientThing::Receive(const CreateMessage& m, const Player*) {
    Debug::Log("Recive create robot for player - {}, spawnId{} robot id - {}", m.playerId, m.spawnPointId,
               m.robotId);
    if (!gamePlayManager) return;
    gamePlayManager->CreateRobot(m.playerId, m.robotId, m.teamId, m.playerName, m.skinId, m.spawnPointId);
    const Player& member = myrelay->players()[static_cast<size_t>(m.playerId)];
    const bool isBot = member.flags == Player::Bot;
    if (!isBot && m.playerId == LocalPlayerId) {
        // Ends the wait in WaitReceiveLocalRobot, which would otherwise report the connection as
        // lost when its time runs out.
        isReceiveLocalPlayerRobotr = true;
        if (auto* countdown = GamePlay::IMatchCountdown::Current()) countdown->SetRemainingTime(m.startTimer);
        return;
    }
    // A member who is not connected has its robot driven as a bot.
    gamePlayManager->ChangRobotControl(m.playerId, isBot || !member.connected);
}

void ClientThing::Receive(const SpawnMessage& m, const Player*) {
    // Ids outside the table skip the repeat check but are still passed on to SpawnRobot.
    if (m.playerId >= 0 && m.playerId < static_cast<int32_t>(spawnsSeen_.size())) {
        SpawnSeen& seen = spawnsSeen_[static_cast<size_t>(m.playerId)];
        const float now = Time::time();
        // Drops a second spawn at the same point within the window. A different point passes at
        // once, and a dropped repeat does not renew the time, so the window runs from the last
        // accepted spawn.
        if (seen.spawnPointId == m.spawnPointId && now - seen.at < kRepeatedSpawnWindow) return;
        seen = {m.spawnPointId, now};
    }
    if (gamePlayManager) gamePlayManager->SpawnRobot(m.playerId, true, m.spawnPointId);
}

void ClientThing::Receive(const ControlMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->SyncRobotTransform(m.playerId, m.robotTransform);
}

void ClientThing::Receive(const ShotRequestMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->SyncShoot(m.playerId, m.targetPlayerId);
}

void ClientThing::Receive(const ShotMessage& m, const Player*) {
    if (!gamePlayManager) return;
    // The shot is played first and its damage applied after it.
    gamePlayManager->SyncShoot(m.playerId, m.targetPlayerId);
    gamePlayManager->SyncDamage(m.playerId, m.targetPlayerId, m.damage, m.currentHp);
}

void ClientThing::Receive(const OnlyDamageMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->SyncDamage(m.attackerId, m.targetId, m.damage, m.currentHp);
}

void ClientThing::Receive(const SpawnRocketMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->SyncRocket(m.playerId, m.spawnRotateY, m.targetId);
}

void ClientThing::Receive(const AccelerationMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->SyncAcceleration(m.playerId);
}

void ClientThing::Receive(const GameInfoMessage& m, const Player*) {
    if (syncGamePlay) {
        // The status is compared with the local one, so a message repeating a state already
        // reached starts nothing again. A device that never saw StartGame gets its timer started
        // together with the game. The timer correction depends on the order of the enum values;
        // with a ping of 0.12 a host clock of 90 becomes 89.94.
        const auto status = static_cast<GameStatusEnum>(m.gameStatus);
        if (status == GameStatusEnum::GameRunning &&
            GamePlayManager::GameStatus != GameStatusEnum::GameRunning) {
            syncGamePlay->StartGameTimer();
            syncGamePlay->RunGame();
        }
        if (status == GameStatusEnum::StartGame && GamePlayManager::GameStatus != GameStatusEnum::StartGame)
            syncGamePlay->StartGameTimer();
        // The host's clock, moved on by the half of the round trip the message took.
        if (status >= GameStatusEnum::GameRunning)
            syncGamePlay->SyncGameTimer(m.gameTimer - currentPing * 0.5f);
    }
    // Both counts must be known, as the host sends -1 for a team it has no tally for.
    if (score && m.teamAKills >= 0 && m.teamBKills >= 0)
        score->UpdateGameScore(m.teamA, m.teamAKills, m.teamB, m.teamBKills);
}

void ClientThing::Receive(const DeathMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->RobotDied(m.diedId, m.attackerId);
}

void ClientThing::Receive(const ServerRobotInfoMessage& m, const Player*) {
    if (gamePlayManager) gamePlayManager->SyncRobotInfo(m.playerId, m.currentHp, m.kills, m.deaths);
}

// ---- the session -----------------------------------------------------------------------------------

void ClientThing::StartConnect() {
    if (!Online) {
        // An offline battle has no relay traffic, so only the keep-alive runs.
        StartCoroutine(KeepAlive());
        return;
    }
    Debug::Log("Start connection");
    StartCoroutine(ConnectRoutine());
    StartCoroutine(CheckPing());
}

Routine ClientThing::KeepAlive() {
    for (;;) {
        // Looked up again on each pass, because the report may be gone or the score sent by the
        // time the wait ends; either one ends the routine.
        GamePlay::GameFinishReport* report = GamePlay::GameFinishReport::Instance();
        if (!report || report->isSentScore) co_return;
        if (report->sender) report->sender->SendKeepAlive();
        co_await WaitForSeconds{kKeepAliveInterval};
    }
}

Routine ClientThing::CheckPing() {
    for (;;) {
        // The loop outlives a lost connection: it stays silent while the relay is down and goes on
        // pinging after a reconnect.
        if (myrelay && myrelay->connected())
            Ping(LocalPlayerId, Clock().NowMs(), static_cast<int32_t>(DataId::Ping));
        co_await WaitForSeconds{kPingInterval};
    }
}

Routine ClientThing::ConnectRoutine() {
    co_await NextFrame{};
    myrelay = std::make_unique<MyRelay>(&Clock());
    // The host sends hundreds of datagrams per fixed step: one system call per ring's worth.
    myrelay->BatchDatagrams = true;
    const std::string ip = GamePlay::GameInfo::GetIp();
    const int32_t port = GamePlay::GameInfo::GetPort();
    Debug::Log("ip - {} , port - {}", ip, port);
    // The callbacks are set before connect(), so that no join or message can arrive without a
    // handler. They capture this, which works because the relay belongs to this object.
    myrelay->onMessage = [this](MyRelay& r, const Player* sender) { OnMessage(r, sender); };
    myrelay->onDisconnect = [this](MyRelay& r, DisconnectReasons reason) { OnDisconnect(r, reason); };
    myrelay->onHostChange = [this](MyRelay& r, const Player& host, bool changed) {
        OnHostChange(r, host, changed);
    };
    myrelay->onGameFinished = [this](MyRelay& r, const RC_GameFinishedStatus& s) { OnGameFinished(r, s); };
    myrelay->onPlayerJoined = [this](MyRelay& r, const Player& p) { onPlayerJoined(r, p); };
    myrelay->onPlayerExited = [this](MyRelay& r, const Player& p) { onPlayerExited(r, p); };
    myrelay->onNewTransaction = [this](MyRelay& r, const Player& p, const std::string& item) {
        onNewTransaction(r, p, item);
    };
    myrelay->connect(ip, port, GamePlay::GameInfo::GetToken());
    // Started after connect(), so the timeout counts from the attempt itself.
    StartCoroutine(ConnectionWatchdog());

    while (!myrelay->connected()) co_await NextFrame{};
    const Player* local = myrelay->local_player();
    IsServer = myrelay->isServer();
    LocalPlayerId = local ? local->id : 0;
    LocalPlayerTeamId = local ? local->team : 0;
    // There are two teams, 0 and 1: for local team 0 the opponent is 1, otherwise 0.
    opponentTeamId = LocalPlayerTeamId == 0 ? 1 : 0;
    Debug::Log("Local player id - {} , is Server - {}", LocalPlayerId, TrueFalse(IsServer));
    // Must come after the ids, the teams and IsServer are filled in. MapManager and CreateBot wait
    // on this flag and go on as soon as it is set, so raising it earlier would let them work with
    // the values from Awake.
    isConnected = true;
    if (IsServer) isHaveHost = true;
}

Routine ClientThing::ConnectionWatchdog() {
    float timer = 0;
    // Covers the first connection only, since the loop ends once isConnected is set. Later losses
    // are handled in OnDisconnect.
    while (!isConnected) {
        co_await NextFrame{};
        // Tested again after the wait, so a connection made during the last frame wins over the
        // timeout.
        if (isConnected) co_return;
        timer += Time::deltaTime();
        if (timer >= kConnectTimeout) {
            ConnectionLost();
            co_return;
        }
    }
}

// The robot id is taken by value because the routine goes on after its caller has returned; a
// reference could then point at a string that no longer exists.
Routine ClientThing::WaitReceiveLocalRobot(int32_t playerId, int32_t teamId, std::string robotId,
                                           int32_t skinId) {
    // Must be set before the repeat below, or ClientSendCreateRobot would start another copy of
    // this routine.
    waitReceiveWasStarting = true;
    co_await WaitForSeconds{kCreateResendDelay};
    ClientSendCreateRobot(playerId, teamId, robotId, skinId);
    // The limit starts after the repeat, so the whole wait is kCreateResendDelay plus
    // kLocalRobotTimeout.
    float left = kLocalRobotTimeout;
    while (!isReceiveLocalPlayerRobotr) {
        co_await NextFrame{};
        if (isReceiveLocalPlayerRobotr) co_return;
        left -= Time::deltaTime();
        if (left <= 0) {
            ConnectionLost();
            co_return;
        }
    }
}

void ClientThing::ConnectionLost() {
    // The connect timeout, the robot timeout, a disconnect and a failed rejoin can all lead here,
    // some of them in the same battle. The flag keeps the end event and the window from coming
    // twice.
    if (connectionLost_) return;
    connectionLost_ = true;
    Debug::Log("Connection lost");
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, false);
    GamePlayManager::GameStatus = GameStatusEnum::EndGame;
    if (auto* window = GameHUD::ModalWindowManager::Instance())
        window->Initial(this, kLostTitle, kLostButton, kLostText);
    else
        Debug::LogWarning("ConnectionLost: no modal window in the battle to say so");
}

void ClientThing::OkButton() {
    // Pressing the button and closing the window do the same: the battle cannot go on, so both
    // lead to the menu.
    if (auto* leave = GamePlay::ButtonUsageManager::Instance()) leave->BackToMenu();
}

void ClientThing::CloseModal() {
    if (auto* leave = GamePlay::ButtonUsageManager::Instance()) leave->BackToMenu();
}

void ClientThing::OnDisconnect(MyRelay& relay, DisconnectReasons reason) {
    Debug::Log("On disconnect");
    // After the end of the game a disconnect is expected, so it neither reconnects nor shows the
    // window.
    if (relay.game_ended()) return;
    // Only a lost connection is worth another try; any other reason ends the battle at once.
    if (reason != DisconnectReasons::DC_LOST_CONNECTION) {
        Debug::LogWarning("Kicked from the server. Reason: {}", RelayWire::Name(reason));
        ConnectionLost();
        return;
    }
    // The count is raised before the test, so exactly kReconnects retries are made: with a limit
    // of 3, the fourth loss gives up. A successful rejoin does not set it back.
    if (++connect_attempts > kReconnects) {
        Debug::LogWarning("Connection lost. Giving up.");
        ConnectionLost();
        return;
    }
    Debug::LogWarning("Connection lost. Reconnecting...");
    relay.reconnect();
}

void ClientThing::OnHostChange(MyRelay& relay, const Player&, bool ownStatusChanged) {
    Debug::Log("Change Host");
    if (!ownStatusChanged)
        Debug::Log("Host changed, but it doesn't affect us.");
    else if (relay.isServer())
        Debug::Log("We're the server now.");
    else
        Debug::Log("We're not the server anymore?");
    // Updated before the event, so listeners that read IsServer see the new role. The event is
    // raised even when this device's own role stays the same.
    IsServer = relay.isServer();
    EventManager::TriggerEvent(EventManagerDataBase::HostChange);
}

void ClientThing::OnGameFinished(MyRelay& relay, const RC_GameFinishedStatus& status) {
    const Player* local = relay.local_player();
    // These branches only write to the log; a winning team of -1 means a draw.
    if (local && status.team_won == local->team)
        Debug::Log("We won.");
    else if (status.team_won == -1)
        Debug::Log("Draw.");
    else
        Debug::Log("We've lost.");
    Debug::Log("{} frags, {} deaths.", status.kills, status.deaths);
}

void ClientThing::onPlayerJoined(MyRelay& relay, const Player& player) {
    Debug::Log("Joined - {} , player flag - {}", player.id, player.flags);
    // Bots are sorted out first, then this device's own entry, so the rest below deals with other
    // people's devices only.
    if (player.flags == Player::Bot) {
        StartCoroutine(CreateBot(player.id));
        return;
    }
    if (&player == relay.local_player()) {
        // On the first join isConnected is still false and ConnectRoutine does the setup; when it
        // is already true, this is a return after a loss.
        if (isConnected) Rejoined(relay, player);
        return;
    }
    Debug::Log("{} Joined", player.username);
    // Its robot follows that player's messages from now on.
    if (gamePlayManager) gamePlayManager->ChangRobotControl(player.id, false);
    if (player.flags == Player::Host) isHaveHost = true;
}

void ClientThing::Rejoined(MyRelay& relay, const Player& local) {
    // Robots are keyed by member id: a relay that seats this device elsewhere (one restarted without
    // the room's members) leaves nothing this battle can go on with.
    if (local.id != LocalPlayerId) {
        Debug::LogWarning("Back on the relay as member {} instead of {}; the battle cannot go on", local.id,
                          LocalPlayerId);
        ConnectionLost();
        return;
    }
    // The room chose another host while this device was away, or made it the host.
    if (relay.isServer() != IsServer) OnHostChange(relay, local, true);
}

Routine ClientThing::CreateBot(int32_t playerId) {
    while (!isConnected) co_await NextFrame{};
    // Clients create nothing: the host's Create brings them the bot.
    if (!IsServer || !myrelay || !gamePlayManager) co_return;
    const Player& member = myrelay->players()[static_cast<size_t>(playerId)];
    const int skins = GamePlay::GameInfo::GetSkinsCount();
    // Skin 0 is used when there are none to choose from, which avoids drawing from an empty range.
    const int skin = skins > 0 ? Random::Range(0, skins) : 0;
    const auto& models = GamePlay::BotsManager::botsResourceNames;
    const auto& names = GamePlay::BotsManager::botsNames;
    // Bots take models and names in list order. Past the end the fixed ones are used: with three
    // models, the fourth bot has index 3 and becomes "BOT_0".
    const auto index = static_cast<size_t>(botsCount);
    const std::string model = index < models.size() ? models[index] : "BOT_0";
    const std::string name = index < names.size() ? names[index] : "Berserker";
    Debug::Log("Bot team - {}", member.team);
    gamePlayManager->CreateRobot(playerId, model, member.team, name, skin, std::nullopt);
    // Comes after CreateRobot, because the robot has to exist before its control can be changed.
    gamePlayManager->ChangRobotControl(playerId, true);
    Debug::Log("Bot joined");
    // Counts only the bots this device created as host.
    ++botsCount;
}

void ClientThing::onPlayerExited(MyRelay&, const Player& player) {
    Debug::Log("{} Exited", player.username);
    // The robot stays in the battle, driven as a bot.
    if (gamePlayManager) gamePlayManager->ChangRobotControl(player.id, true);
}

void ClientThing::onNewTransaction(MyRelay&, const Player& player, const std::string& item) {
    Debug::Log("Transaction");
    // Each member may hear of the purchase, but only the host resets the cooldown.
    if (!IsServer) return;
    if (item != GlobalStrings::resurrect) {
        Debug::Log("Unknown item: {}", item);
        return;
    }
    Debug::Log("{} paid for instant respawn.", player.username);
    if (auto* abilities = GamePlay::RobotsAbilitiesManager::Instance()) abilities->ResetCd(player.id);
}

// ---- leaving ---------------------------------------------------------------------------------------

void ClientThing::Disconnect() {
    // The relay is null when the battle is left before ConnectRoutine made it, and in offline
    // battles.
    if (myrelay) {
        myrelay->disconnect();
        isConnected = false;
        Debug::Log("Disconnect");
    }
    // An online battle's result reaches the backend through the relay.
    if (!Online) {
        GamePlay::GameFinishReport* report = GamePlay::GameFinishReport::Instance();
        // Leaving an offline battle early still reports it; isSentScore prevents a second report
        // once the score has gone out.
        if (report && !report->isSentScore) GamePlay::RequestGameFinish(true);
    }
}
