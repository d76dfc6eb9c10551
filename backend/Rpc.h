#pragma once
// The envelope of the backend dialect and the catalogue of its methods and events.
//
//   call    client -> backend  {"id":"7","method":"user.setname","params":{...} or null}
//   result  backend -> client  {"id":"7","result":...,"error":null or {"code","details"}}
//   event   backend -> client  {"method":"match.status","params":{...}}
//
// A message is an event exactly when it carries a non-null "method"; anything else is a result.
#include "RecordJson.h"
#include "Records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zentrak::Assets::Projects::UI::Scripts::Rpc {

// A backend method; the types fix its parameter record and its result (a record, or bool).
template <class TParam, class TResult>
struct RpcMethod {
    using Param = TParam;
    using Result = TResult;
    std::string_view name{};  // wire name
};

// A pushed event; `T` is its parameter record.
template <class T>
struct RpcEvent {
    using Param = T;
    std::string_view name{};  // wire name
};

struct RpcErrorData {
    std::string code{};  // upper-case, e.g. "ALREADY_SIGNED"
    std::string details{};
};
BRASMORIA_RECORD(RpcErrorData, code, details)

// An outgoing call.
struct RpcMessageMethodData {
    std::string id{};                // the call number as decimal text: "0", "1", ...
    std::string method{};            // the method's name
    nlohmann::ordered_json param{};  // wire key "params": the parameter record as an object, or null
};
constexpr auto RecordDescription(std::type_identity<RpcMessageMethodData>) {
    using M = RpcMessageMethodData;
    return RecordJson::Description{
        "RpcMessageMethodData",
        std::tuple{RecordJson::Field{"id", &M::id}, RecordJson::Field{"method", &M::method},
                   RecordJson::Field{"params", &M::param}}};
}

// The first, untyped reading of every incoming text.
struct RpcMessageData {
    std::optional<std::string> id{};
    std::optional<std::string> method{};
    std::optional<RpcErrorData> error{};

    bool IsEvent() const { return method.has_value(); }
};
BRASMORIA_RECORD(RpcMessageData, id, method, error)

// The typed reading of a result; `result` means nothing when HasError().
template <class T>
struct RpcResponse {
    T result{};
    std::optional<RpcErrorData> error{};

    bool HasError() const { return error.has_value(); }
};
template <class T>
constexpr auto RecordDescription(std::type_identity<RpcResponse<T>>) {
    using M = RpcResponse<T>;
    return RecordJson::Description{"RpcResponse", std::tuple{RecordJson::Field{"result", &M::result},
                                                             RecordJson::Field{"error", &M::error}}};
}

// The typed reading of an event.
template <class T>
struct RpcEventResponse {
    T param{};  // wire key "params"
};
template <class T>
constexpr auto RecordDescription(std::type_identity<RpcEventResponse<T>>) {
    using M = RpcEventResponse<T>;
    return RecordJson::Description{"RpcEventResponse", std::tuple{RecordJson::Field{"params", &M::param}}};
}

// The call with number `callNumber`; a null `param` goes out as "params": null.
template <class TParam, class TResult>
RpcMessageMethodData MakeRpcCall(int32_t callNumber, const RpcMethod<TParam, TResult>& method,
                                 const std::type_identity_t<TParam>* param) {
    return {std::to_string(callNumber), std::string(method.name),
            param ? RecordJson::ToJson(*param) : nlohmann::ordered_json()};
}

// The backend's side: a result message for call `id`, and an event message.
template <class T>
nlohmann::ordered_json MakeRpcResult(std::string_view id, const RpcResponse<T>& response) {
    nlohmann::ordered_json body = RecordJson::ToJson(response);
    nlohmann::ordered_json message = nlohmann::ordered_json::object();
    message["id"] = id;
    message["result"] = std::move(body["result"]);
    message["error"] = std::move(body["error"]);
    return message;
}
template <class T>
nlohmann::ordered_json MakeRpcEvent(const RpcEvent<T>& event, const T& param) {
    return {{"method", event.name}, {"params", RecordJson::ToJson(param)}};
}

}  // namespace Zentrak::Assets::Projects::UI::Scripts::Rpc

// Every backend method. Only `name` travels on the wire; a result type bool means a JSON boolean.
struct Api {
    template <class TParam, class TResult>
    using Method = Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<TParam, TResult>;

