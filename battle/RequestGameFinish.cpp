/*
 * Sends the local player's result at most once for each report object. RequestGameFinish finds the
 * report through Instance, marks it as sent, builds the request from the score and passes it to
 * the sender. Awake claims the single instance and OnDestroy gives it up, sending a leave request
 * first if an offline match ends unreported.
 */
#include "RequestGameFinish.h"

#include "Score.h"

#include "match_net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace GamePlay {

namespace {
Ref<GameFinishReport> g_instance;
}  // namespace

GameFinishReport* GameFinishReport::Instance() { return g_instance.get(); }

void GameFinishReport::Awake() {
    if (g_instance && g_instance.get() != this) {
        Object::Destroy(gameObject());
        return;
    }
    g_instance = this;
}

void GameFinishReport::Start() {
    if (!sender) sender = FindObjectOfType<IGameFinishSender>();
}

void GameFinishReport::OnDestroy() {
    // A duplicate removed by Awake also gets here; it must neither send a result nor clear the
    // live instance.
    if (g_instance.get() != this) return;
    // This has to precede the reset, since RequestGameFinish looks the report up through Instance.
    if (!ClientThing::Online && !isSentScore) RequestGameFinish(true);
    g_instance.reset();
}

GameFinishRequest MakeGameFinishRequest(const Score* score, bool leave) {
    GameFinishRequest request;
    if (leave || !score) return request;
    const int local = ClientThing::LocalPlayerId;
    request.own_kills = score->GetKills(local);
    request.own_deaths = score->GetDeaths(local);
    // The win goes to whoever heads the list: with ids 7, 3 the local player 7 gets 1 and the
    // local player 3 gets 0.
    request.team_won = !score->allPlayersId.empty() && score->allPlayersId.front() == local ? 1 : 0;
    return request;
}

void RequestGameFinish(bool leave) {
    GameFinishReport* report = GameFinishReport::Instance();
    if (!report || report->isSentScore) return;
    // Set before sending, so a call made during the send returns at once.
    report->isSentScore = true;

    const GameFinishRequest request = MakeGameFinishRequest(Score::Instance(), leave);
    report->sentRequest = request;
    Debug::Log("Kills - {}, deaths - {}, team won - {}", request.own_kills, request.own_deaths,
               request.team_won);

    const bool sent = report->sender && report->sender->SendGameFinish(request, [](const std::string& reply) {
        Debug::Log("Send score - {}", reply);
    });
    if (!sent) Debug::Log("game.finish not sent: no backend connection");
}

}  // namespace GamePlay
