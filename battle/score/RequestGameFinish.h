#pragma once
// The single-player result report to the backend ("game.finish"), sent once per battle: by the result
// panel when the match ends, or with 0 kills, 0 deaths and no win when the player leaves early.
#include "backend/Records.h"
#include "backend/ServerWebSocket.h"
#include "platform/core/Object.h"
#include "platform/core/SceneSingleton.h"

#include <functional>
#include <optional>
#include <string>

namespace GamePlay {

class Score;

// Sends "game.finish" and hands back the reply text, and keeps the single-player battle's backend session
// alive ("game.keepalive", no parameters, no reply); implemented with the backend connection.
struct IGameFinishSender {
    virtual ~IGameFinishSender() = default;
    // False when the call could not go out.
    virtual bool SendGameFinish(const GameFinishRequest& request,
                                std::function<void(const std::string& reply)> onReply) = 0;
    // A sender without a backend session to keep sends nothing.
    virtual void SendKeepAlive() {}
};

// The sender a battle's report uses when no component in the scene is one: set by the program for the
// whole run (null: none), so that the battle scene holds no object of the backend's.
void RegisterGameFinishSender(IGameFinishSender* sender);
IGameFinishSender* RegisteredGameFinishSender();

// The backend connection as the battle's sender. On each opening of the connection it signs in with
// `deviceId` and the client pass setting "backend.client_pass", then opens a single-player battle
// ("match.request"), which is what the backend counts "game.keepalive" and "game.finish" against.
class BackendGameFinishSender : public IGameFinishSender {
public:
    // Sends nothing once `connection` is gone.
    BackendGameFinishSender(ServerWebSocket& connection, std::string deviceId);
    ~BackendGameFinishSender() override;
    bool SendGameFinish(const GameFinishRequest& request,
                        std::function<void(const std::string& reply)> onReply) override;
    void SendKeepAlive() override;

private:
    void SignIn();
    // The connection while it still exists.
    ServerWebSocket* connection() const;
    ServerWebSocket& connection_;
    std::string deviceId_;
};

// The battle's report state, next to the match session: whether the result went out, and through what.
// A single-player battle that goes away before its result was reported (the player left, the program
// quit) reports the leave as the match session does when it disconnects.
class GameFinishReport : public SceneSingleton<GameFinishReport> {
public:
    bool isSentScore = false;
    // The backend connection; when not set, looked up in the scene as the report starts, else the
    // registered sender.
    IGameFinishSender* sender = nullptr;
    std::optional<GameFinishRequest> sentRequest;  // the record reported in this battle

protected:
    void Start() override;
    void OnDestroyInstance() override;
};

// The record: the local player's kills and deaths, and team_won 1 when the local player ranks first;
// all 0 when `leave`.
GameFinishRequest MakeGameFinishRequest(const Score* score, bool leave);

// Reports once per battle; nothing without a battle report or once it was sent. Logs
// "Kills - k, deaths - d, team won - w"; without a backend connection the call is not made and one line
// says so. False when the report was due and could not go out (no battle report, no backend connection).
bool RequestGameFinish(bool leave);

}  // namespace GamePlay
