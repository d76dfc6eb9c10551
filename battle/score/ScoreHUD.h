#pragma once
// The score share of the battle HUD: it forwards the score's counts to the score interface, writes the
// match clock there every frame, and opens the result panel of the battle's kind when "EndGame" is
// raised with true (online, a client waits 1 s first so that the host's last counts arrive). "EndGame"
// raised with false in an online battle is the match session giving up on the relay: the battle ends
// with no result, which ConnectionLost() tells whoever waits for one.
#include "Score.h"

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace GamePlay {

class MatchScoreInterface;
class MultyplayerScorePanel;
class SingleScorePanel;

class ScoreHUD : public Component, public IScoreHUD {
public:
    static constexpr float kClientResultDelay = 1;  // seconds

    // Builds the score, the score interface, both result panels, this HUD share and the result report
    // into the scene being built.
    static void Build();

    MatchScoreInterface* matchScoreInterface = nullptr;
    SingleScorePanel* singleScorePanel = nullptr;
    MultyplayerScorePanel* multyScorePanel = nullptr;
    GamePlayManager* gamePlayManager = nullptr;  // taken when the HUD starts

    void UpdateLocalScore(int teamScore) override;
    // (ours, theirs) = (killerScore, diedScore) when the killer is of the local team, else the reverse.
    void UpdateMultyplayerScore(int killerScore, int killerTeam, int diedScore) override;

    bool ConnectionLost() const { return connectionLost_; }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnEndGame(bool finished);
    Routine ShowMultyplayerScore(float delay);
    bool connectionLost_ = false;
};

}  // namespace GamePlay
