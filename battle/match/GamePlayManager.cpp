/*
 * Runs a match from the loaded battlefield to the end of the clock. MapLoaded shuffles the spawn
 * points, StartGame sets the clock and starts the countdown, RunGame opens the running phase and
 * Update counts down to EndGame. CreateRobot enters a robot in maps keyed by player id;
 * SpawnRobot, Spawn and RobotSpiritMode then bring it into play, and RobotDied takes it out and
 * hands it on for respawn. The host sends its decisions through clientThing, and the Sync methods
 * apply such messages to the robots' sync components. The battlefield must be loaded before robots
 * are created, or they get neither a spawn point nor an anchor.
 */
#include "GamePlayManager.h"

#include "DeadRobotsManager.h"
#include "EventManager.h"
#include "GameInfo.h"
#include "GamePlayConstants.h"
#include "MatchCountdown.h"
#include "SpawnPointsManager.h"
#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/content/ArenaContent.h"
#include "battle/content/LoadResourcesManager.h"
#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotSkinController.h"

#include "battle/net/ClientThing.h"
#include "battle/net/SyncControlServer.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"

#include <algorithm>
#include <utility>

namespace GamePlay {

namespace {
constexpr const char* kStartCountdownText = "МАТЧ НАЧНЁТСЯ ЧЕРЕЗ";
constexpr float kDeathResendDelay = 0.2f;  // seconds between the two copies of a death report
// Seconds between the two copies of a spawn: a datagram may be lost, and a robot whose spawn was lost
// would stay dead on that device.
constexpr float kSpawnResendDelay = 0.2f;
constexpr float kRespawnSpawnDelay = 1;  // seconds between a respawn request and the robot showing
}  // namespace

GamePlayManager::GamePlayManager() = default;
GamePlayManager::~GamePlayManager() = default;

// IsHost and IsClient are both false in single player. Code that must run wherever decisions are
// made locally therefore tests !IsClient(), which covers single player and host, while sending
// tests IsHost().
bool GamePlayManager::IsHost() const { return ClientThing::Online && ClientThing::IsServer; }
bool GamePlayManager::IsClient() const { return ClientThing::Online && !ClientThing::IsServer; }

void GamePlayManager::Awake() {
    EventManager::StartListening(EventManagerDataBase::b_CreateGame, this, &GamePlayManager::StartGame);
    EventManager::StartListening(EventManagerDataBase::mapLoaded, this, &GamePlayManager::MapLoaded);
}

// The phase is static and outlives the controller. Without this reset a new match could begin in
// EndGame, where SpawnRobot refuses every spawn.
void GamePlayManager::OnEnable() { GameStatus = GameStatusEnum::Waiting; }

void GamePlayManager::Start() {
    // These stay null until Start has run and may be null afterwards, so each use tests them
    // first.
    clientThing = ClientThing::Instance();
    robotsAbilitiesManager = RobotsAbilitiesManager::Instance();
    score = FindObjectOfType<IMatchScore>();
}

void GamePlayManager::OnDestroyInstance() {
    // Keep this in step with Awake: the listeners are registered with a plain pointer to this
    // object, which must not be called once it is gone.
    EventManager::StopListening(EventManagerDataBase::b_CreateGame, this, &GamePlayManager::StartGame);
    EventManager::StopListening(EventManagerDataBase::mapLoaded, this, &GamePlayManager::MapLoaded);
}

// ---- battlefield and spawn points ------------------------------------------------------------------

void GamePlayManager::MapLoaded() {
    // Cleared first so that a battlefield without a SpawnPointsManager leaves no pointers to the
    // previous one's transforms.
    spawnPoints.clear();
    if (auto* manager = FindObjectOfType<SpawnPointsManager>()) spawnPoints = manager->spawnPoints;
    CalculateRandomSpawnId();
    GameObject* anchor = GameObject::FindWithTag(ArenaContent::kAnchorTag);
    parentAnchor = anchor ? &anchor->transform() : nullptr;
}

void GamePlayManager::CalculateRandomSpawnId() {
    const int n = static_cast<int>(spawnPoints.size());
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i) order[i] = i;
    // The last entry is never drawn as j: the order is not uniform, and it is meant to be exactly this.
    for (int i = 0; i < n; ++i) {
        // With four points j is 0, 1 or 2. Draws of 2, 0, 1, 0 turn 0 1 2 3 into 3 0 2 1. Swapping
        // keeps every id in the list exactly once. A single point skips the draw, since its range
        // would be empty.
        const int j = n > 1 ? Random::Range(0, n - 1) : 0;
        std::swap(order[i], order[j]);
    }
    randomSpawnPoints = std::move(order);
}

