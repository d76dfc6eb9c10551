#pragma once
// The battle setup's backend calls: the arena choice, the arena purchase, the matchmaking start and its
// cancel, each sent through one helper that hands the typed result to its callback while this
// component lives. The battle setup screen listens to the three outcomes below.
#include "backend/ServerWebSocket.h"
#include "platform/core/Component.h"
#include "platform/core/Delegate.h"

#include <string>

class CombatRequestManager : public Component {
public:
    template <class T>
    using RpcResponse = Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcResponse<T>;

    // StartGame(result) of the battle setup: true starts the waiting (a multiplayer search), false
    // opens a single-player battle offline or stops a multiplayer search.
    Event<bool> startGame;
    // StopWaitingMatch of the battle setup.
    Event<> stopWaitingMatch;
    // The battle setup rebuilds its arena list (a purchase changed it).
    Event<> battlefieldsChanged;

    bool RequestSetBattlefield(const std::string& arenaId);
    bool RequestBuyBattlefield(const std::string& battlefieldId, int32_t cost);
    bool RequestMatchRequest();
    bool RequestMatchCancel();

    void CallbackSetBattlefield(const std::string& arenaId, const RpcResponse<bool>& response);
    void CallbackMatchRequest(const RpcResponse<bool>& response);
    void CallbackMatchCancel(const RpcResponse<bool>& response);
    void CallbackPurchase(const RpcResponse<ItemPurchaseResponse>& response);

private:
    // Sends `param` as `method`; `callback` runs with the result unless this component is gone by then.
    // False when nothing could be sent (no connection; the connection says so in the log).
    template <class TParam, class TResult, class Callback>
    bool Request(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<TParam, TResult>& method,
                 const TParam& param, Callback callback) {
        Ref<CombatRequestManager> self(this);
        return ServerWebSocket::inst()->Send(method, param,
                                             [self, callback](const RpcResponse<TResult>& response) {
                                                 if (CombatRequestManager* live = self.get())
                                                     callback(*live, response);
                                             });
    }
};
