// Whole single-player battles on every battlefield: the autopilot's robot and the five bots of the
// roster, 150 s, headless at full speed, from the battle screen to the result panel.
#include "app/Composition.h"
#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/robot/RobotBehaviour.h"
#include "platform/core/Runtime.h"
#include "platform/math/Mathf.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace {

using namespace GamePlay;

constexpr int kBattlesPerField = 10;
constexpr int kPlayers = 6;
constexpr int kLocalPlayer = 0;
constexpr float kRealDistance = 400;  // world units a robot covers in a battle, at the least
constexpr float kTeleport = 5;        // a larger step in one frame is a respawn, not driving

// What one battle leaves for the checks, distinct from Game::BattleResult, which holds the panel.
// rows stays empty when no result panel came.
struct BattleResult {
    std::map<int, float> driven;  // player id -> world units driven while alive
    int botKillsOfBots = 0;
    int botKillsOfPlayer = 0;
    std::vector<ScoreRow> rows;
};

// Plays one battle to its end. The seed and the arena are set before the scene is loaded, so that
// loading already works with them; the listener is added after it and fills result while the
// frames run.
BattleResult PlayBattle(int arena, uint64_t seed) {
    BattleResult result;
    Engine engine(std::make_unique<VirtualClock>(60, 0));
    Random::InitState(seed);
    PlayerInfoManager::inst()->activeArena = arena;
    EXPECT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    EventManager::StartListening(
        EventManagerDataBase::i_i_AddScore,
        EventManager::TwoIntListener(&result, [&result](int attacker, int killed) {
            // Kills by the autopilot and self-kills are left out. A robot 3 that kills 5 adds to
            // botKillsOfBots, and one that kills 0 adds to botKillsOfPlayer.
            if (attacker == kLocalPlayer || attacker == killed) return;
            ++(killed == kLocalPlayer ? result.botKillsOfPlayer : result.botKillsOfBots);
        }));
    std::map<int, Vector3> last;
    auto track = [&] {
        if (GamePlayManager* match = GamePlayManager::Instance()) {
            for (auto& [id, ref] : match->AllRobots) {
                RobotBehaviour* robot = ref.get();
                if (!robot || !robot->IsAlive()) {
                    // Forgetting the position of a dead or missing robot makes its first living
                    // frame a new starting point, so the way from the place of death to the spawn
                    // is not counted.
                    last.erase(id);
                    continue;
                }
                const Vector3 p = robot->GetPosition();
                if (auto it = last.find(id); it != last.end()) {
                    // Distance is measured on the ground plane, so falling or climbing adds
                    // nothing by itself.
                    const float step = Vector2::Distance({p.x, p.z}, {it->second.x, it->second.z});
                    if (step < kTeleport) result.driven[id] += step;
                }
                // The position is stored even after a step too large to count, so the next step is
                // measured from where the robot now stands.
                last[id] = p;
            }
        }
    };
    Game::BattleResult panel;
    // The limit is 200 s of game time from now, and track is called along the way to sample the
    // robots.
    EXPECT_TRUE(Game::PlayToResult(engine, panel, Time::timeAsDouble() + 200, track))
        << "the battle did not end with the result panel";
    // Without a panel the rows stay empty, and the size check in the test then stops that arena.
    if (panel.panel()) result.rows = panel.panel()->Rows();
    return result;
}

// The parameter is the arena. Content is loaded once for the whole suite, and the autopilot is
// composed in because nobody is there to steer the local robot.
class WholeBattleTest : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(Game::Load(DefaultContentDirectory()));
        Game::Compose({.autopilot = true});
    }
};

TEST_P(WholeBattleTest, BotsPatrolFindChaseAndFightToARankedTable) {
    const int arena = GetParam();
    int botKillsOfBots = 0, botKillsOfPlayer = 0;
    float leastDriven = Mathf::Infinity;
    for (int battle = 0; battle < kBattlesPerField; ++battle) {
        // Each battle has its own repeatable seed: arena 2, battle 3 gives 2003. Seeds of
        // different arenas cannot meet while there are fewer than 1000 battles per field.
        const uint64_t seed = 1000u * static_cast<uint64_t>(arena) + static_cast<uint64_t>(battle);
        SCOPED_TRACE("arena " + std::to_string(arena) + ", seed " + std::to_string(seed));
        const BattleResult r = PlayBattle(arena, seed);
        for (int id = 0; id < kPlayers; ++id) {
            // A player that was not seen moving has no entry; it counts as 0 and fails the
            // distance check instead of making at() throw.
            const float driven = r.driven.count(id) ? r.driven.at(id) : 0.0f;
            EXPECT_GE(driven, kRealDistance) << "player " << id;
            leastDriven = std::min(leastDriven, driven);
        }
        ASSERT_EQ(r.rows.size(), static_cast<size_t>(kPlayers));
        std::set<std::string> names;
        for (size_t i = 0; i < r.rows.size(); ++i) {
            EXPECT_EQ(r.rows[i].position, static_cast<int>(i) + 1);
            if (i > 0) {
                // Equal kills may stand next to each other, so the order is checked as not rising,
                // while the positions still run from 1 to 6 without a shared place.
                EXPECT_LE(r.rows[i].kills, r.rows[i - 1].kills);
            }
            names.insert(r.rows[i].name);
        }
        // The set drops duplicates, so six names mean that no player is listed twice.
        EXPECT_EQ(names.size(), static_cast<size_t>(kPlayers));
        // Bots must kill one another in every battle, while a kill of the autopilot is asked for
        // only over all the battles of an arena, after the loop.
        EXPECT_GT(r.botKillsOfBots, 0);
        botKillsOfBots += r.botKillsOfBots;
        botKillsOfPlayer += r.botKillsOfPlayer;
    }
    EXPECT_GT(botKillsOfPlayer, 0) << "no bot killed the autopilot in " << kBattlesPerField << " battles";
    RecordProperty("botKillsOfBots", botKillsOfBots);
    RecordProperty("botKillsOfPlayer", botKillsOfPlayer);
    std::printf("arena %d: %d kills of bots by bots, %d of the autopilot by bots, least driven %.0f\n", arena,
                botKillsOfBots, botKillsOfPlayer, static_cast<double>(leastDriven));
}

// Range leaves out its end, so the arenas are 0, 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Battlefields, WholeBattleTest, ::testing::Range(0, 4));

}  // namespace
