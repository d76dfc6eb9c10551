#pragma once
// The single-player result: every player ranked (each one a team of its own), the local player's row
// white and the others red, the gears earned (60 for first place, else 30, plus 5 per kill), and the
// result reported to the backend.
//
// The battle scene has one (FindObjectOfType<SingleScorePanel>()); the score HUD opens it in the frame
// "EndGame" is raised with true. Read it after that: Rows() gives the filled rows in rank order
// (position, name, kills, deaths), EarnedGears() the gears earned, FinalGears() the figure the gears text
// ends on (twice the earned with plasma), IsShown() whether the panel is open.
#include "PlayerScoreBar.h"
#include "ScorePanelBehaviour.h"

#include <vector>

namespace GamePlay {

class SingleScorePanel : public ScorePanelBehaviour {
public:
    static constexpr int kFirstPlaceGears = 60;
    static constexpr int kOtherPlaceGears = 30;
    static constexpr int kGearsPerKill = 5;

    // The rows, in order; more are made under `rowsParent` when a battle has more players.
    std::vector<PlayerScoreBar*> playersScoreBars;
    Transform* rowsParent = nullptr;

    void ShowScore() override;

    // The filled rows in rank order; empty before ShowScore.
    std::vector<ScoreRow> Rows() const;
    // The local player's 1-based rank; 0 before ShowScore.
    int LocalPosition() const { return localPosition_; }

private:
    int shownRows_ = 0;
    int localPosition_ = 0;
};

}  // namespace GamePlay
