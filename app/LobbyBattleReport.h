#pragma once
// How a single-player battle started from the lobby reports to the backend: over the lobby's own
// connection, which is already signed in. The backend counts a battle's keep-alives and its result
// against an open single-player match, so the first report of each battle opens one ("match.request")
// just before it; the connection keeps the calls in order.
#include "battle/score/RequestGameFinish.h"

namespace Game {

class LobbyBattleReport : public GamePlay::IGameFinishSender {
public:
    bool SendGameFinish(const GameFinishRequest& request,
                        std::function<void(const std::string& reply)> onReply) override;
    void SendKeepAlive() override;

private:
    // Opens the match for the battle being played, once; false without a connection.
    bool OpenMatch();
    Ref<GamePlay::GameFinishReport> openedFor_;
};

}  // namespace Game
