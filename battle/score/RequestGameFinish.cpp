/*
 * Delivers a single-player result to the backend at most once per battle. GameFinishReport settles
 * on a sender at Start, and RequestGameFinish builds the record from Score and hands it over;
 * isSentScore is the guard shared by normal finishes and the leave report on destruction.
 * BackendGameFinishSender signs in whenever the connection opens and requests the match only after
 * a successful reply.
 */
#include "RequestGameFinish.h"

#include "Score.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "profile/GP.h"

namespace GamePlay {

namespace {
IGameFinishSender* registeredSender = nullptr;
}  // namespace

void RegisterGameFinishSender(IGameFinishSender* sender) { registeredSender = sender; }
IGameFinishSender* RegisteredGameFinishSender() { return registeredSender; }

BackendGameFinishSender::BackendGameFinishSender(ServerWebSocket& connection, std::string deviceId)
    : connection_(connection), deviceId_(std::move(deviceId)) {
    connection_.webSocketConnected += Delegate<void()>(this, [this] { SignIn(); });
}

BackendGameFinishSender::~BackendGameFinishSender() {
    // The connection may have been destroyed first, so it is reached through the check rather than
    // through the stored reference.
    if (ServerWebSocket* ws = connection()) ws->webSocketConnected -= Delegate<void()>(this, [] {});
}

ServerWebSocket* BackendGameFinishSender::connection() const {
    // Compares addresses without reading the object, which keeps the test valid after the
    // connection is destroyed. Another registered connection, or none, counts as gone.
    return ServerWebSocket::registered() == &connection_ ? &connection_ : nullptr;
}

void BackendGameFinishSender::SignIn() {
    using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;
    AuthLocalRequest request{.device_id = deviceId_,
                             .pass = GP::pass(),
                             .client_info = AuthCommonResponse{.protocol_version = GP::protocolVersion,
                                                               .locale = "English",
                                                               .ar_compatible = false,
                                                               .device_os = "Android"}};
    // The match request waits inside the reply, as it depends on the sign-in. After an error
    // nothing more is sent until the connection opens again.
    connection_.Send(Api::auth, request, [this](const RpcResponse<ClientInfoData>& reply) {
        if (reply.HasError()) return Debug::Log("Sign-in for the battle failed: {}", reply.error->code);
        connection_.Send(Api::matchRequest, MatchRequest{.enable_ar = false, .singleplayer = true});
    });
}

bool BackendGameFinishSender::SendGameFinish(const GameFinishRequest& request,
                                             std::function<void(const std::string& reply)> onReply) {
    using namespace Zentrak::Assets::Projects::UI::Scripts::Rpc;
    ServerWebSocket* ws = connection();
    // False if the connection is gone, otherwise whatever Send returns. The callback gets the
    // entire reply record as JSON text, not just its bool.
    return ws &&
           ws->Send(Api::gameFinish, request, [onReply = std::move(onReply)](const RpcResponse<bool>& reply) {
               if (onReply) onReply(RecordJson::ToJsonText(reply));
           });
}

void BackendGameFinishSender::SendKeepAlive() {
    ServerWebSocket* ws = connection();
    // Dropped while disconnected rather than handed to Send.
    if (ws && ws->IsConnected()) ws->Send(Api::gameKeepAlive, nullptr);
}

void GameFinishReport::Start() {
    if (!sender) sender = FindObjectOfType<IGameFinishSender>();
    if (!sender) sender = registeredSender;
}

void GameFinishReport::OnDestroyInstance() {
    // Skipped when the result panel has already reported. The leave record is all zeros, so it
    // does not need a Score, which may be gone during teardown.
    if (!ClientThing::Online && !isSentScore) RequestGameFinish(true);
}

GameFinishRequest MakeGameFinishRequest(const Score* score, bool leave) {
    GameFinishRequest request;
    if (leave || !score) return request;
    const int local = ClientThing::LocalPlayerId;
    request.own_kills = score->GetKills(local);
    request.own_deaths = score->GetDeaths(local);
    // Takes the front of allPlayersId as the winner. Score appends players as they register, so
    // the list has to be in rank order before this runs.
    request.team_won = !score->allPlayersId.empty() && score->allPlayersId.front() == local ? 1 : 0;
    return request;
}

bool RequestGameFinish(bool leave) {
    GameFinishReport* report = GameFinishReport::Instance();
    if (!report) return false;
    if (report->isSentScore) return true;
    // Set before the attempt, so there is one try per battle: after a failed send, later calls
    // return true without sending, and destruction does not add a leave report.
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
