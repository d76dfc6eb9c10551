/*
 * Prepares the battle and runs it for callers that have no loop of their own. Load must succeed
 * before a battle is built, and Compose hands BattleScene the builder functions it is to use.
 * PlayToResult then drives the engine frame by frame while BattleResult watches the score HUD, and
 * AwaitRelayEnd keeps an online session running after the result.
 */
#include "Composition.h"

#include "ar_view/BattleView.h"
#include "ar_view/PlayerFinder.h"
#include "battle/content/Content.h"
#include "battle/hud/HudSprites.h"
#include "battle/match/BattleEffects.h"
#include "battle/match/BattlePictures.h"
#include "battle/match/BattleScene.h"
#include "battle/match/BattleSounds.h"
#include "battle/net/ClientThing.h"
#include "battle/player/PlayerBindings.h"
#include "battle/player/PlayerManager.h"
#include "bot_ai/Autopilot.h"
#include "bot_ai/BotAi.h"
#include "lobby/GameModeInterfaceCorrection.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "profile/SoundClips.h"
#include "relay_net/MyRelay.h"

#include <vector>

namespace Game {

// The first fault ends the loading: the bots' graph is not read when the battle content fails.
// Names registered before the fault stay registered.
bool Load(const std::filesystem::path& contentDir) {
    // The game's names for what the platform plays, draws and reads, before anything uses them.
    SoundClips::Register();
    GamePlay::BattleSounds::Register();
    GamePlay::BattleEffects::Register();
    GamePlay::BattlePictures::Register();
    GamePlay::HudSprites::Register();
    GamePlay::PlayerBindings::Register();
    if (!GamePlay::LoadContent(contentDir)) {
        Debug::LogError("the content in {} has faults (see the lines above)", contentDir.string());
        return false;
    }
    if (!BotAi::Install(contentDir)) {
        Debug::LogError("the bots' state graph in {} has faults (see the lines above)", contentDir.string());
        return false;
    }
    return true;
}

void Compose(const CompositionOptions& options) {
    std::vector<std::function<void()>> builders;
    // The autopilot goes in first or not at all, so asking for it moves each of the other builders
    // one place back.
    if (options.autopilot) builders.emplace_back(&GamePlay::Autopilot::Build);
    builders.emplace_back(&BattleView::Build);
    builders.emplace_back(&GameModeInterfaceCorrection::Build);
    builders.emplace_back(&GamePlay::PlayerManager::Build);
    builders.emplace_back(&BotAi::BuildRoster);
    builders.emplace_back(&GamePlay::PlayerFinder::Build);
    GamePlay::BattleScene::SetBuilders(std::move(builders));
}

// Searches only while hud_ is empty, so it may be called before the HUD exists and returns null
// until then.
GamePlay::ScoreHUD* BattleResult::Hud() {
    if (!hud_) hud_ = GameObject::FindObjectOfType<GamePlay::ScoreHUD>();
    return hud_.get();
}

// A panel that exists but is hidden gives null, which lets Shown simply test the two pointers.
const GamePlay::SingleScorePanel* BattleResult::panel() {
    GamePlay::ScoreHUD* hud = Hud();
    return hud && hud->singleScorePanel && hud->singleScorePanel->IsShown() ? hud->singleScorePanel : nullptr;
}

const GamePlay::MultyplayerScorePanel* BattleResult::multyplayerPanel() {
    GamePlay::ScoreHUD* hud = Hud();
    return hud && hud->multyScorePanel && hud->multyScorePanel->IsShown() ? hud->multyScorePanel : nullptr;
}

bool BattleResult::Shown() { return panel() || multyplayerPanel(); }

bool BattleResult::ConnectionLost() {
    GamePlay::ScoreHUD* hud = Hud();
    return hud && hud->ConnectionLost();
}

bool PlayToResult(Engine& engine, BattleResult& result, double limit,
                  const std::function<void()>& afterFrame) {
    // The conditions are tested before each frame, so no frame runs if a panel already shows.
    // `limit` is a reading of the game clock, not a duration: called at 100 with a limit of 130,
    // the loop has 30 seconds.
    while (!result.Shown() && !result.ConnectionLost() && !engine.quitRequested() &&
           Time::timeAsDouble() < limit) {
        engine.RunFrame();
        if (afterFrame) afterFrame();
    }
    // The panel is asked for again, so a result that appears in the very frame that reaches the
    // limit still counts.
    return result.Shown();
}

void AwaitRelayEnd(Engine& engine, double seconds) {
    // Here the argument is a duration: at clock 200 with 5 seconds the wait ends at 205 at the
    // latest.
    const double limit = Time::timeAsDouble() + seconds;
    // The session is fetched anew before each frame, since a frame may end it.
    auto waiting = [] {
        const ClientThing* session = ClientThing::Instance();
        return ClientThing::Online && session && session->myrelay && !session->myrelay->game_ended() &&
               !session->myrelay->disconnected();
    };
    while (waiting() && !engine.quitRequested() && Time::timeAsDouble() < limit) engine.RunFrame();
}

}  // namespace Game
