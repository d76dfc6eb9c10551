/*
 * Turns the final counts into rows, a rank for the local player and a gears reward, then opens the
 * panel and requests the game finish.
 */
#include "SingleScorePanel.h"

#include "RequestGameFinish.h"
#include "battle/match/GameInfo.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace GamePlay {

std::vector<ScoreRow> SingleScorePanel::Rows() const {
    std::vector<ScoreRow> rows;
    // Stops at the filled rows, since hidden spare ones may follow in the vector.
    for (int i = 0; i < shownRows_; ++i) rows.push_back(playersScoreBars[i]->Row());
    return rows;
}

void SingleScorePanel::ShowScore() {
    if (!score) {
        Debug::LogError("SingleScorePanel: no score to show");
        return;
    }
    // Sorting reorders allPlayersId itself, so index i below means the same player in both lists.
    const std::vector<PlayerScore> ranked = SortPlayers(score->allPlayersId);
    const int local = ClientThing::LocalPlayerId;
    while (playersScoreBars.size() < ranked.size())
        playersScoreBars.push_back(
            PlayerScoreBar::Create("PlayerScoreBar" + std::to_string(playersScoreBars.size()), rowsParent));
    localPosition_ = 0;
    for (size_t i = 0; i < ranked.size(); ++i) {
        const int id = score->allPlayersId[i];
        if (id == local) localPosition_ = static_cast<int>(i) + 1;
        playersScoreBars[i]->Initial(id != local, static_cast<int>(i) + 1, ranked[i].name, ranked[i].kills,
                                     ranked[i].deaths);
    }
    for (size_t i = ranked.size(); i < playersScoreBars.size(); ++i)
        playersScoreBars[i]->gameObject()->SetActive(false);
    shownRows_ = static_cast<int>(ranked.size());

    haveBoost = GameInfo::GetBoost();
    // First place with 3 kills earns 60 + 15 = 75. A local player missing from the list keeps
    // position 0 and gets the lower base.
    const int earned =
        (localPosition_ == 1 ? kFirstPlaceGears : kOtherPlaceGears) + kGearsPerKill * score->GetKills(local);
    ShowPanel(earned);
    RequestGameFinish(false);
}

}  // namespace GamePlay