Transform* GamePlayManager::GetSpawnPoint(std::optional<int>& spawnPoint, int playerId) {
    int id = playerId;
    if (randomSpawnPoints && !randomSpawnPoints->empty()) {
        // Walks the shuffled list and wraps round: with 3 0 2 1, five calls from the start give 3,
        // 0, 2, 1, 3. A point is thus reused only after all the others have been handed out. With
        // an empty list the player id serves as the spawn point id.
        id = (*randomSpawnPoints)[currentSpawnPoint];
        currentSpawnPoint = (currentSpawnPoint + 1) % static_cast<int>(randomSpawnPoints->size());
    }
    // Written even when no spawn point has this id, so the optional holds a value after every
    // call. SpawnRobot relies on that when it dereferences it for the spawn record.
    spawnPoint = id;
    if (id < 0 || id >= static_cast<int>(spawnPoints.size())) return nullptr;
    return spawnPoints[id];
}

// ---- phases and clock ------------------------------------------------------------------------------

void GamePlayManager::StartGame(bool isOnline) {
    // The clock is set before the countdown starts because StartGameTimer sends it to the other
    // devices.
    GameTimer = GamePlayConstants::GetGameTime();
    if (isOnline)
        StartCoroutine(StartGameRoutine());
    else
        StartGameTimer();
}

Routine GamePlayManager::StartGameRoutine() {
    while (!ClientThing::isConnected) co_await NextFrame{};
    // A client starts its countdown when the host's game information reports the start.
    if (ClientThing::IsServer) StartGameTimer();
}

void GamePlayManager::StartGameTimer() {
    GameStatus = GameStatusEnum::StartGame;
    // Sent after the phase change, so the message already carries StartGame.
    if (IsHost() && clientThing) clientThing->ServerSendGameInfo(GameTimer, static_cast<int32_t>(GameStatus));
    if (auto* timer = IMatchCountdown::Current()) {
        // On a client the callback stays empty: its countdown is only a display, and the running
        // phase waits for a call to RunGame from outside. Elsewhere the callback holds a Ref and
        // tests it, since the controller may be gone when the countdown ends.
        std::function<void()> callback;
        if (!IsClient())
            callback = [self = Ref<GamePlayManager>(this)] {
                if (self) self->RunGame();
            };
        timer->StartTimer(std::move(callback), GamePlayConstants::GetPreparationTime(), kStartCountdownText);
    } else if (!IsClient()) {
        // With no display nothing would ever call the callback and the match would stay in
        // StartGame. A client needs no such fallback because it doesn't start the match itself.
        Debug::LogError("GamePlayManager: no countdown display in the battle; the match starts at once");
        RunGame();
    }
}

void GamePlayManager::RunGame() {
    // Closes a countdown that is still showing, as can happen on a client told to run before its
    // own display has finished.
    if (auto* timer = IMatchCountdown::Current()) timer->StopTimer();
    EventManager::TriggerEvent(EventManagerDataBase::StartGame);
    GameStatus = GameStatusEnum::GameRunning;
}

void GamePlayManager::SyncGameTimer(float timer) { GameTimer = timer; }

void GamePlayManager::Update() {
    if (GameStatus != GameStatusEnum::GameRunning) return;
    // The clock is tested before it is reduced, so the match ends one frame after time runs out.
    // At 0.01 left and a frame of 0.02 it becomes -0.01, and the next frame sets it to 0 and ends
    // the match.
    if (GameTimer > 0) {
        GameTimer -= Time::deltaTime();
    } else {
        GameStatus = GameStatusEnum::EndGame;
        GameTimer = 0;
        Debug::Log("End game!");
        EventManager::TriggerEvent(EventManagerDataBase::EndGame, true);
    }
    // Placed after the branch so that the frame which ends the match still reports EndGame with a
    // clock of 0. Later frames return at the top, so this line sends that state just once.
    if (IsHost() && clientThing) clientThing->ServerSendGameInfo(GameTimer, static_cast<int32_t>(GameStatus));
}

void GamePlayManager::FixedUpdate() {
    // Health goes out on every fixed step in all phases except EndGame, including the wait and the
    // countdown.
    if (!IsHost() || GameStatus == GameStatusEnum::EndGame || !clientThing) return;
    for (auto& [playerId, robot] : AllRobots)
        if (robot) clientThing->ServerSendServerRobotInfo(playerId, robot->CurrentHp);
}

