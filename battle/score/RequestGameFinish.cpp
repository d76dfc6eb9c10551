#include "RequestGameFinish.h"

#include "Score.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace GamePlay {

void GameFinishReport::Start() {
    if (!sender) sender = FindObjectOfType<IGameFinishSender>();
}

void GameFinishReport::OnDestroyInstance() {
    if (!ClientThing::Online && !isSentScore) RequestGameFinish(true);
}

GameFinishRequest MakeGameFinishRequest(const Score* score, bool leave) {
    GameFinishRequest request;
    if (leave || !score) return request;
    const int local = ClientThing::LocalPlayerId;
    request.own_kills = score->GetKills(local);
    request.own_deaths = score->GetDeaths(local);
    request.team_won = !score->allPlayersId.empty() && score->allPlayersId.front() == local ? 1 : 0;
    return request;
}

bool RequestGameFinish(bool leave) {
    GameFinishReport* report = GameFinishReport::Instance();
    if (!report) return false;
    if (report->isSentScore) return true;
    report->isSentScore = true;

    const GameFinishRequest request = MakeGameFinishRequest(Score::Instance(), leave);
    report->sentRequest = request;
    Debug::Log("Kills - {}, deaths - {}, team won - {}", request.own_kills, request.own_deaths,
               request.team_won);

    const bool sent = report->sender && report->sender->SendGameFinish(request, [](const std::string& reply) {
        Debug::Log("Send score - {}", reply);
    });
    if (!sent) Debug::Log("game.finish not sent: no backend connection");
    return sent;
}

}  // namespace GamePlay
