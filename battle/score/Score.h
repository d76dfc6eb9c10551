#pragma once
// The battle's kills and deaths, per player and per team. Single player and the host count them from the
// "AddScore" event; an online client takes the host's counts (UpdateGameScore, UpdatePlayerScore) and
// counts nothing itself. Players register on "UpdatePlayersIdArray"; the local team's players go to
// allOurPlayersId, everyone else's to allTheirPlayersId. One per battle: a second one destroys its object.
#include "battle/match/GamePlayManager.h"

#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"

#include <map>
#include <string>
#include <vector>

namespace GamePlay {

// One line of a ranked result.
struct PlayerScore {
    std::string name;
    int kills = 0;
    int deaths = 0;
};

// The HUD's score display: the local team's count offline, both teams' counts online.
struct IScoreHUD {
    virtual ~IScoreHUD() = default;
    virtual void UpdateLocalScore(int teamScore) = 0;
    virtual void UpdateMultyplayerScore(int killerScore, int killerTeam, int diedScore) = 0;
};

class Score : public SceneSingleton<Score>, public IMatchScore {
public:
    std::map<int, int> teamKillingScore;    // team id -> kills made by the team
    std::map<int, int> teamDeathsScore;     // team id -> deaths suffered by the team
    std::map<int, int> playerKillingScore;  // player id -> kills
    std::map<int, int> playerDeathsScore;   // player id -> deaths
    std::vector<int> allPlayersId;          // registration order until the single-player ranking
    std::vector<int> allOurPlayersId;
    std::vector<int> allTheirPlayersId;

    IScoreHUD* hud = nullptr;                    // set in the battle's layout
    GamePlayManager* gamePlayManager = nullptr;  // taken when the score starts

    // A client applies the host's team scores: each team's deaths are the other team's kills.
    void UpdateGameScore(int team1, int team1Score, int team2, int team2Score);
    // IMatchScore: a client applies the host's counts for one player.
    void UpdatePlayerScore(int playerId, int killScore, int deathScore) override;

    // 0 for a player never registered.
    int GetKills(int playerId) const;
    int GetDeaths(int playerId) const;
    int GetTeamKills(int teamId) const;

    // The event handlers, public so that the match flow can be driven directly.
    void UpdatePlayersIdArray(int playerId, bool added);
    void AddScore(int attackerId, int killedId);

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroyInstance() override;

private:
    int TeamOf(int playerId) const;
};

}  // namespace GamePlay