// ---- robots ----------------------------------------------------------------------------------------

int GamePlayManager::CreateRobot(int playerId, const std::string& robotId, int teamId,
                                 const std::string& name, int skinId, std::optional<int> spawnId) {
    const Template* robotTemplate = LoadResourcesManager::GetRobotPref(robotId);
    // The player id is the key, so a repeated request creates no second robot. The same id is
    // returned on success and on failure; a caller that needs to know must look in AllRobots.
    if (AllRobots.contains(playerId)) {
        Debug::LogWarning("Current player already exists!");
        return playerId;
    }
    if (!robotTemplate) return playerId;

    Transform* spawnPoint = nullptr;
    // A given id is used as it is and doesn't advance the cycle; one outside the list leaves the
    // robot at the default position. Without an id, GetSpawnPoint writes its choice back into
    // spawnId, which then goes into the spawn record and on to SpawnRobot.
    if (spawnId) {
        if (*spawnId >= 0 && *spawnId < static_cast<int>(spawnPoints.size()))
            spawnPoint = spawnPoints[*spawnId];
    } else {
        spawnPoint = GetSpawnPoint(spawnId, playerId);
    }
    const bool isLocal = playerId == ClientThing::LocalPlayerId;

    const Vector3 position = spawnPoint ? spawnPoint->position() : Vector3();
    const Quaternion rotation = spawnPoint ? spawnPoint->rotation() : Quaternion::identity();
    GameObject* copy = Object::Instantiate(*robotTemplate, position, rotation, parentAnchor);
    // Every robot of an online battle is kept in step by a sync component (a single-player battle gets
    // none); it wakes while the copy is still active, so that verdicts before the first spawn find the robot.
    if (ClientThing::Online && !copy->GetComponent<ISyncControlServer>())
        copy->AddComponent<SyncControlServer>();
    copy->SetActive(false);
    auto* robot = copy->GetComponent<RobotBehaviour>();
    if (!robot) {
        Debug::LogError("CreateRobot: the template \"{}\" makes no robot", robotId);
        Object::Destroy(copy);
        return playerId;
    }

    // The maps are filled only after the RobotBehaviour check, so a template that makes no robot
    // leaves no entry behind and the id stays free.
    robotsNames[playerId] = name;
    IsFirstSpawn[playerId] = true;
    AllRobots[playerId] = robot;

    // The local robot takes its look from the profile and ignores skinId, but the spawn record
    // below still carries skinId. The two must agree for other devices to show the same look.
    const std::optional<std::string> skin =
        isLocal ? GameInfo::GetPlayerRobotSkin() : GameInfo::GetRobotSkin(skinId);
    if (auto* skinController = copy->GetComponent<RobotSkinController>()) skinController->ChangeSkin(skin);

    if (ClientThing::Online) {
        if (auto* sync = copy->GetComponent<ISyncControlServer>()) {
            sync->SetPlayerId(playerId);
            syncControlsServer[playerId] = sync;
        }
        // Every device keeps the records, so that one that becomes host can tell a newcomer about every
        // robot; only the host sends them.
        spawnInfoStructs.Set({playerId, spawnId.value_or(playerId), robotId, skinId, teamId, name});
        if (ClientThing::IsServer && clientThing) {
            // The record has to be stored before this call, which passes the whole table and the
            // player id. The game information follows so that receivers also get the current clock
            // and phase.
            clientThing->ServerSendCreateRobot(spawnInfoStructs, playerId);
            clientThing->ServerSendGameInfo(GameTimer, static_cast<int32_t>(GameStatus));
        }
    }

    robot->Initial(playerId, teamId);
    EventManager::TriggerEvent(EventManagerDataBase::i_b_UpdatePlayerArray, playerId, true);
    if (deadRobotsManager) deadRobotsManager->AddDeadRobot(playerId, robot->robotId, skin);

    // Passing spawnId on keeps the point chosen above, so the cycle isn't advanced twice for one
    // robot. On a client the robot stays inactive until SpawnRobot is called with isSync true.
    if (!IsClient()) SpawnRobot(playerId, false, spawnId);

    if (isLocal && playerManager) playerManager->SetPlayer(robot);
    return playerId;
}

