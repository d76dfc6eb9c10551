#pragma once
// A battle on the real runtime, physics and content: the battle screen "2_GameSceneMain" with a small
// test battlefield "TestField0" (a floor, a wall to the north, four spawn points in a row facing it), or a
// content battlefield. Robots are made through the match controller, as the players and bots will be.
#include "battle/content/ArenaContent.h"
#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/match/MapManager.h"
#include "battle/robot/RobotBehaviour.h"

#include "battle/net/ClientThing.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace BattleTest {

using namespace GamePlay;

inline constexpr float kWallZ = 60;  // the wall's south face is at z = kWallZ - 3
inline constexpr float kSpawnZ = -40;

inline NodeData Box(std::string name, Vector3 position, Vector3 size, const char* layer, const char* tag) {
    NodeData n;
    n.name = std::move(name);
    n.position = position;
    n.shape = PrimitiveShape::Box;
    n.size = size;
    n.material = Material::Skinnable("test", Color::white());
    n.layer = LayerMask::NameToLayer(layer);
    n.tag = tag;
    n.collider = true;
    return n;
}

// "TestField0" with `spawnCount` spawn points 40 units apart along x, facing north (+Z).
inline void RegisterTestField(int spawnCount = 4) {
    auto arena = std::make_shared<ArenaData>();
    arena->file = "test field";
    arena->scene = "TestField0";
    arena->arenaId = 0;
    arena->objects.push_back(Box("Floor", {0, -0.5f, 0}, {300, 1, 300}, "Floor", "Untagged"));
    arena->objects.push_back(Box("NorthWall", {0, 4, kWallZ}, {300, 8, 6}, "Wall", "Wall"));
    for (int i = 0; i < spawnCount; ++i)
        arena->spawnPoints.push_back({{-60.0f + 40.0f * static_cast<float>(i), 0, kSpawnZ}, 0});
    ArenaContent::Register(arena);
}

class BattleFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(LoadContent(DefaultContentDirectory())); }

    void SetUp() override {
        RegisterTestField();
        Random::InitState(7);
    }

    // Loads the battle screen on the battlefield `mapName` + "0" and runs it until "CreateGame".
    void StartBattle(const std::string& mapName = "TestField") {
        LoadBattle(mapName);
        if (!HasFatalFailure()) RunToCreateGame();
    }
    // The two halves of StartBattle, for a fixture that sets the screen up in between.
    void LoadBattle(const std::string& mapName) {
        ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
        FindObjectOfType<MapManager>()->mapName = mapName;
    }
    void RunToCreateGame() {
        EventManager::StartListening(EventManagerDataBase::b_CreateGame,
                                     EventManager::BoolListener(this, [this](bool) { created = true; }));
        RunUntil([this] { return created; }, 5);
        ASSERT_TRUE(created);
        match = GamePlayManager::Instance();
        ASSERT_NE(match, nullptr);
    }

    // Runs frames until `done` holds or `limit` seconds of game time have passed.
    void RunUntil(const std::function<bool()>& done, double limit) {
        const double end = Time::timeAsDouble() + limit;
        while (!done() && Time::timeAsDouble() < end) engine.RunFrame();
    }

    // Runs the preparation countdown out: the match is running.
    void RunToMatchStart() {
        RunUntil([] { return GamePlayManager::GameStatus == GameStatusEnum::GameRunning; }, 10);
        ASSERT_EQ(GamePlayManager::GameStatus, GameStatusEnum::GameRunning);
    }

    RobotBehaviour* Create(int playerId, const std::string& robotId, int teamId) {
        match->CreateRobot(playerId, robotId, teamId, "Player " + std::to_string(playerId), 0);
        return match->AllRobots[playerId].get();
    }

    // Runs until the driving time after the match start has passed: robots can be damaged.
    void RunPastProtection() {
        RunToMatchStart();
        engine.RunFor(2.2);
    }

    Engine engine;
    GamePlayManager* match = nullptr;
    bool created = false;
};

}  // namespace BattleTest
