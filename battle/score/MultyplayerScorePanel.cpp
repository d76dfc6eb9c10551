/*
 * Turns the final score into the online result screen. ShowScore ranks both teams, settles the
 * outcome from the team kills, fills the tables and, on the server, reports the winning team. It
 * then derives the rating change and gears from the outcome and the local player's own figures,
 * and passes the gears to ShowPanel. The row vectors only grow: surplus rows are hidden for reuse,
 * and RowsTeam1 and RowsTeam2 read back the active ones.
 */
#include "MultyplayerScorePanel.h"

#include "battle/match/GameInfo.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Text.h"

namespace GamePlay {

namespace {

// Fills `bars` (making rows under `parent` as needed, laid out by `layOut`) with `ranked` and hides the
// rows left over.
void FillRows(std::vector<PlayerScoreBar*>& bars, Transform* parent, const std::string& prefix,
              const std::vector<PlayerScore>& ranked, bool isRedColor,
              const std::function<void(PlayerScoreBar&, bool, size_t)>& layOut) {
    // Only rows made here are named and laid out; existing ones keep their place. With two rows
    // present, the third gets the name suffix 2 and layout index 2.
    while (bars.size() < ranked.size()) {
        bars.push_back(PlayerScoreBar::Create(prefix + std::to_string(bars.size()), parent));
        if (layOut) layOut(*bars.back(), isRedColor, bars.size() - 1);
    }
    for (size_t i = 0; i < ranked.size(); ++i)
        bars[i]->Initial(isRedColor, static_cast<int>(i) + 1, ranked[i].name, ranked[i].kills,
                         ranked[i].deaths);
    // A hidden row comes back when a later, longer ranking calls Initial on it.
    for (size_t i = ranked.size(); i < bars.size(); ++i) bars[i]->gameObject()->SetActive(false);
}

std::vector<ScoreRow> ShownRows(const std::vector<PlayerScoreBar*>& bars) {
    std::vector<ScoreRow> rows;
    for (const PlayerScoreBar* bar : bars)
        if (bar->gameObject()->activeSelf()) rows.push_back(bar->Row());
    return rows;
}

}  // namespace

MultyplayerScorePanel::Outcome MultyplayerScorePanel::OutcomeOf(ScoreId id) {
    switch (id) {
        case ScoreId::Defeat:
            return {"Поражение", -30, 50};
        case ScoreId::Win:
            return {"Победа", 100, 100};
        case ScoreId::Draw:
            break;
    }
    // Shared by Draw and by a value outside the enumeration, so the function returns an outcome
    // for whatever it is given.
    return {"Ничья", 0, 75};
}

std::vector<ScoreRow> MultyplayerScorePanel::RowsTeam1() const { return ShownRows(playersScoreBarsTeam1); }
std::vector<ScoreRow> MultyplayerScorePanel::RowsTeam2() const { return ShownRows(playersScoreBarsTeam2); }

void MultyplayerScorePanel::ShowScore() {
    if (!score) {
        Debug::LogError("MultyplayerScorePanel: no score to show");
        return;
    }
    const int ourTeam = ClientThing::LocalPlayerTeamId;
    // Works only while the two team ids are 0 and 1.
    const int theirTeam = 1 - ourTeam;
    const std::vector<PlayerScore> ours = SortPlayers(score->allOurPlayersId);
    const std::vector<PlayerScore> theirs = SortPlayers(score->allTheirPlayersId);

    const int ourScore = score->GetTeamKills(ourTeam);
    const int theirScore = score->GetTeamKills(theirTeam);
    // A team without an entry reads as 0 kills, so without the size test a lone registered team
    // with a kill would win against nobody.
    if (score->teamKillingScore.size() < 2 || ourScore == theirScore) {
        scoreId = ScoreId::Draw;
        teamWon_ = -1;
    } else {
        scoreId = ourScore > theirScore ? ScoreId::Win : ScoreId::Defeat;
        teamWon_ = ourScore > theirScore ? ourTeam : theirTeam;
    }

    FillRows(playersScoreBarsTeam1, rowsParentTeam1, "PlayerScoreBarTeam1_", ours, false, layOutRow);
    FillRows(playersScoreBarsTeam2, rowsParentTeam2, "PlayerScoreBarTeam2_", theirs, true, layOutRow);
    if (ourTeamScore) ourTeamScore->text = std::to_string(ourScore);
    if (theirTeamScore) theirTeamScore->text = std::to_string(theirScore);

    // Restricted to the server so that clients do not report the same match again. An assigned
    // sender takes precedence over one found in the scene.
    if (ClientThing::IsServer) {
        IScoreSender* sender = scoreSender ? scoreSender : FindObjectOfType<IScoreSender>();
        if (sender)
            sender->SendScore(teamWon_);
        else
            Debug::LogWarning("MultyplayerScorePanel: no relay session to send the score to");
    }

    const Outcome outcome = OutcomeOf(scoreId);
    const int kills = score->GetKills(ClientThing::LocalPlayerId);
    const int deaths = score->GetDeaths(ClientThing::LocalPlayerId);
    // A win with 4 kills and 2 deaths gives 100 + 40 - 10 = 130 rating and, below, 100 + 40 = 140
    // gears. Deaths lower the rating but not the gears.
    raitingChange_ = outcome.raitingBase + kRaitingPerKill * kills + kRaitingPerDeath * deaths;
    if (resultMessage) resultMessage->text = std::string(outcome.text);
    // A change, so a gain carries its sign as a loss does.
    if (raiting) raiting->text = (raitingChange_ > 0 ? "+" : "") + std::to_string(raitingChange_);
    // Set before ShowPanel, so the flag is current by the time the panel opens.
    haveBoost = GameInfo::GetBoost();
    ShowPanel(outcome.gearsBase + kGearsPerKill * kills);
}

}  // namespace GamePlay
