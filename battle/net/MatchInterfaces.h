#pragma once
// What the match message layer calls on the match controller for the messages it receives: the
// verdicts on robots and the match phases. The battle's match controller implements both.
#include "MatchTypes.h"

#include <optional>
#include <string>

struct IRobotServerControl {
    virtual ~IRobotServerControl() = default;
    // A robot that already exists is not made twice; no spawn point: the host picks the next one.
    virtual int CreateRobot(int playerId, const std::string& robotId, int teamId, const std::string& name,
                            int skinId, std::optional<int> spawnId) = 0;
    virtual void SyncRobotTransform(int playerId, RobotTransform playerTransform) = 0;
    virtual void SyncShoot(int playerid, int targetId) = 0;
    virtual void SyncDamage(int attackerid, int targetId, float damage, float currentHp) = 0;
    virtual void SyncRocket(int playerid, float spawnRotateY, int targetId) = 0;  // targetId -1: none
    virtual void SyncAcceleration(int playerid) = 0;
    virtual void SpawnRobot(int playerId, bool isSync, std::optional<int> spawnPointId) = 0;
    virtual void RobotDied(int diedId, int attackerId) = 0;
    virtual void SyncRobotInfo(int playerId, float currentHp, int killScore, int deathScore) = 0;
    virtual void ChangRobotControl(int playerId, bool isBot) = 0;
};

struct ISyncGamePlay {
    virtual ~ISyncGamePlay() = default;
    virtual void StartGameTimer() = 0;
    virtual void RunGame() = 0;
    virtual void SyncGameTimer(float timer) = 0;
};