void GamePlayManager::SpawnRobot(int playerId, bool isSync, std::optional<int> spawnPointId) {
    if (GameStatus == GameStatusEnum::EndGame) return;
    // isSync marks a spawn ordered by the host. A client ignores any other request, so its robots
    // appear only on the host's word.
    if (!isSync && IsClient()) return;
    auto it = AllRobots.find(playerId);
    if (it == AllRobots.end() || !it->second) {
        Debug::LogWarning("SpawnRobot: no robot for player {}", playerId);
        return;
    }
    RobotBehaviour* robot = it->second.get();
    // Copied now because the Spawn routine clears the flag, while both the message and the delay
    // below need the value from before this spawn.
    const bool firstSpawn = IsFirstSpawn[playerId];

    if (IsHost()) {
        if (!firstSpawn) {
            // For a respawn the host picks the point here and stores it in the record before
            // SendSpawn reads it, so the other devices are told the same place. The code below
            // then finds the id set and doesn't draw again. A first spawn needs none of this,
            // since CreateRobot has already written the record.
            if (!spawnPointId) GetSpawnPoint(spawnPointId, playerId);
            if (SpawnPlayerInfoStruct* info = spawnInfoStructs.Find(playerId))
                info->spawnPointId = *spawnPointId;
        }
        StartCoroutine(SendSpawn(playerId, firstSpawn));
    }

    Transform* spawnPoint = nullptr;
    if (spawnPointId) {
        if (*spawnPointId >= 0 && *spawnPointId < static_cast<int>(spawnPoints.size()))
            spawnPoint = spawnPoints[*spawnPointId];
    } else {
        // Reached when nobody has chosen a point yet, as in a single-player respawn without an id.
        spawnPoint = GetSpawnPoint(spawnPointId, playerId);
    }
    // A first spawn has no delay. A respawn waits on each device by itself, as the host's message
    // leaves without waiting for the host's own delay.
    StartCoroutine(
        Spawn(playerId, robot, robot->transform(), spawnPoint, firstSpawn ? 0 : kRespawnSpawnDelay));
}

Routine GamePlayManager::Spawn(int playerId, RobotBehaviour* robotPtr, Transform* robotTransform,
                               Transform* spawnPoint, float prepareTimer) {
    // A Ref is held because the robot may be destroyed during the wait; it is tested again before
    // use.
    Ref<RobotBehaviour> robot = robotPtr;
    // Without a spawn point the robot stays where it is, so a respawn would happen at the place of
    // death.
    if (spawnPoint && robotTransform)
        robotTransform->SetPositionAndRotation(spawnPoint->position(), spawnPoint->rotation());
    robot->PrepareToSpawn();
    co_await WaitForSeconds{prepareTimer};
    // A respawn whose wait crosses the end of the match does not happen: the match locked movement for good.
    if (!robot || GameStatus == GameStatusEnum::EndGame) co_return;

    robot->Spawn();
    const bool isLocal = playerId == ClientThing::LocalPlayerId;
    // Only a respawn stops the countdown. On a first spawn the display may be counting down to the
    // match start, and its callback is what calls RunGame.
    if (!IsFirstSpawn[playerId] && isLocal)
        if (auto* timer = IMatchCountdown::Current()) timer->StopTimer();
    EventManager::TriggerEvent(EventManagerDataBase::rb_int_SpawnRobot, robot.get(), playerId);
    // Cleared after the spawn event, so a listener called from it can still tell a first spawn
    // from a respawn.
    IsFirstSpawn[playerId] = false;
    if (isLocal) EventManager::TriggerEvent(EventManagerDataBase::b_LocalPlayerRobotEnabled, true);
    StartCoroutine(RobotSpiritMode(playerId));
}

Routine GamePlayManager::RobotSpiritMode(int playerId) {
    Ref<RobotBehaviour> robot = AllRobots[playerId];
    if (!robot) co_return;
    robot->SpiritMode(true);
    // A robot spawned before the start stays protected through the countdown, and the driving time
    // is counted only from there. With the built-in 3 and 2 seconds, one spawned as the countdown
    // begins is protected for about 5 seconds, and one respawned in mid-match for 2.
    while (GameStatus == GameStatusEnum::Waiting || GameStatus == GameStatusEnum::StartGame)
        co_await NextFrame{};
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, playerId, true);
    co_await WaitForSeconds{GamePlayConstants::GetDrivingTime()};
    // Sent even if the robot has gone in the meantime, so listeners that were told true also get
    // the matching false. Only the call on the robot itself needs the test.
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, playerId, false);
    if (robot) robot->SpiritMode(false);
}