    static constexpr Method<AuthLocalRequest, ClientInfoData> auth{"auth.bind.device_id"};
    static constexpr Method<AuthGPGRequest, ClientInfoData> authGPG{"auth.bind.gpg"};
    static constexpr Method<AuthGCRequest, ClientInfoData> authGC{"auth.bind.gamecenter"};
    static constexpr Method<UserSetNameRequest, bool> userSetName{"user.setname"};
    static constexpr Method<UnitEquipRequest, bool> unitEquip{"unit.equip"};
    static constexpr Method<UserSetactivityRequest, bool> userSetactivity{"user.setactivity"};
    static constexpr Method<ArenaSelectRequest, bool> arenaSelect{"arena.select"};
    static constexpr Method<UnitSetskinRequest, bool> unitSetskin{"unit.setskin"};
    static constexpr Method<InfoLeaderboardRequest, InfoLeaderboardResponse> infoLeaderboard{
        "info.leaderboard"};
    static constexpr Method<EmptyRequest, PlayerInfoData> userGetinfo{"user.getinfo"};
    static constexpr Method<FriendRequest, bool> friendRequest{"friend.request"};
    static constexpr Method<FriendRequest, bool> friendConfirm{"friend.confirm"};
    static constexpr Method<FriendRequest, bool> friendRemove{"friend.remove"};  // also declines a request
    static constexpr Method<FriendGameInvite, bool> friendGameInvite{"friend.game.invite"};
    static constexpr Method<FriendRequest, bool> friendGameAccept{"friend.game.accept"};
    static constexpr Method<MatchRequest, bool> matchRequest{"match.request"};
    static constexpr Method<EmptyRequest, bool> matchCancel{"match.cancel"};
    static constexpr Method<GamePurchaseRequest, bool> gamePurchase{"game.purchase"};
    static constexpr Method<GameFinishRequest, bool> gameFinish{"game.finish"};
    // Always sent with "params" null and no callback; its answer is not awaited.
    static constexpr Method<GameFinishRequest, bool> gameKeepAlive{"game.keepalive"};
    static constexpr Method<ItemPurchaseRequest, ItemPurchaseResponse> itemPurchase{"item.purchase"};
    static constexpr Method<PackFreePurchaseRequest, PlayerInfoDataResult> packFreePurchase{
        "pack.free.purchase"};
    static constexpr Method<UserTerminateRequest, bool> userTerminate{"user.terminate"};

    // Calls `visit` with each descriptor above, in this order (a server registers its handlers this way).
    template <class F>
    static void ForEach(F&& visit) {
        auto each = [&](const auto&... method) { (visit(method), ...); };
        each(auth, authGPG, authGC, userSetName, unitEquip, userSetactivity, arenaSelect, unitSetskin,
             infoLeaderboard, userGetinfo, friendRequest, friendConfirm, friendRemove, friendGameInvite,
             friendGameAccept, matchRequest, matchCancel, gamePurchase, gameFinish, gameKeepAlive,
             itemPurchase, packFreePurchase, userTerminate);
    }
};

// Every event the backend pushes.
struct ApiEvents {
    template <class T>
    using Event = Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEvent<T>;

    static constexpr Event<UserUpdatedEventData> userUpdated{"user.updated"};
    static constexpr Event<MatchStatusEventData> matchStatus{"match.status"};
    static constexpr Event<GameStartedEventData> gameStarted{"game.started"};
    static constexpr Event<MatchFailedEventData> matchFailed{"match.failed"};
    static constexpr Event<FriendGameInvitationEventData> friendOnline{"friend.online"};
    static constexpr Event<FriendWithIdEventData> friendDisconnected{"friend.disconnected"};
    static constexpr Event<FriendFullEventData> friendAccepted{"friend.accepted"};
    static constexpr Event<FriendFullEventData> friendRevoked{"friend.revoked"};
    static constexpr Event<FriendFullEventData> friendNewrequest{"friend.newrequest"};
    static constexpr Event<FriendGameInvitationEventData> friendGameInvitation{"friend.game.invitation"};
    static constexpr Event<FriendWithIdEventData> friendGameIvitationAccepted{
        "friend.game.invitation.accepted"};
    static constexpr Event<FriendWithIdEventData> friendGameCanceled{"friend.game.canceled"};

    template <class F>
    static void ForEach(F&& visit) {
        auto each = [&](const auto&... event) { (visit(event), ...); };
        each(userUpdated, matchStatus, gameStarted, matchFailed, friendOnline, friendDisconnected,
             friendAccepted, friendRevoked, friendNewrequest, friendGameInvitation,
             friendGameIvitationAccepted, friendGameCanceled);
    }
};

// A message text fit for the "send: " and "recv: " log lines: the values of the credential keys "pass",
// "auth_code" and "gc_identity" are replaced by "***" wherever they stand. A text that may hold one of
// them but cannot be read as JSON is withheld whole.
std::string MaskRpcCredentials(std::string_view text);
