#pragma once
// The match controller: one per battle. It owns the roster of robots by player id, the match phase and
// clock, the spawn points and the order in which they are handed out, creating, spawning and respawning
// robots, the death flow and the protected driving period after every spawn. The match message layer
// applies the host's decisions through it, and robots report their own deaths to it.
//
// Roles come from the session values of ClientThing: single player (Online false), host (Online and
// IsServer) and client (Online, not IsServer). Only the host sends; a client spawns and kills robots only
// when the host says so.
#include "battle/net/MatchInterfaces.h"
#include "battle/net/MatchTypes.h"
#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ClientThing;
class Transform;

namespace GamePlay {

class DeadRobotsManager;
class RobotBehaviour;
class RobotsAbilitiesManager;

enum class GameStatusEnum : int32_t { Waiting = 0, StartGame = 1, GameRunning = 2, EndGame = 3 };

// A robot reports its own death here (single player and host).
struct IChangeRobotStatus {
    virtual ~IChangeRobotStatus() = default;
    virtual void RobotDied(RobotBehaviour* diedRobot, RobotBehaviour* attackerRobot) = 0;
};

// A robot's network sync component, implemented by the robot state sync of online battles; the match
// controller forwards the host's verdicts on a robot to it. A component on the robot's object.
struct ISyncControlServer {
    virtual ~ISyncControlServer() = default;
    virtual void SetPlayerId(int playerId) = 0;
    virtual void SyncTransform(const RobotTransform& robotTransform) = 0;
    virtual void SyncShot(RobotBehaviour* target) = 0;
    virtual void SyncGetDamage(float damage, RobotBehaviour* attacker) = 0;
    virtual void SyncRocket(float spawnRotateY, RobotBehaviour* target) = 0;  // target null: none
    virtual void SyncAcceleration() = 0;
    virtual void SyncRobotInfo(float currentHp) = 0;
    virtual void ChangRobotControl(bool isBot) = 0;
};

// Binds the local player's input and camera to a robot; implemented with the local player's creation.
struct IPlayerManager {
    virtual ~IPlayerManager() = default;
    virtual void SetPlayer(RobotBehaviour* player) = 0;
};

// The score keeper's entry for the host's kill and death counts; implemented with the score.
struct IMatchScore {
    virtual ~IMatchScore() = default;
    virtual void UpdatePlayerScore(int playerId, int killScore, int deathScore) = 0;
};

class GamePlayManager : public SceneSingleton<GamePlayManager>,
                        public IRobotServerControl,
                        public ISyncGamePlay,
                        public IChangeRobotStatus {
public:
    GamePlayManager();
    ~GamePlayManager() override;

    // The match phase, shared by the whole program; Waiting whenever a match controller becomes active.
    static inline GameStatusEnum GameStatus = GameStatusEnum::Waiting;

    std::map<int, Ref<RobotBehaviour>> AllRobots;
    std::map<int, ISyncControlServer*> syncControlsServer;  // online only
    std::map<int, std::string> robotsNames;
    float GameTimer = 1;                  // seconds left
    std::vector<Transform*> spawnPoints;  // index = spawn point id; the battlefield's, for its lifetime
    Transform* parentAnchor = nullptr;    // the battlefield's "Anchor"; every robot goes under it
    std::optional<std::vector<int>> randomSpawnPoints;  // none until the battlefield is loaded
    int currentSpawnPoint = 0;
    SpawnInfoStructs spawnInfoStructs;  // sent by the host; kept online by every device
    std::map<int, bool> IsFirstSpawn;

    IPlayerManager* playerManager = nullptr;         // set in the battle's layout
    DeadRobotsManager* deadRobotsManager = nullptr;  // set in the battle's layout
    ClientThing* clientThing = nullptr;              // looked up when the match controller starts
    RobotsAbilitiesManager* robotsAbilitiesManager = nullptr;
    IMatchScore* score = nullptr;

    // IRobotServerControl
    void SyncRobotTransform(int playerId, RobotTransform playerTransform) override;
    void SyncShoot(int playerid, int targetId) override;
    void SyncDamage(int attackerid, int targetId, float damage, float currentHp) override;
    void SyncRocket(int playerid, float spawnRotateY, int targetId) override;
    void SyncAcceleration(int playerid) override;
    void RobotDied(int diedId, int attackerId) override;
    void SyncRobotInfo(int playerId, float currentHp, int killScore, int deathScore) override;
    void ChangRobotControl(int playerId, bool isBot) override;
    // IChangeRobotStatus
    void RobotDied(RobotBehaviour* diedRobot, RobotBehaviour* attackerRobot) override;
    // ISyncGamePlay
    void StartGameTimer() override;
    void RunGame() override;
    void SyncGameTimer(float timer) override;

    // Battle flow; the tutorial's match controller overrides these.
    virtual void MapLoaded();
    virtual void StartGame(bool isOnline);
    virtual void StartRespawnAbility(RobotBehaviour* diedRobot);
    void SpawnRobot(int playerId, bool isSync, std::optional<int> spawnPointId) override;
    // The driving routine: the protected period after a spawn.
    virtual Routine RobotSpiritMode(int playerId);

    // Creates a robot of type `robotId` (inactive) and, in single player and on the host, spawns it.
    // Returns `playerId`.
    int CreateRobot(int playerId, const std::string& robotId, int teamId, const std::string& name, int skinId,
                    std::optional<int> spawnId = std::nullopt) override;
    // AllRobots[LocalPlayerId], or null before the local robot exists.
    RobotBehaviour* GetPlayerRobot();
    // The robot's placement node, or null for an unknown player.
    Transform* GetRobotTransform(int playerId);
    int GetRobotTeam(int playerId);
    std::string GetRobotName(int playerId);

    // The spawn routine: places the robot at the spawn point, waits `prepareTimer` seconds and spawns it.
    Routine Spawn(int playerId, RobotBehaviour* robot, Transform* robotTransform, Transform* spawnPoint,
                  float prepareTimer);

    // Fills randomSpawnPoints with 0..n-1 and swaps each entry i with an entry j drawn from [0, n-1).
    void CalculateRandomSpawnId();
    // The next spawn point of the cycle (or the one numbered `playerId` before the battlefield is loaded);
    // its id goes into `spawnPoint`. Null when there is no such spawn point.
    Transform* GetSpawnPoint(std::optional<int>& spawnPoint, int playerId);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroyInstance() override;

private:
    Routine StartGameRoutine();
    Routine SendDeath(int diedId, int attackerId);
    Routine SendSpawn(int playerId, bool firstSpawn);
    bool IsHost() const;
    bool IsClient() const;
};

}  // namespace GamePlay