// ---- deaths ----------------------------------------------------------------------------------------

void GamePlayManager::RobotDied(RobotBehaviour* diedRobot, RobotBehaviour* attackerRobot) {
    // Only the host drops deaths once the match has ended. A client still applies a report that
    // arrives after its own clock has run out.
    if (IsHost() && GameStatus == GameStatusEnum::EndGame) return;
    if (!diedRobot) return;
    // One death can be reported more than once, since the host sends each report twice and
    // SyncDamage may also lead here. Without this test the repeat would score and announce the
    // kill again.
    if (!diedRobot->IsAlive()) {
        Debug::LogWarning("Robot Already dead");
        return;
    }
    const int diedId = diedRobot->playerId;
    // A death without an attacker is booked to the robot itself: if player 7 dies this way, the
    // score event gets 7 and 7. Listeners can recognise the case by the equal ids.
    const int attackerId = attackerRobot ? attackerRobot->playerId : diedId;
    // The routine runs on the match controller and not on the robot, which is made inactive on the
    // next line.
    if (IsHost()) StartCoroutine(SendDeath(diedId, attackerId));
    diedRobot->gameObject()->SetActive(false);
    StartRespawnAbility(diedRobot);
    if (diedId == ClientThing::LocalPlayerId)
        EventManager::TriggerEvent(EventManagerDataBase::b_LocalPlayerRobotEnabled, false);
    EventManager::TriggerEvent(EventManagerDataBase::i_i_AddScore, attackerId, diedId);
    EventManager::TriggerEvent(EventManagerDataBase::si_si_Killing, GetRobotName(attackerId),
                               attackerRobot ? attackerRobot->TeamId : diedRobot->TeamId,
                               GetRobotName(diedId), diedRobot->TeamId);
}

Routine GamePlayManager::SendSpawn(int playerId, bool firstSpawn) {
    if (clientThing) clientThing->ServerSendSpawnRobot(spawnInfoStructs, playerId, firstSpawn);
    co_await WaitForSeconds{kSpawnResendDelay};
    // firstSpawn is passed as a parameter because IsFirstSpawn may already be false by the second
    // copy: a first spawn clears it without delay. Both copies must say the same.
    if (clientThing) clientThing->ServerSendSpawnRobot(spawnInfoStructs, playerId, firstSpawn);
}

Routine GamePlayManager::SendDeath(int diedId, int attackerId) {
    if (clientThing) clientThing->ServerSendDeath(diedId, attackerId);
    co_await WaitForSeconds{kDeathResendDelay};
    if (clientThing) clientThing->ServerSendDeath(diedId, attackerId);
}

