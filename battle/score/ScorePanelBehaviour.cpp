/*
 * Ranks players and runs the gears figure for the result panels. A derived panel calls SortPlayers
 * for its records, sets haveBoost, and then calls ShowPanel, which reads that flag to decide
 * whether the count-up starts.
 */
#include "ScorePanelBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/ui/Text.h"

#include <utility>

namespace GamePlay {

namespace {
constexpr float kBoostBadgeDelay = 1;  // seconds after the panel opens
constexpr float kCountUpDelay = 1;     // seconds after the badge
}  // namespace

bool ScorePanelBehaviour::IsShown() const { return panel && panel->activeInHierarchy(); }

std::vector<PlayerScore> ScorePanelBehaviour::SortPlayers(std::vector<int>& playersId) {
    auto kills = [this](int id) { return score ? score->GetKills(id) : 0; };
    auto deaths = [this](int id) { return score ? score->GetDeaths(id) : 0; };
    const size_t n = playersId.size();
    // Each position ends with the best of the ones after it; complete ties swap on a coin flip.
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            int& a = playersId[i];
            int& b = playersId[j];
            if (kills(a) < kills(b)) std::swap(a, b);
            if (kills(a) != kills(b)) continue;
            if (deaths(b) < deaths(a)) std::swap(a, b);
            // The random number is drawn only on a complete tie, so changing the comparisons also
            // changes how many draws a seeded battle uses.
            if (deaths(a) == deaths(b) && Random::Range(0, 2) == 1) std::swap(a, b);
        }
    }
    GamePlayManager* match = gamePlayManager ? gamePlayManager : GamePlayManager::Instance();
    std::vector<PlayerScore> ranked;
    ranked.reserve(n);
    for (int id : playersId)
        ranked.push_back({match ? match->GetRobotName(id) : std::string(), kills(id), deaths(id)});
    return ranked;
}

void ScorePanelBehaviour::SetShownGears(int value) {
    shownGears_ = value;
    if (gears) gears->text = std::to_string(value);
}

void ScorePanelBehaviour::ShowPanel(int earnedGears) {
    // Ends a count-up still running from an earlier opening, which would otherwise add to the new
    // figure.
    StopAllCoroutines();
    earnedGears_ = earnedGears;
    SetShownGears(earnedGears);
    if (boost) boost->SetActive(false);
    if (panel) panel->SetActive(true);
    if (haveBoost) StartCoroutine(BoostCountUp());
}

Routine ScorePanelBehaviour::BoostCountUp() {
    co_await WaitForSeconds{kBoostBadgeDelay};
    if (boost && haveBoost) boost->SetActive(true);
    co_await WaitForSeconds{kCountUpDelay};
    // Earned gears of 75 take 75 steps from 75 to 150, the same figure FinalGears gives.
    for (int added = 0; added < earnedGears_; ++added) {
        SetShownGears(shownGears_ + 1);
        co_await NextFrame{};
    }
}

}  // namespace GamePlay
