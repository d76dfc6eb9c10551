#pragma once
// The online result: both teams ranked separately (ours white, theirs red), the outcome, the rating
// change and the gears shown. The host sends the score table to the relay.
#include "PlayerScoreBar.h"
#include "ScorePanelBehaviour.h"

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace GamePlay {

// The match session's relay report of the final score, implemented with the relay connection of the host.
struct IScoreSender {
    virtual ~IScoreSender() = default;
    virtual void SendScore(int teamWon) = 0;  // teamWon -1: a draw
};

class MultyplayerScorePanel : public ScorePanelBehaviour {
public:
    struct Outcome {
        std::string_view text;
        int raitingBase;
        int gearsBase;
    };
    static constexpr int kRaitingPerKill = 10;
    static constexpr int kRaitingPerDeath = -5;
    static constexpr int kGearsPerKill = 10;
    static Outcome OutcomeOf(ScoreId id);

    Text* raiting = nullptr;
    std::vector<PlayerScoreBar*> playersScoreBarsTeam1;  // the local team
    std::vector<PlayerScoreBar*> playersScoreBarsTeam2;  // the other team
    Transform* rowsParentTeam1 = nullptr;  // where more rows are made when a team has more players
    Transform* rowsParentTeam2 = nullptr;
    Text* resultMessage = nullptr;
    // The two team totals beside the tables; made only for an online battle, where the panel can show.
    Text* ourTeamScore = nullptr;
    Text* theirTeamScore = nullptr;
    ScoreId scoreId = ScoreId::Draw;
    IScoreSender* scoreSender = nullptr;  // the host's relay report; none yet
    // Gives a row made when a team has more players than rows its place and look (the HUD's layout sets
    // it): `theirs` for the other team's table, `index` from 0 at the top.
    std::function<void(PlayerScoreBar& row, bool theirs, size_t index)> layOutRow;

    void ShowScore() override;

    int TeamWon() const { return teamWon_; }  // -1: a draw
    int RaitingChange() const { return raitingChange_; }
    std::vector<ScoreRow> RowsTeam1() const;
    std::vector<ScoreRow> RowsTeam2() const;

private:
    int teamWon_ = -1;
    int raitingChange_ = 0;
};

}  // namespace GamePlay
