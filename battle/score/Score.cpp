/*
 * Keeps kills and deaths per player and per team. Registration events create the zero entries that
 * AddScore checks for, and kill events then raise them, offline or on the server only. On an
 * online client the totals are written through UpdateGameScore and UpdatePlayerScore instead, and
 * LateUpdate passes them to the hud.
 */
#include "Score.h"

#include "battle/match/EventManager.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <algorithm>

namespace GamePlay {

namespace {
// An unknown id reads as 0 without being inserted, so contains stays a valid test of registration.
int ValueOr0(const std::map<int, int>& map, int key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}
}  // namespace

void Score::Awake() {
    EventManager::StartListening(EventManagerDataBase::i_b_UpdatePlayerArray, this,
                                 &Score::UpdatePlayersIdArray);
    EventManager::StartListening(EventManagerDataBase::i_i_AddScore, this, &Score::AddScore);
}

void Score::Start() {
    if (!gamePlayManager) gamePlayManager = GamePlayManager::Instance();
}

void Score::OnDestroyInstance() {
    EventManager::StopListening(EventManagerDataBase::i_b_UpdatePlayerArray, this,
                                &Score::UpdatePlayersIdArray);
    EventManager::StopListening(EventManagerDataBase::i_i_AddScore, this, &Score::AddScore);
}

int Score::TeamOf(int playerId) const {
    // Awake already listens, so an event can arrive before Start has set the pointer. With no
    // match at all the team is -1.
    GamePlayManager* match = gamePlayManager ? gamePlayManager : GamePlayManager::Instance();
    return match ? match->GetRobotTeam(playerId) : -1;
}

int Score::GetKills(int playerId) const { return ValueOr0(playerKillingScore, playerId); }
int Score::GetDeaths(int playerId) const { return ValueOr0(playerDeathsScore, playerId); }
int Score::GetTeamKills(int teamId) const { return ValueOr0(teamKillingScore, teamId); }

void Score::UpdatePlayersIdArray(int playerId, bool added) {
    // A removal is ignored, so a player who leaves keeps their figures in the result.
    if (!added) return;
    if (playerKillingScore.contains(playerId)) {
        Debug::LogError("Player id already contains");
        return;
    }
    const int team = TeamOf(playerId);
    allPlayersId.push_back(playerId);
    (team == ClientThing::LocalPlayerTeamId ? allOurPlayersId : allTheirPlayersId).push_back(playerId);
    playerKillingScore[playerId] = 0;
    playerDeathsScore[playerId] = 0;
    // try_emplace keeps an existing total: a player joining a team with 3 kills does not reset it
    // to 0.
    teamKillingScore.try_emplace(team, 0);
    teamDeathsScore.try_emplace(team, 0);
}

void Score::AddScore(int attackerId, int killedId) {
    if (ClientThing::Online && !ClientThing::IsServer) return;
    // Relies on the order of the enumeration: statuses after GameRunning freeze the score.
    if (GamePlayManager::GameStatus > GameStatusEnum::GameRunning) return;
    const int attackerTeam = TeamOf(attackerId);
    const int killedTeam = TeamOf(killedId);
    // Tested before anything is written, so a rejected kill leaves all counters unchanged.
    if (!teamKillingScore.contains(attackerTeam) || !teamKillingScore.contains(killedTeam)) {
        Debug::LogError("Does not contain team");
        return;
    }
    teamDeathsScore[killedTeam] += 1;
    playerDeathsScore[killedId] += 1;
    // A death with no attacker comes as the robot's own id: a death, never a kill.
    if (attackerId == killedId) return;
    teamKillingScore[attackerTeam] += 1;
    playerKillingScore[attackerId] += 1;
    if (!hud) return;
    if (!ClientThing::Online) {
        // Offline only our total is displayed; the other team's kills are counted but not sent to
        // the hud.
        if (attackerTeam == ClientThing::LocalPlayerTeamId)
            hud->UpdateLocalScore(teamKillingScore[attackerTeam]);
    } else {
        // The middle argument says whose total comes first: the attacker's team here, ours in
        // LateUpdate.
        hud->UpdateMultyplayerScore(teamKillingScore[attackerTeam], attackerTeam,
                                    teamKillingScore[killedTeam]);
    }
}

void Score::UpdateGameScore(int team1, int team1Score, int team2, int team2Score) {
    teamKillingScore[team1] = team1Score;
    teamKillingScore[team2] = team2Score;
    // One team's deaths are taken as the other's kills: a 5:3 score gives team1 3 deaths and team2
    // 5.
    teamDeathsScore[team1] = team2Score;
    teamDeathsScore[team2] = team1Score;
}

void Score::UpdatePlayerScore(int playerId, int killScore, int deathScore) {
    playerKillingScore[playerId] = killScore;
    playerDeathsScore[playerId] = deathScore;
}

void Score::LateUpdate() {
    if (!ClientThing::Online || ClientThing::IsServer || !ClientThing::isConnected || !hud) return;
    const int ours = ClientThing::LocalPlayerTeamId;
    const int theirs = ClientThing::opponentTeamId;
    // Without this test, indexing below would insert a zero entry for a team that has not
    // registered.
    if (!teamKillingScore.contains(ours) || !teamKillingScore.contains(theirs)) return;
    hud->UpdateMultyplayerScore(teamKillingScore[ours], ours, teamKillingScore[theirs]);
}

}  // namespace GamePlay
