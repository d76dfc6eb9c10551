/*
 * Sends a lobby battle's keep-alives and its result through the registered ServerWebSocket. Both
 * go through OpenMatch first, which remembers the battle it last opened a match for, and nothing
 * is sent when it returns false.
 */
#include "LobbyBattleReport.h"

#include "backend/ServerWebSocket.h"
#include "platform/core/Log.h"

namespace Game {

using Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse;

bool LobbyBattleReport::OpenMatch() {
    ServerWebSocket* ws = ServerWebSocket::registered();
    if (!ws || !ws->IsConnected()) return false;
    GamePlay::GameFinishReport* battle = GamePlay::GameFinishReport::Instance();
    // A new battle has a new GameFinishReport, so comparing the objects is enough to tell battles
    // apart.
    if (battle && openedFor_.get() == battle) return true;
    openedFor_ = battle;
    return ws->Send(Api::matchRequest, MatchRequest{.enable_ar = false, .singleplayer = true},
                    [](const RpcResponse<bool>& reply) {
                        if (reply.HasError())
                            Debug::LogWarning("Method: 'match.request', Error: '{}'", reply.error->code);
                    });
}

bool LobbyBattleReport::SendGameFinish(const GameFinishRequest& request,
                                       std::function<void(const std::string& reply)> onReply) {
    if (!OpenMatch()) return false;
    // OpenMatch has just found registered() non-null and connected, which is why the pointer is
    // used here without a test.
    return ServerWebSocket::registered()->Send(
        Api::gameFinish, request, [onReply = std::move(onReply)](const RpcResponse<bool>& reply) {
            if (onReply) onReply(RecordJson::ToJsonText(reply));
        });
}

void LobbyBattleReport::SendKeepAlive() {
    if (OpenMatch()) ServerWebSocket::registered()->Send(Api::gameKeepAlive, nullptr);
}

}  // namespace Game
