/*
 * Creates the score objects of a battle scene, links them by plain pointers and then passes the
 * match's events on to them. Build makes the Score first, because both result panels keep a
 * pointer to it, and ties the Score back to the HUD last. After that the Score calls in through
 * IScoreHUD, Update copies the match timer to the display, and the EndGame event opens a result
 * panel. Both panels are built for every battle; ClientThing::Online decides at the end which of
 * them opens.
 */
#include "ScoreHUD.h"

#include "MatchScoreInterface.h"
#include "MultyplayerScorePanel.h"
#include "PlayerScoreBar.h"
#include "RequestGameFinish.h"
#include "SingleScorePanel.h"
#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/render/Animator.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuild.h"

#include <string>
#include <tuple>
#include <utility>

namespace GamePlay {

namespace {

constexpr int kSingleRows = 6;  // the player and five bots
constexpr int kTeamRows = 3;
constexpr const char* kScoreAnimation = "UpdateScore";

// A counter: its text and the animation that plays on every change.
std::pair<Text*, Animator*> AddCounter(const std::string& name, Transform* parent) {
    Text* text = UiBuild::TextChild(name, parent);
    // Gives the counter a figure to show until the first score update arrives.
    text->text = "0";
    auto* animator = text->gameObject()->AddComponent<Animator>();
    animator->controller = kScoreAnimation;
    return {text, animator};
}

// The online and offline scores are separate groups with their own counters, so the child name
// OurScoreText can occur in both. The offline group has no counter for the other side.
MatchScoreInterface* BuildMatchScoreInterface() {
    GameObject* carrier = GameObject::Create("MatchScoreInterface");
    Transform* root = &carrier->transform();
    GameObject* online = GameObject::Create("OnlineScore", root);
    GameObject* offline = GameObject::Create("OfflineScore", root);
    Text* timer = UiBuild::TextChild("TimerText", root);
    // Wired before the component wakes, so that it can hide the groups and the clock.
    carrier->SetActive(false);
    auto* scoreInterface = carrier->AddComponent<MatchScoreInterface>();
    scoreInterface->timerText = timer;
    scoreInterface->onlineScore = online;
    std::tie(scoreInterface->onlineOurScoreText, scoreInterface->onlineOurScoreAnimator) =
        AddCounter("OurScoreText", &online->transform());
    std::tie(scoreInterface->onlineTheirScoreText, scoreInterface->onlineTheirScoreAnimator) =
        AddCounter("TheirScoreText", &online->transform());
    scoreInterface->offlineScore = offline;
    std::tie(scoreInterface->offlineOurScoreText, scoreInterface->offlineOurScoreAnimator) =
        AddCounter("OurScoreText", &offline->transform());
    carrier->SetActive(true);
    return scoreInterface;
}

// The parts both panels share: the shown panel, the gears text and the boost badge.
void BuildPanelBase(ScorePanelBehaviour& behaviour, Score* score) {
    Transform* root = behaviour.transform();
    behaviour.score = score;
    behaviour.panel = GameObject::Create("Panel", root);
    // Only this child is hidden; the object that carries the component is left active.
    behaviour.panel->SetActive(false);
    behaviour.gears = UiBuild::TextChild("GearsText", &behaviour.panel->transform());
    behaviour.boost = GameObject::Create("BoostBadge", &behaviour.panel->transform());
    behaviour.boost->SetActive(false);
}

SingleScorePanel* BuildSingleScorePanel(Score* score) {
    auto* panel = GameObject::Create("SingleScorePanel")->AddComponent<SingleScorePanel>();
    // Must come before the rows: it creates the panel object they hang under.
    BuildPanelBase(*panel, score);
    panel->rowsParent = &GameObject::Create("Rows", &panel->panel->transform())->transform();
    // This is only the starting stock. ShowScore adds rows when the ranking is longer and hides
    // those left over; its numbering goes on from the vector's size, so the first extra row is
    // PlayerScoreBar6.
    for (int i = 0; i < kSingleRows; ++i)
        panel->playersScoreBars.push_back(
            PlayerScoreBar::Create("PlayerScoreBar" + std::to_string(i), panel->rowsParent));
    return panel;
}

MultyplayerScorePanel* BuildMultyplayerScorePanel(Score* score) {
    auto* panel = GameObject::Create("MultyplayerScorePanel")->AddComponent<MultyplayerScorePanel>();
    BuildPanelBase(*panel, score);
    Transform* shown = &panel->panel->transform();
    panel->resultMessage = UiBuild::TextChild("ResultMessage", shown);
    panel->raiting = UiBuild::TextChild("RaitingText", shown);
    panel->rowsParentTeam1 = &GameObject::Create("RowsTeam1", shown)->transform();
    panel->rowsParentTeam2 = &GameObject::Create("RowsTeam2", shown)->transform();
    for (int i = 0; i < kTeamRows; ++i) {
        panel->playersScoreBarsTeam1.push_back(
            PlayerScoreBar::Create("PlayerScoreBarTeam1_" + std::to_string(i), panel->rowsParentTeam1));
        panel->playersScoreBarsTeam2.push_back(
            PlayerScoreBar::Create("PlayerScoreBarTeam2_" + std::to_string(i), panel->rowsParentTeam2));
    }
    // Made only online, where the panel can show: a single-player battle's objects, and so its state
    // hash, stay as they were.
    if (!GameInfo::IsSinglePlayer()) {
        panel->ourTeamScore = UiBuild::TextChild("OurTeamScore", shown);
        panel->theirTeamScore = UiBuild::TextChild("TheirTeamScore", shown);
    }
    return panel;
}

}  // namespace

void ScoreHUD::Build() {
    auto* score = GameObject::Create("Score")->AddComponent<Score>();
    GameObject::Create("GameFinishReport")->AddComponent<GameFinishReport>();
    // The HUD can exist before its display pointers are set: Awake only subscribes to the event,
    // and the methods that use those pointers test them first.
    auto* hud = GameObject::Create("ScoreHUD")->AddComponent<ScoreHUD>();
    hud->matchScoreInterface = BuildMatchScoreInterface();
    hud->singleScorePanel = BuildSingleScorePanel(score);
    hud->multyScorePanel = BuildMultyplayerScorePanel(score);
    score->hud = hud;
}

void ScoreHUD::Awake() {
    // Paired with the StopListening call in OnDestroy, which has to name the same event, object
    // and method to end this subscription.
    EventManager::StartListening(EventManagerDataBase::EndGame, this, &ScoreHUD::OnEndGame);
}

void ScoreHUD::Start() {
    // A manager assigned beforehand is kept; the shared instance is only the fallback.
    if (!gamePlayManager) gamePlayManager = GamePlayManager::Instance();
}

void ScoreHUD::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::EndGame, this, &ScoreHUD::OnEndGame);
}

