#pragma once
// The online result: both teams ranked separately (ours white, theirs red), the outcome, the rating
// change and the gears shown. The host sends the score table to the relay.
#include "PlayerScoreBar.h"
#include "ScorePanelBehaviour.h"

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
    ScoreId scoreId = ScoreId::Draw;
    IScoreSender* scoreSender = nullptr;  // the host's relay report; none yet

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