void GamePlayManager::RobotDied(int diedId, int attackerId) {
    auto died = AllRobots.find(diedId);
    auto attacker = AllRobots.find(attackerId);
    // Unlike the overload that takes pointers, this one needs both robots to be known. A death
    // without an attacker arrives with the same id twice and so passes.
    if (died == AllRobots.end() || attacker == AllRobots.end() || !died->second || !attacker->second) {
        Debug::LogWarning("RobotDied - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    RobotDied(died->second.get(), attacker->second.get());
    Debug::Log("Died");
}

void GamePlayManager::StartRespawnAbility(RobotBehaviour* diedRobot) {
    // Without an abilities manager nothing here arranges the robot's return, and it stays out of
    // play until something else calls SpawnRobot.
    if (robotsAbilitiesManager) robotsAbilitiesManager->WaitRespawn(diedRobot);
}

// ---- the host's messages ---------------------------------------------------------------------------

namespace {
template <class Map>
auto* FindSync(Map& map, int playerId) {
    // Uses find so that asking for an unknown player adds no entry. In single player CreateRobot
    // leaves the map empty, so each lookup gives null.
    auto it = map.find(playerId);
    return it == map.end() ? nullptr : it->second;
}
}  // namespace

void GamePlayManager::SyncRobotTransform(int playerId, RobotTransform playerTransform) {
    auto* sync = FindSync(syncControlsServer, playerId);
    if (!sync) {
        Debug::LogWarning("SyncRobotTransform - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    sync->SyncTransform(playerTransform);
}

void GamePlayManager::SyncShoot(int playerid, int targetId) {
    auto* sync = FindSync(syncControlsServer, playerid);
    if (!sync) {
        Debug::LogWarning("SyncShoot - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    auto target = AllRobots.find(targetId);
    // A shot at an unknown target is dropped without a warning, since SyncShot is to be given a
    // real robot.
    if (target == AllRobots.end() || !target->second) return;
    sync->SyncShot(target->second.get());
}

void GamePlayManager::SyncDamage(int attackerid, int targetId, float damage, float currentHp) {
    auto* attackerSync = FindSync(syncControlsServer, attackerid);
    auto* targetSync = FindSync(syncControlsServer, targetId);
    // Tested with contains because indexing would add an empty entry, and CreateRobot would then
    // take the player for one that already exists.
    RobotBehaviour* attacker = AllRobots.contains(attackerid) ? AllRobots[attackerid].get() : nullptr;
    RobotBehaviour* target = AllRobots.contains(targetId) ? AllRobots[targetId].get() : nullptr;
    if (!attackerSync || !targetSync || !attacker || !target) {
        Debug::LogWarning(" SyncDamage - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    // Leaves the target at currentHp - damage, whatever it showed before.
    const float amount = target->CurrentHp - currentHp + damage;
    // If the target shows 80 and the message says damage 10 at health 50, the amount is 80 - 50 +
    // 10 = 40, which leads to 40. A device that missed earlier hits thus catches up with this one.
    // The amount can be negative: a target showing 30 gets -10.
    targetSync->SyncGetDamage(amount, attacker);
    if (currentHp < 0) RobotDied(target, attacker);
}

void GamePlayManager::SyncRocket(int playerid, float spawnRotateY, int targetId) {
    auto* sync = FindSync(syncControlsServer, playerid);
    if (!sync) {
        Debug::LogWarning("SyncRocket - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    RobotBehaviour* target = nullptr;
    // An id of -1 means a rocket without a target and is passed on as null. Any other id must
    // belong to a known robot, or the rocket is dropped.
    if (targetId != -1) {
        auto it = AllRobots.find(targetId);
        if (it == AllRobots.end() || !it->second) return;
        target = it->second.get();
    }
    sync->SyncRocket(spawnRotateY, target);
}

void GamePlayManager::SyncAcceleration(int playerid) {
    auto* sync = FindSync(syncControlsServer, playerid);
    if (!sync) {
        Debug::LogWarning("SyncAcceleration - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    // The local player's own robot is left out, so this message changes only the robots of other
    // players.
    if (playerid != ClientThing::LocalPlayerId) sync->SyncAcceleration();
}

void GamePlayManager::SyncRobotInfo(int playerId, float currentHp, int killScore, int deathScore) {
    auto* sync = FindSync(syncControlsServer, playerId);
    if (!sync) {
        Debug::LogWarning("SyncRobotInfo - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    sync->SyncRobotInfo(currentHp);
    // Health goes to the robot and the counts go to the score keeper, if there is one. For a
    // player without a sync component neither is applied.
    if (score) score->UpdatePlayerScore(playerId, killScore, deathScore);
}

void GamePlayManager::ChangRobotControl(int playerId, bool isBot) {
    auto* sync = FindSync(syncControlsServer, playerId);
    if (!sync) {
        Debug::LogWarning("ChangRobotControl - !syncControlsServer.ContainsKey(playerId)");
        return;
    }
    Debug::Log("Robot is bot - {}", isBot ? "True" : "False");
    sync->ChangRobotControl(isBot);
}

// ---- lookups ---------------------------------------------------------------------------------------

RobotBehaviour* GamePlayManager::GetPlayerRobot() {
    auto it = AllRobots.find(ClientThing::LocalPlayerId);
    return it == AllRobots.end() ? nullptr : it->second.get();
}

Transform* GamePlayManager::GetRobotTransform(int playerId) {
    auto it = AllRobots.find(playerId);
    return it == AllRobots.end() || !it->second ? nullptr : it->second->transform();
}

int GamePlayManager::GetRobotTeam(int playerId) {
    auto it = AllRobots.find(playerId);
    // Check for -1 before comparing teams: two unknown players both give -1 and would look like
    // team mates.
    return it == AllRobots.end() || !it->second ? -1 : it->second->TeamId;
}

std::string GamePlayManager::GetRobotName(int playerId) {
    // Names have their own map, so a kill can still be announced by name when the robot object no
    // longer exists. An unknown player gives an empty string.
    auto it = robotsNames.find(playerId);
    return it == robotsNames.end() ? std::string() : it->second;
}

}  // namespace GamePlay