void ScoreHUD::Update() {
    // Without a manager there is no time to show, so the clock text is left as it is.
    if (matchScoreInterface && gamePlayManager) matchScoreInterface->UpdateTimer(gamePlayManager->GameTimer);
}

void ScoreHUD::UpdateLocalScore(int teamScore) {
    if (matchScoreInterface) matchScoreInterface->UpdateScore(teamScore);
}

// Turns killer and victim into ours and theirs. With killerScore 5 and diedScore 3, a player of
// the killer's team sees 5 to 3 and a player of the other team sees 3 to 5. Any killer team other
// than the local one counts as theirs.
void ScoreHUD::UpdateMultyplayerScore(int killerScore, int killerTeam, int diedScore) {
    if (!matchScoreInterface) return;
    if (killerTeam == ClientThing::LocalPlayerTeamId)
        matchScoreInterface->UpdateScore(killerScore, diedScore);
    else
        matchScoreInterface->UpdateScore(diedScore, killerScore);
}

void ScoreHUD::OnEndGame(bool finished) {
    if (!finished) {
        // Latched: once a loss is recorded, no later event clears it. Offline, a false event
        // changes nothing, and in both cases no panel opens.
        connectionLost_ = connectionLost_ || ClientThing::Online;
        return;
    }
    if (!ClientThing::Online) {
        if (singleScorePanel) singleScorePanel->ShowScore();
        return;
    }
    // Opening goes through a coroutine because a client has to wait; the host passes 0.
    StartCoroutine(ShowMultyplayerScore(ClientThing::IsServer ? 0 : kClientResultDelay));
}

Routine ScoreHUD::ShowMultyplayerScore(float delay) {
    // A delay of 0 skips the wait altogether instead of awaiting zero seconds.
    if (delay > 0) co_await WaitForSeconds{delay};
    // Tested only here, after the wait, so it is the pointer's value at opening time that counts.
    if (multyScorePanel) multyScorePanel->ShowScore();
}

}  // namespace GamePlay
