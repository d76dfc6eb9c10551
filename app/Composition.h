#pragma once
// The one composition of the game, which the program, the benchmarks and the tests all call: what is
// loaded from the content directory, which folders above the battle add objects to the battle screen,
// and in which order. The order of the builders is part of a seeded battle's state (it is the order of
// the objects), so it is written down here, not implied by names.
#include "battle/score/MultyplayerScorePanel.h"
#include "battle/score/ScoreHUD.h"
#include "battle/score/SingleScorePanel.h"
#include "platform/core/Object.h"

#include <filesystem>
#include <functional>

class Engine;

namespace Game {

struct CompositionOptions {
    bool autopilot = false;  // the local player's robot drives itself
};

// Registers the game's sounds, effect looks, pictures, UI sprites and controls with the platform, then
// loads the battle's content and the bots' state graph from `contentDir`. False, after the lines naming
// each fault and one line saying which part had them, when either has a fault.
bool Load(const std::filesystem::path& contentDir);

// Sets the battle screen's builders from above the battle, in this order: the autopilot (when asked
// for), the cameras and touch controls, the HUD's adjustment to the kind of battle, the local player,
// the bot roster, the robot finder.
void Compose(const CompositionOptions& options);

// The result of the battle being played: its score HUD is looked for until found rather than in every
// frame. An online battle that loses the relay ends with no result (the match session raises "EndGame"
// with false, and the score HUD remembers it).
class BattleResult {
public:
    // The single-player or the multiplayer result panel shows.
    bool Shown();
    bool ConnectionLost();
    // The shown panel of the battle's kind, or null.
    const GamePlay::SingleScorePanel* panel();
    const GamePlay::MultyplayerScorePanel* multyplayerPanel();

private:
    GamePlay::ScoreHUD* Hud();
    Ref<GamePlay::ScoreHUD> hud_;
};

// Runs frames until a result panel shows, the connection is lost, the engine is asked to quit, or the
// game clock reaches `limit` seconds; true when a panel shows. `afterFrame` runs after every frame.
bool PlayToResult(Engine& engine, BattleResult& result, double limit,
                  const std::function<void()>& afterFrame = {});

// After an online battle's result shows: runs frames until the relay ends the match (answering the
// host's score with every member's own totals), drops the connection, or `seconds` of game time pass.
// A single-player battle returns at once.
void AwaitRelayEnd(Engine& engine, double seconds);

}  // namespace Game
