/*
 * Serves the JSON calls of game clients and runs online matchmaking. HandleThen limits the call
 * rate, parses a call and finds its handler by method name; the wrappers built by Add and AddThen
 * check sign-in, read the parameters and turn the method's Reply into text. Account data lives in
 * the store, while presence, searches, invitations and running battles live in online_ and rooms_,
 * both guarded by onlineMutex_. Push takes that mutex itself, so methods change state under the
 * lock and send events after letting it go. A separate thread groups searching players into relay
 * rooms, and once a second collects results and frees battles that lasted too long.
 */
#include "RpcService.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <future>
#include <random>
#include <utility>

namespace Rpc = Zentrak::Assets::Projects::UI::Scripts::Rpc;

namespace {

// Counted in bytes; SignIn refuses a longer id before the store sees it.
constexpr size_t kMaxDeviceId = 200;
// Counted in letters, not bytes. The refusal text in SetName repeats this number, so change both
// together.
constexpr size_t kMaxNameLetters = 20;
// The refusal text in Leaderboard repeats this limit.
constexpr int32_t kMaxLeaderboardPage = 100;
// GameFinish refuses a client's result above this, while TakeResults cuts the relay's numbers down
// to it.
constexpr int32_t kMaxKillsPerBattle = 200;  // more in one battle is not a real result

// Latin letters, digits and the Russian letters а-я and А-Я (not ё or Ё), at most 20 of them, and not the
// placeholder name. The pattern is the client's own check, so a name it accepts is accepted here.
bool NameAllowed(const std::string& name) {
    // An empty name must be refused here, because the loop below would count zero letters and
    // accept it.
    if (name.empty() || name == "Noname") return false;
    // The loop header counts one letter per pass while the body moves i by one or two bytes, so 20
    // Russian letters pass although they take 40 bytes.
    size_t letters = 0;
    for (size_t i = 0; i < name.size(); ++letters) {
        const auto c = static_cast<unsigned char>(name[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            ++i;
            continue;
        }
        // Past ASCII only the lead byte of a two-byte UTF-8 sequence may follow, and its second
        // byte must exist. Longer sequences, stray continuation bytes and a sequence cut off at
        // the end are refused, as are spaces and punctuation.
        if (i + 1 >= name.size() || (c & 0xE0) != 0xC0) return false;
        const auto c2 = static_cast<unsigned char>(name[i + 1]);
        if ((c2 & 0xC0) != 0x80) return false;
        // Joins five bits of the first byte with six of the second. For я, bytes D1 8F, that is
        // 0x11 << 6 = 0x440, plus 0x0F, giving 0x044F, the last code allowed. А, bytes D0 90,
        // gives 0x0410, the first one; ё is 0x0451 and falls outside.
        const uint32_t code = (uint32_t(c & 0x1F) << 6) | (c2 & 0x3F);
        if (code < 0x0410 || code > 0x044F) return false;
        i += 2;
    }
    return letters <= kMaxNameLetters;
}

// Turns a store outcome into the error code sent to the client. The codes suit purchases best, so
// methods where an outcome means something else, such as AlreadyOwned in the friend calls, test
// for it before coming here.
const char* Code(StoreOutcome outcome) {
    switch (outcome) {
        case StoreOutcome::Ok:
            return "";
        case StoreOutcome::Missing:
            return "ITEM_MISSING";
        case StoreOutcome::AlreadyOwned:
            return "ALREADY_OWNED";
        case StoreOutcome::NoFunds:
            return "NO_FUNDS";
        case StoreOutcome::Pending:
            return "WAITING_CONFIRMATION";
        case StoreOutcome::TooMany:
            return "TOO_MANY_FRIENDS";
        case StoreOutcome::Failed:
            return "INTERNAL_ERROR";
    }
    // Reached only by a value outside the enumerators. Keeping this after the switch instead of in
    // a default lets compilers warn when a new outcome has no case.
    return "INTERNAL_ERROR";
}

}  // namespace

// Fills the handler table, so a method missing here is answered as unknown. The trailing true
// marks methods that may be called without params. The free pack goes through AddThen because its
// answer comes after the call has returned.
RpcService::RpcService(Store& store, const Catalogue& catalogue, RpcServiceOptions options)
    : store_(store), catalogue_(catalogue), options_(std::move(options)) {
    Add(Api::auth, &RpcService::AuthDevice);
    Add(Api::authGPG, &RpcService::AuthPlayGames);
    Add(Api::authGC, &RpcService::AuthGameCenter);
    Add(Api::userSetName, &RpcService::SetName);
    Add(Api::unitEquip, &RpcService::UnitEquip);
    Add(Api::userSetactivity, &RpcService::SetActivity);
    Add(Api::arenaSelect, &RpcService::ArenaSelect);
    Add(Api::unitSetskin, &RpcService::UnitSetSkin);
    Add(Api::infoLeaderboard, &RpcService::Leaderboard);
    Add(Api::userGetinfo, &RpcService::GetInfo, true);
    Add(Api::friendRequest, &RpcService::FriendAsk);
    Add(Api::friendConfirm, &RpcService::FriendConfirm);
    Add(Api::friendRemove, &RpcService::FriendRemove);
    Add(Api::friendGameInvite, &RpcService::FriendInvite);
    Add(Api::friendGameAccept, &RpcService::FriendAccept);
    Add(Api::matchRequest, &RpcService::MatchRequestCall);
    Add(Api::matchCancel, &RpcService::MatchCancel, true);
    Add(Api::gamePurchase, &RpcService::GamePurchase);
    Add(Api::gameFinish, &RpcService::GameFinish);
    Add(Api::gameKeepAlive, &RpcService::GameKeepAlive, true);
    Add(Api::itemPurchase, &RpcService::ItemPurchase);
    AddThen(Api::packFreePurchase, &RpcService::PackPurchase);
    Add(Api::userTerminate, &RpcService::Terminate);
}

// Builds the answer text from a Reply: a fault fills only the error and anything else only the
// result, so a client never gets both.
template <class R>
std::string RpcService::Result(const std::string& id, Reply<R> reply) {
    Rpc::RpcResponse<R> response;
    if (reply.fault) {
        response.error = Rpc::RpcErrorData{reply.fault->code, reply.fault->details};
    } else {
        response.result = std::move(reply.result);
    }
    return RecordJson::Dump(Rpc::MakeRpcResult(id, response));
}

// Wraps a method that answers at once. The wrapper checks sign-in first, then the parameters, so a
// guest learns nothing about whether the parameters were well formed.
template <class P, class R>
void RpcService::Add(const Rpc::RpcMethod<P, R>& method, Reply<R> (RpcService::*serve)(RpcSession&, const P&),
                     bool nullParams) {
    // Methods whose name starts with "auth." are the only ones a connection may call while its
    // account is 0. A new method given that prefix would skip the sign-in check too.
    const bool signInMethod = method.name.starts_with("auth.");
    handlers_[std::string(method.name)] = [this, serve, nullParams, signInMethod](
                                              RpcSession& session, const std::string& id,
                                              const nlohmann::json* params, const Post&,
                                              const std::function<void(std::string)>& answered) {
        if (!signInMethod && session.account == 0)
            return answered(Answer(id, {"NO_PERMISSION", "sign in first"}));
        // Value-initialised, because a method registered with nullParams gets it just like this
        // when the call has no params or a null.
        P param{};
        const bool nothing = params == nullptr || params->is_null();
        // A nullParams method still has its parameters read and checked when the client does send
        // some; only absent or null ones skip the reading.
        if (!(nothing && nullParams)) {
            std::string error;
            if (nothing || !RecordJson::Read(*params, param, error))
                return answered(Answer(id, {"BAD_REQUEST", nothing ? "params missing" : error}));
        }
        answered(Result(id, (this->*serve)(session, param)));
    };
}

// The counterpart of Add for methods that answer later. It hands the method post and a callback
// holding its own copies of id and answered, since both references may be gone when the answer is
// made. Sign-in and params are required here without exceptions.
template <class P, class R>
void RpcService::AddThen(const Rpc::RpcMethod<P, R>& method,
                         void (RpcService::*serve)(RpcSession&, const P&, const Post&,
                                                   std::function<void(Reply<R>)>)) {
    handlers_[std::string(method.name)] = [this, serve](RpcSession& session, const std::string& id,
                                                        const nlohmann::json* params, const Post& post,
                                                        const std::function<void(std::string)>& answered) {
        if (session.account == 0) return answered(Answer(id, {"NO_PERMISSION", "sign in first"}));
        P param{};
        std::string error;
        const bool nothing = params == nullptr || params->is_null();
        if (nothing || !RecordJson::Read(*params, param, error))
            return answered(Answer(id, {"BAD_REQUEST", nothing ? "params missing" : error}));
        (this->*serve)(session, param, post,
                       [id, answered](Reply<R> reply) { answered(Result(id, std::move(reply))); });
    };
}

// Builds an error answer when there is no typed result. The bool type is arbitrary, because only
// the error is filled.
std::string RpcService::Answer(const std::string& id, const Fault& fault) {
    Rpc::RpcResponse<bool> response;
    response.error = Rpc::RpcErrorData{fault.code, fault.details};
    nlohmann::ordered_json message = Rpc::MakeRpcResult(id, response);
    // An empty id means that none could be read from the call; the client then sees null instead
    // of an empty text it never sent.
    if (id.empty()) message["id"] = nullptr;
    return RecordJson::Dump(message);
}

// A token bucket for each session: every accepted call costs 1, and time refills it up to
// callBurst. With callsPerSecond at 5, an allowance of 0.5 after 0.3 seconds becomes 0.5 + 1.5 =
// 2, so the call passes and leaves 1.
bool RpcService::Allowed(RpcSession& session) {
    const auto now = std::chrono::steady_clock::now();
    // A negative allowance marks a session that has made no call yet. It starts with a full burst,
    // and lastCall, which has no meaning before the first call, is not read.
    if (session.allowance < 0) {
        session.allowance = options_.callBurst;
    } else {
        const double seconds = std::chrono::duration<double>(now - session.lastCall).count();
        session.allowance =
            std::min(options_.callBurst, session.allowance + seconds * options_.callsPerSecond);
    }
    // Moved forward for refused calls as well. The time up to now is already in the allowance, so
    // leaving it would credit the same seconds twice.
    session.lastCall = now;
    if (session.allowance < 1) return false;
    session.allowance -= 1;
    return true;
}

// The blocking form of HandleThen: it waits on a future until the answer is made. Work given to
// post runs at once on the thread that posts it, so a free pack's answer is made on the thread
// that reports the commit. Each call must be answered exactly once: with no answer get() would
// wait forever, and a second set_value throws.
std::string RpcService::Handle(RpcSession& session, std::string_view text, bool& close) {
    std::promise<std::pair<std::string, bool>> reply;
    auto answer = reply.get_future();
    HandleThen(
        session, text, [](std::function<void()> work) { work(); },
        [&reply](std::string text, bool closing) {
            reply.set_value({std::move(text), closing});
        });
    auto [result, closing] = answer.get();
    close = closing;
    return result;
}

// Checks a call from the outside in: rate, JSON, id, method name, then the handler. Each failure
// is answered and ends the call, and only the rate limit can ask for the connection to be closed.
void RpcService::HandleThen(RpcSession& session, std::string_view text, const Post& post, Answered answered) {
    if (!Allowed(session)) {
        // Counts refusals in a row, as an accepted call sets the counter back to zero. With
        // refusedBeforeClose at 3, the third refused call in succession is still answered, with
        // close set.
        const bool close = ++session.refused >= options_.refusedBeforeClose;
        if (close) {
            Debug::LogWarning("Connection of {} closed: too many calls.",
                              session.publicId.empty() ? "a guest" : session.publicId);
        }
        nlohmann::json call;
        std::string problem;
        std::string id;
        // Even a refused call is parsed for its id, so that the client can match the error to the
        // call it made.
        if (RecordJson::ParseText(text, call, problem) && call.is_object()) {
            if (auto found = call.find("id"); found != call.end() && found->is_string()) id = *found;
        }
        return answered(Answer(id, {"SPAM", "too many calls"}), close);
    }
    session.refused = 0;
    nlohmann::json call;
    std::string problem;
    if (!RecordJson::ParseText(text, call, problem) || !call.is_object())
        return answered(Answer({}, {"BAD_REQUEST", "a call is one JSON object"}), false);
    // Read before the method is checked, so the errors below can carry the id whenever it was a
    // text.
    std::string id;
    if (auto found = call.find("id"); found != call.end() && found->is_string()) id = *found;
    auto method = call.find("method");
    if (id.empty() || method == call.end() || !method->is_string())
        return answered(Answer(id, {"BAD_REQUEST", "a call needs a text \"id\" and a text \"method\""}),
                        false);
    auto handler = handlers_.find(method->get_ref<const std::string&>());
    if (handler == handlers_.end()) return answered(Answer(id, {"BAD_REQUEST", "unknown method"}), false);
    // A call without params passes a null pointer, and each handler decides whether that is
    // acceptable. The pointer refers into the local call, so a handler must read it before
    // returning.
    auto params = call.find("params");
    handler->second(session, id, params == call.end() ? nullptr : &*params, post,
                    [answered = std::move(answered)](std::string text) { answered(std::move(text), false); });
}

// Used by every sign-in and again by Terminate.
bool RpcService::PassMatches(std::string_view pass) const {
    const std::string& secret = options_.clientPass;
    // With no pass configured nothing matches, so sign-in is refused altogether. The check also
    // keeps the modulo below from dividing by zero.
    if (secret.empty()) return false;
    // Compares every byte, so the time taken tells nothing about how much of the pass was right.
    unsigned char diff = pass.size() == secret.size() ? 0 : 1;
    // Runs over the length of the given pass and wraps round the secret, so a longer pass cannot
    // read past its end. Wrapping alone would let a repeated secret match; the length difference
    // already noted in diff prevents that.
    for (size_t i = 0; i < pass.size(); ++i)
        diff |= static_cast<unsigned char>(pass[i] ^ secret[i % secret.size()]);
    return diff == 0;
}

// ---- Online players -------------------------------------------------------------------------------------

void RpcService::Push(int64_t account, std::string text) {
    // Sends text to an account's current connection and drops it silently when there is none. The
    // peer is copied out under the lock and used after it, so a slow send does not hold up other
    // users of online_, and the shared pointer keeps the peer alive meanwhile.
    std::shared_ptr<RpcPeer> peer;
    {
        std::lock_guard lock(onlineMutex_);
        auto found = online_.find(account);
        if (found == online_.end()) return;
        // online_ keeps only a weak reference, so an entry may outlast its connection for a
        // moment; lock() then gives null.
        peer = found->second.peer.lock();
    }
    if (peer) peer->Push(std::move(text));
}

template <class T>
void RpcService::PushEvent(int64_t account, const Rpc::RpcEvent<T>& event, const T& param) {
    Push(account, RecordJson::Dump(Rpc::MakeRpcEvent(event, param)));
}

bool RpcService::IsOnline(int64_t account) const {
    std::lock_guard lock(onlineMutex_);
    return online_.count(account) > 0;
}

int32_t RpcService::PeopleOnline() const {
    std::lock_guard lock(onlineMutex_);
    return static_cast<int32_t>(online_.size());
}

// Takes a session's account offline, ends a search shared with a friend and tells the friends.
// Calling it again does nothing, since the account is 0 after the first time.
void RpcService::GoOffline(RpcSession& session) {
    if (session.account == 0) return;
    const int64_t account = session.account;
    bool wasHere = false;
    int64_t partner = 0;
    {
        std::lock_guard lock(onlineMutex_);
        auto found = online_.find(account);
        // An entry belongs to the session that signed in last. When a newer connection has taken
        // the account over, the old one's end must neither erase the new entry nor report the
        // player as gone.
        if (found != online_.end() && found->second.session == &session) {
            partner = found->second.searching ? found->second.partner : 0;
            online_.erase(found);
            wasHere = true;
        }
        // The friend's search is ended only if the friend still points back at this account.
        // Otherwise partner becomes 0 and no cancellation is sent.
        if (auto other = online_.find(partner); other != online_.end() && other->second.partner == account) {
            other->second.partner = 0;
            other->second.searching = false;
        } else {
            partner = 0;
        }
    }
    session.account = 0;
    // A session that was replaced stops here, since its player is still online through the newer
    // connection.
    if (!wasHere) return;
    if (partner != 0)
        PushEvent(partner, ApiEvents::friendGameCanceled, FriendWithIdEventData{session.publicId});
    for (int64_t friendId : store_.Friends(account))
        PushEvent(friendId, ApiEvents::friendDisconnected, FriendWithIdEventData{session.publicId});
    session.publicId.clear();
}

void RpcService::Disconnected(RpcSession& session) { GoOffline(session); }

// ---- Sign-in and profile --------------------------------------------------------------------------------

RpcService::Reply<ClientInfoData> RpcService::SignIn(RpcSession& session, const std::string& deviceId,
                                                     const std::string& pass,
                                                     const std::optional<AuthCommonResponse>& info,
                                                     bool verified) {
    // The cheap checks come first and the store is touched only after all of them. The pass is
    // checked before client_info, so a caller without it gets no further detail about the request.
    if (session.account != 0) return Fault{"ALREADY_SIGNED", "this connection is signed in"};
    if (!PassMatches(pass)) return Fault{"BAD_CREDENTIALS", "wrong client pass"};
    if (!info) return Fault{"BAD_REQUEST", "client_info missing"};
    if (info->protocol_version < 1) return Fault{"OLD_VERSION", "protocol version 1 or later is needed"};
    if (!verified) return Fault{"BAD_CREDENTIALS", "this sign-in is not configured on the server"};
    if (deviceId.empty() || deviceId.size() > kMaxDeviceId) return Fault{"BAD_REQUEST", "bad device_id"};
    const auto signIn = store_.SignInDevice(deviceId);
    if (!signIn) return Fault{"INTERNAL_ERROR", "the store failed"};
    auto player = store_.PlayerInfo(signIn->account);
    auto items = store_.Items(signIn->account);
    if (!player || !items) return Fault{"INTERNAL_ERROR", "the store failed"};

    // A device signing in again on a new connection takes over from its old one.
    std::shared_ptr<RpcPeer> previous;
    {
        std::lock_guard lock(onlineMutex_);
        // Creates the entry or finds the one left by an earlier connection. Assigning a new Online
        // below drops the old connection's search, invitations and battle state.
        Online& entry = online_[signIn->account];
        previous = entry.peer.lock();
        entry = Online{};
        entry.peer = session.peer;
        entry.session = &session;
        entry.publicId = player->public_id;
        entry.arCompatible = info->ar_compatible;
    }
    // Closed after the entry names the new session, so that when the old connection ends,
    // GoOffline sees a different session and leaves the entry alone. Closing is also done outside
    // the lock.
    if (previous && previous != session.peer) previous->Close();
    session.account = signIn->account;
    session.publicId = player->public_id;
    session.arCompatible = info->ar_compatible;
    Debug::Log("{} signed in{}.", player->public_id, signIn->created ? " (new account)" : "");

    ClientInfoData data;
    data.newly_created = signIn->created;
    data.player_items = std::move(*items);
    data.incoming_friend_requests = store_.IncomingRequests(signIn->account);
    // The store gives the friends, while whether they are online and can use AR is known only
    // here, from online_. The lock is taken anew for each friend because PushEvent below needs it
    // free.
    for (auto& [friendId, entry] : store_.FriendList(signIn->account)) {
        {
            std::lock_guard lock(onlineMutex_);
            if (auto found = online_.find(friendId); found != online_.end()) {
                entry.online = true;
                entry.ar_compatible = found->second.arCompatible;
            }
        }
        // When an older connection was taken over, the friends already saw this player online and
        // are not told again.
        if (entry.online && !previous) {
            PushEvent(
                friendId, ApiEvents::friendOnline,
                FriendGameInvitationEventData{player->public_id, player->username, info->ar_compatible});
        }
        data.friend_list.push_back(std::move(entry));
    }
    // Moved only now, because the events above still read the public id and the name from it.
    data.player_info = std::move(*player);
    data.item_classes = catalogue_.data().item_classes;
    data.shop = catalogue_.shop();
    data.battle_params = catalogue_.data().battle_params;
    return data;
}

RpcService::Reply<ClientInfoData> RpcService::AuthDevice(RpcSession& session, const AuthLocalRequest& r) {
    return SignIn(session, r.device_id, r.pass, r.client_info, true);
}

// No Play Games or Game Center verifier is configured: these identities cannot be checked, so they are
// refused rather than trusted.
RpcService::Reply<ClientInfoData> RpcService::AuthPlayGames(RpcSession& session, const AuthGPGRequest& r) {
    return SignIn(session, r.device_id, r.pass, r.client_info, false);
}

RpcService::Reply<ClientInfoData> RpcService::AuthGameCenter(RpcSession& session, const AuthGCRequest& r) {
    return SignIn(session, r.device_id, r.pass, r.client_info, false);
}

RpcService::Reply<bool> RpcService::SetName(RpcSession& session, const UserSetNameRequest& r) {
    if (!NameAllowed(r.name)) return Fault{"BAD_NAME", "letters a-z, а-я and digits, at most 20, not Noname"};
    const StoreOutcome outcome = store_.SetName(session.account, r.name);
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    return true;
}

RpcService::Reply<bool> RpcService::UnitEquip(RpcSession& session, const UnitEquipRequest& r) {
    const StoreOutcome outcome = store_.Equip(session.account, r.item_id);
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), "no such robot among the player's items"};
    return true;
}

RpcService::Reply<bool> RpcService::SetActivity(RpcSession& session, const UserSetactivityRequest& r) {
    // Only these two states may come from the client; the session keeps the last one accepted.
    if (r.status != "none" && r.status != "local_battle") return Fault{"BAD_REQUEST", "unknown status"};
    session.activity = r.status;
    return true;
}

RpcService::Reply<bool> RpcService::ArenaSelect(RpcSession& session, const ArenaSelectRequest& r) {
    // A negative index means the catalogue has no such arena. Whether the player owns it is for
    // the store to say, which is why the two failures have different codes.
    const int32_t index = catalogue_.ArenaIndex(r.arena);
    if (index < 0) return Fault{"WRONG_ITEM", "no such arena"};
    const StoreOutcome outcome = store_.SelectArena(session.account, r.arena, index);
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), "the arena is not owned"};
    return true;
}

RpcService::Reply<bool> RpcService::UnitSetSkin(RpcSession& session, const UnitSetskinRequest& r) {
    if (r.skin_value < 0 || r.skin_value > 9) return Fault{"WRONG_ITEM", "a skin number is 0 to 9"};
    const StoreOutcome outcome = store_.SetSkin(session.account, r.unit_id, r.skin_value);
    if (outcome != StoreOutcome::Ok)
        return Fault{Code(outcome), "no such robot or skin among the player's items"};
    return true;
}

RpcService::Reply<InfoLeaderboardResponse> RpcService::Leaderboard(RpcSession& session,
                                                                   const InfoLeaderboardRequest& r) {
    // Bounds the page before the store is asked, so one call cannot request the whole table.
    if (r.start < 0 || r.count < 1 || r.count > kMaxLeaderboardPage)
        return Fault{"BAD_REQUEST", "start from 0, count 1 to 100"};
    auto page = store_.Leaderboard(session.account, r.start, r.count);
    if (!page) return Fault{"INTERNAL_ERROR", {}};
    return std::move(*page);
}

RpcService::Reply<PlayerInfoData> RpcService::GetInfo(RpcSession& session, const EmptyRequest&) {
    auto info = store_.PlayerInfo(session.account);
    if (!info) return Fault{"INTERNAL_ERROR", {}};
    return std::move(*info);
}

// ---- Purchases ------------------------------------------------------------------------------------------

RpcService::Reply<ItemPurchaseResponse> RpcService::ItemPurchase(RpcSession& session,
                                                                 const ItemPurchaseRequest& r) {
    const auto good = catalogue_.Find(r.item_type_s);
    // Two cases share this answer: an item the catalogue does not know, and a known one without a
    // price.
    if (!good || !good->price) return Fault{"WRONG_ITEM", "not for sale"};
    // The client sends the price it showed the player. If the catalogue says otherwise nothing is
    // bought, so nobody pays an amount they did not see.
    if (*good->price != r.expected_price)
        return Fault{"PRICE_MISMATCH", "the price is " + std::to_string(*good->price)};
    ItemPurchaseResponse response;
    // Refers to the item inside the response, so what Buy writes goes straight into the answer.
    PlayerItemData& item = response.new_item.emplace();
    const StoreOutcome outcome = store_.Buy(session.account, *good, *good->price, &item);
    // Given its own details because Missing can mean here that a skin was bought without the robot
    // it belongs to.
    if (outcome == StoreOutcome::Missing) return Fault{"ITEM_MISSING", "the skin's robot is not owned"};
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    response.player_info = store_.PlayerInfo(session.account);
    if (!response.player_info) return Fault{"INTERNAL_ERROR", {}};
    response.shop = catalogue_.shop();
    return response;
}

// The write is queued for the store's writer and the worker goes on; the answer is made once it is
// committed, on a worker again.
void RpcService::PackPurchase(RpcSession& session, const PackFreePurchaseRequest& r, const Post& post,
                              std::function<void(Reply<PlayerInfoDataResult>)> done) {
    const auto& packs = catalogue_.shop().packs->free_packs;
    // Without free packs this is an empty iterator that must not be compared or read; the test of
    // packs comes first on the next line for that reason.
    const auto pack = packs ? packs->find(r.pack_name) : FreePacksData::const_iterator{};
    if (!packs || pack == packs->end()) return done(Fault{"INVALID_PACK", "no such pack"});
    if (pack->second.cost != r.expected_price)
        return done(Fault{"PRICE_MISMATCH", "the price is " + std::to_string(pack->second.cost)});
    // Copied because the callbacks run later, when the session may have ended. They capture the
    // account and never the session.
    const int64_t account = session.account;
    store_.BuyPackThen(account, pack->second.currency, pack->second.cost, *pack->second.contains,
                       [this, account, post, done = std::move(done)](StoreOutcome outcome) {
                           post([this, account, outcome, done] {
                               if (outcome != StoreOutcome::Ok) return done(Fault{Code(outcome), {}});
                               PlayerInfoDataResult result;
                               result.player_info = store_.PlayerInfo(account);
                               if (!result.player_info) return done(Fault{"INTERNAL_ERROR", {}});
                               done(std::move(result));
                           });
                       });
}

RpcService::Reply<bool> RpcService::Terminate(RpcSession& session, const UserTerminateRequest& r) {
    if (!PassMatches(r.pass)) return Fault{"WRONG_PASSWORD", "wrong client pass"};
    // Public id, name and friends are read before the deletion, since afterwards the store no
    // longer has the account to ask about, and the events and the log line still need them.
    const int64_t account = session.account;
    const std::string publicId = session.publicId;
    const std::string name = store_.Username(account);
    const std::vector<int64_t> friends = store_.Friends(account);
    const StoreOutcome outcome = store_.Delete(account);
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    // Sent only after the deletion succeeded, so that friends do not lose a player who still
    // exists.
    for (int64_t friendId : friends)
        PushEvent(friendId, ApiEvents::friendRevoked, FriendFullEventData{publicId, name});
    {
        std::lock_guard lock(onlineMutex_);
        if (auto found = online_.find(account); found != online_.end() && found->second.session == &session)
            online_.erase(found);
    }
    // With the account at 0 the later Disconnected does nothing, so friends get the revocation and
    // no second event for going offline.
    session.account = 0;
    session.publicId.clear();
    Debug::Log("{} deleted their account.", publicId);
    return true;
}

// ---- Friends --------------------------------------------------------------------------------------------

RpcService::Reply<bool> RpcService::FriendAsk(RpcSession& session, const FriendRequest& r) {
    const auto other = store_.FindPublic(r.public_id);
    if (!other) return Fault{"USER_NOT_FOUND", {}};
    // Stops players from befriending themselves, which would also send them their own request
    // event.
    if (*other == session.account) return Fault{"BAD_REQUEST", "that is the player's own id"};
    bool becameFriends = false;
    const StoreOutcome outcome = store_.RequestFriend(session.account, *other, becameFriends);
    // The store uses AlreadyOwned here for two players who are friends already, so it needs its
    // own code instead of the one from Code.
    if (outcome == StoreOutcome::AlreadyOwned) return Fault{"ALREADY_FRIENDS", {}};
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    const FriendFullEventData me{session.publicId, store_.Username(session.account)};
    // The store reports in becameFriends whether this call made the two friends at once. The other
    // player is then told of an accepted friendship instead of a new request.
    PushEvent(*other, becameFriends ? ApiEvents::friendAccepted : ApiEvents::friendNewrequest, me);
    return true;
}

RpcService::Reply<bool> RpcService::FriendConfirm(RpcSession& session, const FriendRequest& r) {
    const auto other = store_.FindPublic(r.public_id);
    if (!other) return Fault{"USER_NOT_FOUND", {}};
    const StoreOutcome outcome = store_.ConfirmFriend(session.account, *other);
    if (outcome == StoreOutcome::AlreadyOwned) return Fault{"ALREADY_FRIENDS", {}};
    if (outcome == StoreOutcome::Missing) return Fault{"USER_NOT_FOUND", "no request from this player"};
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    PushEvent(*other, ApiEvents::friendAccepted,
              FriendFullEventData{session.publicId, store_.Username(session.account)});
    return true;
}

RpcService::Reply<bool> RpcService::FriendRemove(RpcSession& session, const FriendRequest& r) {
    const auto other = store_.FindPublic(r.public_id);
    if (!other) return Fault{"USER_NOT_FOUND", {}};
    // Asked before the removal, which erases the difference. Ending a friendship is announced to
    // the other player, while dropping a mere request is not.
    const bool wereFriends = store_.AreFriends(session.account, *other);
    const StoreOutcome outcome = store_.RemoveFriend(session.account, *other);
    if (outcome == StoreOutcome::Missing) return Fault{"USER_NOT_FOUND", "neither a friend nor a request"};
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    if (wereFriends) {
        PushEvent(*other, ApiEvents::friendRevoked,
                  FriendFullEventData{session.publicId, store_.Username(session.account)});
    }
    return true;
}

// Records an invitation on both sides: the inviter's entry holds the AR mode under the friend's
// account, and the friend's entry holds the inviter. FriendAccept needs both. They live only in
// online_, so either player going offline or signing in again voids the invitation.
RpcService::Reply<bool> RpcService::FriendInvite(RpcSession& session, const FriendGameInvite& r) {
    const auto other = store_.FindPublic(r.public_id);
    if (!other || !store_.AreFriends(session.account, *other)) return Fault{"USER_NOT_FOUND", "not a friend"};
    {
        std::lock_guard lock(onlineMutex_);
        auto friendEntry = online_.find(*other);
        if (friendEntry == online_.end()) return Fault{"FRIEND_NOT_ONLINE", {}};
        if (friendEntry->second.playing) return Fault{"FRIEND_ALREADY_PLAYING", {}};
        auto mine = online_.find(session.account);
        if (mine == online_.end()) return Fault{"INTERNAL_ERROR", {}};
        if (mine->second.playing) return Fault{"ALREADY_PLAYING", {}};
        // Inviting the same friend again overwrites the mode, so the latest invitation counts.
        mine->second.invited[*other] = r.enable_ar;
        friendEntry->second.invitedBy.insert(session.account);
    }
    PushEvent(*other, ApiEvents::friendGameInvitation,
              FriendGameInvitationEventData{session.publicId, store_.Username(session.account), r.enable_ar});
    return true;
}

RpcService::Reply<bool> RpcService::FriendAccept(RpcSession& session, const FriendRequest& r) {
    const auto other = store_.FindPublic(r.public_id);
    if (!other) return Fault{"USER_NOT_FOUND", {}};
    {
        std::lock_guard lock(onlineMutex_);
        auto mine = online_.find(session.account);
        auto inviter = online_.find(*other);
        // Erasing is also the test: erase returns 0 when there was no invitation. An invitation
        // can therefore be accepted only once, even if a check further down refuses.
        if (mine == online_.end() || !mine->second.invitedBy.erase(*other))
            return Fault{"BAD_REQUEST", "no invitation from this player"};
        // An inviter who signed in again has a fresh entry without the invitation and is treated
        // like one who is offline.
        if (inviter == online_.end() || !inviter->second.invited.count(session.account))
            return Fault{"FRIEND_NOT_ONLINE", {}};
        // Read before the erase below, which removes the stored mode.
        const bool ar = inviter->second.invited[session.account];
        inviter->second.invited.erase(session.account);
        if (inviter->second.playing) return Fault{"FRIEND_ALREADY_PLAYING", {}};
        // The two search together, in the inviter's mode.
        if (options_.relay) {
            const auto now = std::chrono::steady_clock::now();
            // Both get the same mode and the same start time, so they stand in one queue and
            // neither has waited longer than the other.
            for (Online* player : {&mine->second, &inviter->second}) {
                player->searching = true;
                player->searchAr = ar;
                player->since = now;
            }
            // Each entry points at the other, which is what lets MatchCancel and GoOffline end the
            // search for both when one leaves.
            mine->second.partner = *other;
            inviter->second.partner = session.account;
            wake_.notify_all();
        }
    }
    PushEvent(*other, ApiEvents::friendGameIvitationAccepted, FriendWithIdEventData{session.publicId});
    return true;
}

// ---- Battles --------------------------------------------------------------------------------------------

RpcService::Reply<bool> RpcService::MatchRequestCall(RpcSession& session, const MatchRequest& r) {
    auto info = store_.PlayerInfo(session.account);
    if (!info) return Fault{"INTERNAL_ERROR", {}};
    if (!r.singleplayer) {
        if (!options_.relay) return Fault{"NO_SERVERS_AVAILABLE", "no relay is configured"};
        std::lock_guard lock(onlineMutex_);
        auto mine = online_.find(session.account);
        if (mine == online_.end()) return Fault{"INTERNAL_ERROR", {}};
        // Only an online battle blocks a new search; a single-player one that is still marked as
        // playing does not.
        if (mine->second.playing && !mine->second.singleplayer) return Fault{"ALREADY_PLAYING", {}};
        // A repeated request keeps the original start time, so asking again does not cost the
        // player their place, though it may change the mode.
        if (!mine->second.searching) mine->second.since = std::chrono::steady_clock::now();
        mine->second.searching = true;
        mine->second.searchAr = r.enable_ar;
        wake_.notify_all();
        return true;
    }
    {
        std::lock_guard lock(onlineMutex_);
        auto mine = online_.find(session.account);
        if (mine == online_.end()) return Fault{"INTERNAL_ERROR", {}};
        if (mine->second.playing && !mine->second.singleplayer) return Fault{"ALREADY_PLAYING", {}};
        // A single-player battle left without a result is simply replaced by the new one.
        mine->second.playing = true;
        mine->second.singleplayer = true;
    }
    // The event is built from the arena the player has selected and names a single player. It
    // carries no relay address or ticket, unlike the one in StartMatch.
    GameStartedEventData started;
    started.players.push_back({static_cast<int32_t>(session.account)});
    started.game_mode =
        GameModeData{r.enable_ar, "singleplayer", catalogue_.ArenaId(info->active_arena), true};
    PushEvent(session.account, ApiEvents::gameStarted, started);
    return true;
}

// Succeeds even when the player was not searching, so a client may cancel at any moment, for
// instance just after a match was found.
RpcService::Reply<bool> RpcService::MatchCancel(RpcSession& session, const EmptyRequest&) {
    int64_t partner = 0;
    {
        std::lock_guard lock(onlineMutex_);
        auto mine = online_.find(session.account);
        if (mine == online_.end()) return true;
        mine->second.searching = false;
        // Reads and clears the partner in one step. Clearing only this side would leave the friend
        // searching alone, so the friend's search is ended below if that entry still points back.
        partner = std::exchange(mine->second.partner, 0);
        if (auto other = online_.find(partner);
            other != online_.end() && other->second.partner == session.account) {
            other->second.partner = 0;
            other->second.searching = false;
        } else {
            partner = 0;
        }
    }
    if (partner != 0)
        PushEvent(partner, ApiEvents::friendGameCanceled, FriendWithIdEventData{session.publicId});
    return true;
}

// Takes the payment first, then tells the relay, and pays back if the relay does not take the
// purchase. In the other order a player without funds could already have been resurrected.
RpcService::Reply<bool> RpcService::GamePurchase(RpcSession& session, const GamePurchaseRequest& r) {
    if (r.item != "resurrect") return Fault{"WRONG_ITEM", "only \"resurrect\" is sold in battle"};
    // Both stay 0 for a single-player battle, where there is no room and the relay is not asked.
    int32_t token = 0, ticket = 0;
    {
        std::lock_guard lock(onlineMutex_);
        auto mine = online_.find(session.account);
        if (mine == online_.end() || !mine->second.playing) return Fault{"NOT_IN_GAME", {}};
        if (!mine->second.singleplayer) {
            // A room already finished or released is refused here, before any money is taken.
            if (rooms_.count(mine->second.token) == 0) return Fault{"NOT_IN_GAME", {}};
            token = mine->second.token;
            ticket = mine->second.ticket;
        }
    }
    const StoreOutcome outcome = store_.Spend(session.account, "currency_nano", 1);
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    // The relay hands the purchase to the host as the slot of the member seated with the buyer's ticket.
    std::string error;
    // Called without the lock, because the control channel blocks and would hold up everything
    // that needs online_.
    const RelayControl::Answer told =
        token != 0 ? options_.relay->Transaction(ticket, r.item, error) : RelayControl::Answer::Ok;
    if (told != RelayControl::Answer::Ok) {
        Debug::LogWarning("The relay was not told of a purchase in room {}: {}", token, error);
        store_.Spend(session.account, "currency_nano", -1);  // gives the nanobot back
        // Refused means the relay answered but no member of a room holds the ticket; otherwise it
        // could not be reached. The payment has been returned in both cases.
        if (told == RelayControl::Answer::Refused)
            return Fault{"NOT_IN_GAME", "the buyer is not in the battle's room"};
        return Fault{"NO_SERVERS_AVAILABLE", "the relay cannot be reached"};
    }
    // The purchase already stands, so a failed read here only leaves out the update event.
    if (auto info = store_.PlayerInfo(session.account))
        PushEvent(session.account, ApiEvents::userUpdated, UserUpdatedEventData{std::move(info)});
    return true;
}

// Scores a single-player battle from the client's own numbers, which is why they are checked
// against limits and accepted only while such a battle is marked as running.
RpcService::Reply<bool> RpcService::GameFinish(RpcSession& session, const GameFinishRequest& r) {
    if (r.own_kills < 0 || r.own_deaths < 0 || r.own_kills > kMaxKillsPerBattle ||
        r.own_deaths > kMaxKillsPerBattle || (r.team_won != 0 && r.team_won != 1))
        return Fault{"BAD_REQUEST", "not a battle's result"};
    {
        std::lock_guard lock(onlineMutex_);
        auto mine = online_.find(session.account);
        if (mine == online_.end() || !mine->second.playing) return Fault{"NOT_IN_GAME", {}};
        // Online battles are scored from the relay's report, not from what a client says.
        if (!mine->second.singleplayer) return Fault{"NOT_SINGLEPLAYER", {}};
        // Cleared under the same lock that tested it, before anything is paid. A second report of
        // the same battle finds playing false and gets NOT_IN_GAME instead of another reward.
        mine->second.playing = false;
    }
    const BonusesData kill = catalogue_.Bonus("kill"), victory = catalogue_.Bonus("victory"),
                      battle = catalogue_.Bonus("battle");
    const bool won = r.team_won == 1;
    // If a battle gave 10 xp, a kill 5 and a victory 20, a win with 3 kills would bring 10 + 15 +
    // 20 = 45 and a defeat 25. The currency follows the same sum with its own bonuses.
    const int32_t xp = battle.bonus_xp + r.own_kills * kill.bonus_xp + (won ? victory.bonus_xp : 0);
    const int32_t parts =
        battle.bonus_currency + r.own_kills * kill.bonus_currency + (won ? victory.bonus_currency : 0);
    const StoreOutcome outcome =
        store_.AddResult(session.account, r.own_kills, r.own_deaths, won ? 1 : 0, won ? 0 : 1, xp, parts);
    if (outcome != StoreOutcome::Ok) return Fault{Code(outcome), {}};
    if (auto info = store_.PlayerInfo(session.account))
        PushEvent(session.account, ApiEvents::userUpdated, UserUpdatedEventData{std::move(info)});
    return true;
}

// Only tells the client whether the server still counts it as playing. The numbers in the request
// are ignored and nothing is extended.
RpcService::Reply<bool> RpcService::GameKeepAlive(RpcSession& session, const GameFinishRequest&) {
    std::lock_guard lock(onlineMutex_);
    auto mine = online_.find(session.account);
    if (mine == online_.end() || !mine->second.playing) return Fault{"NOT_IN_GAME", {}};
    return true;
}

// ---- Matchmaking ----------------------------------------------------------------------------------------

RpcService::~RpcService() { StopMatchmaking(); }

// Starts the matchmaking thread; a second call while it exists does nothing. After StopMatchmaking
// it can be started again, because the flag is reset first.
void RpcService::StartMatchmaking() {
    if (matchmaker_.joinable()) return;
    stopMatchmaking_ = false;
    matchmaker_ = std::thread([this] {
        std::unique_lock lock(matchmakerMutex_);
        while (!stopMatchmaking_) {
            // The round runs without matchmakerMutex_, since it may wait on the relay and the
            // store. StopMatchmaking can thus set the flag meanwhile, and the loop sees it after
            // locking again.
            lock.unlock();
            MatchmakingRound();
            lock.lock();
            // Only a stop ends the pause early, and a new search is seen by the next round.
            wake_.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopMatchmaking_; });
        }
    });
}

void RpcService::StopMatchmaking() {
    {
        // Set under the mutex so the thread cannot test the flag, miss the notification and then
        // sleep. The lock must be gone before join, because the thread needs it to leave its loop;
        // a round in progress is finished first.
        std::lock_guard lock(matchmakerMutex_);
        stopMatchmaking_ = true;
    }
    wake_.notify_all();
    if (matchmaker_.joinable()) matchmaker_.join();
}

// One round: under the lock it only picks players and notes what to send, and after it come the
// slow parts, the relay, the store and the events.
void RpcService::MatchmakingRound() {
    if (!options_.relay) return;
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    // A waitingTime of 0 or more in the options overrides the catalogue; a negative one means the
    // catalogue's value, or 30 seconds if it has none.
    const double waiting =
        options_.waitingTime >= 0 ? options_.waitingTime : catalogue_.Matchmaking("waiting_time", 30);
    // Two teams, kept between 2 and 16 seats: a team size of 4 gives 8, and one of 10 gives 16
    // instead of 20.
    const size_t roomSize =
        static_cast<size_t>(std::clamp(2 * catalogue_.Matchmaking("team_size", 4), 2, 16));
    std::vector<Match> due;
    std::vector<std::pair<int64_t, MatchStatusEventData>> statuses;
    // Rounds come several times a second, but status events, results and stale rooms are handled
    // at most once a second.
    const bool statusDue = now - lastStatus_ >= std::chrono::seconds(1);
    {
        std::lock_guard lock(onlineMutex_);
        // AR and ordinary players form separate queues and never share a room.
        for (const bool ar : {false, true}) {
            std::vector<std::pair<Clock::time_point, int64_t>> waitingPlayers;
            for (const auto& [account, entry] : online_) {
                if (entry.searching && entry.searchAr == ar) waitingPlayers.push_back({entry.since, account});
            }
            // Longest waiting first; the account breaks ties, so the order is definite.
            std::sort(waitingPlayers.begin(), waitingPlayers.end());
            size_t next = 0;
            // Opens a room when it can be filled, or when the longest waiting player has waited
            // enough. With 8 seats and 11 players, 8 leave at once and 3 stay; when the first of
            // them reaches the limit, those 3 get a room with 5 bots. next never passes the size,
            // so the unsigned subtraction cannot wrap.
            while (waitingPlayers.size() - next >= roomSize ||
                   (next < waitingPlayers.size() &&
                    std::chrono::duration<double>(now - waitingPlayers[next].first).count() >= waiting)) {
                Match& match = due.emplace_back();
                match.ar = ar;
                for (; next < waitingPlayers.size() && match.accounts.size() < roomSize; ++next) {
                    match.accounts.push_back(waitingPlayers[next].second);
                    // Taken out of the queue under the same lock, so the next round cannot put the
                    // player into a second room.
                    online_[waitingPlayers[next].second].searching = false;
                }
            }
            if (!statusDue) continue;
            for (size_t i = next; i < waitingPlayers.size(); ++i) {
                // The two numbers are everyone online and those still waiting in this mode,
                // counted after the matched players have left the queue.
                statuses.push_back({waitingPlayers[i].second,
                                    {static_cast<int32_t>(online_.size()),
                                     static_cast<int32_t>(waitingPlayers.size() - next)}});
            }
        }
    }
    if (statusDue) lastStatus_ = now;
    for (const Match& match : due) StartMatch(match);
    for (const auto& [account, status] : statuses) PushEvent(account, ApiEvents::matchStatus, status);
    if (statusDue) {
        TakeResults();
        ReleaseStaleBattles();
    }
}

// Opens a relay room for the chosen players, records it, then sends each of them their own ticket.
// The order matters: gameStarted goes out only once the room exists and the entries hold the
// token, so an early purchase finds its battle.
void RpcService::StartMatch(const Match& match) {
    // Must be the same sum as roomSize in MatchmakingRound; a smaller size here could make the
    // number of bots negative.
    const int size = std::clamp(2 * catalogue_.Matchmaking("team_size", 4), 2, 16);
    std::vector<std::string> names;
    for (int64_t account : match.accounts) names.push_back(store_.Username(account));
    thread_local std::mt19937 random{std::random_device{}()};
    // The room's own token is told nobody: each player joins with its ticket, which the relay remembers
    // for its slot, so that results and purchases name the account and not the order of joining.
    int32_t token = 0;
    std::vector<int32_t> tickets;
    {
        std::lock_guard lock(onlineMutex_);
        // Tokens and tickets share one set covering all open rooms and this new one, so no number
        // stands for two things at once.
        std::set<int32_t> taken;
        for (const auto& [t, room] : rooms_) {
            taken.insert(t);
            taken.insert(room.tickets.begin(), room.tickets.end());
        }
        auto fresh = [&] {
            int32_t t = 0;
            do {
                // Gives 1 to 2000000000, which fits int32_t and leaves out 0, the mark for no
                // token or ticket. A draw of 4294967295 becomes 294967295 + 1 = 294967296.
                t = static_cast<int32_t>(random() % 2000000000u) + 1;
            } while (!taken.insert(t).second);
            return t;
        };
        token = fresh();
        for (size_t i = 0; i < match.accounts.size(); ++i) tickets.push_back(fresh());
    }
    std::string error;
    const int bots = size - static_cast<int>(match.accounts.size());
    // On failure nothing has been recorded here. The players were already taken out of the queue,
    // so they are told and have to search again.
    if (!options_.relay->CreateRoom(token, size, bots, names, tickets, error)) {
        Debug::LogWarning("No room for a match of {}: {}", match.accounts.size(), error);
        for (int64_t account : match.accounts)
            PushEvent(account, ApiEvents::matchFailed, MatchFailedEventData{"no relay room"});
        return;
    }
    // The arena is that of the first account, the player who waited longest; if it cannot be read,
    // index 0 is used.
    const auto first = store_.PlayerInfo(match.accounts.front());
    GameStartedEventData started;
    for (int64_t account : match.accounts) started.players.push_back({static_cast<int32_t>(account)});
    started.game_mode =
        GameModeData{match.ar, "multiplayer", catalogue_.ArenaId(first ? first->active_arena : 0), false};
    started.relay = RelayData{options_.relayIp, options_.relayPort};
    {
        std::lock_guard lock(onlineMutex_);
        rooms_[token] = Room{match.accounts, tickets, std::chrono::steady_clock::now()};
        for (size_t i = 0; i < match.accounts.size(); ++i) {
            auto entry = online_.find(match.accounts[i]);
            // A player who went offline meanwhile has no entry to mark, but the account stays in
            // the room with its ticket, so TakeResults still finds it.
            if (entry == online_.end()) continue;
            entry->second.playing = true;
            entry->second.singleplayer = false;
            entry->second.token = token;
            entry->second.ticket = tickets[i];
            // The shared search is over; a partner left here could make a later cancel or
            // disconnect act on the friend.
            entry->second.partner = 0;
        }
    }
    Debug::Log("Match {} on the relay: {} players, {} bots.", token, match.accounts.size(), bots);
    for (size_t i = 0; i < match.accounts.size(); ++i) {
        // The one event is reused with only the token changed, so each player gets their own
        // ticket and not the room's token.
        started.token = tickets[i];
        PushEvent(match.accounts[i], ApiEvents::gameStarted, started);
    }
}

// The relay names the ticket each human slot was joined with: the account holding that ticket gets that
// slot's kills, deaths and outcome. A player that never joined gets nothing; a ticket of no account, nothing.
void RpcService::TakeResults() {
    std::vector<RelayRoomResult> results;
    std::string error;
    // One line when the relay goes away and one when it is back, not one a second.
    if (!options_.relay->TakeResults(results, error)) {
        // relayDown_ remembers the last outcome, so only a change between working and failing is
        // logged.
        if (!relayDown_) Debug::LogWarning("Cannot collect the relay's results: {}", error);
        relayDown_ = true;
        return;
    }
    if (std::exchange(relayDown_, false)) Debug::Log("The relay's control channel answers again.");
    const BonusesData kill = catalogue_.Bonus("kill"), victory = catalogue_.Bonus("victory"),
                      battle = catalogue_.Bonus("battle");
    for (const RelayRoomResult& result : results) {
        Room room;
        {
            std::lock_guard lock(onlineMutex_);
            auto found = rooms_.find(result.token);
            // A room not known here, such as one ReleaseStaleBattles has already dropped, is
            // skipped without scoring.
            if (found == rooms_.end()) continue;
            // The room leaves rooms_ before anyone is paid, so a second result with the same token
            // would find nothing.
            room = std::move(found->second);
            rooms_.erase(found);
            for (int64_t account : room.accounts) {
                if (auto entry = online_.find(account);
                    entry != online_.end() && entry->second.token == result.token) {
                    entry->second.playing = false;
                    entry->second.token = 0;
                    entry->second.ticket = 0;
                }
            }
        }
        // Accounts and tickets are parallel lists filled in the same order by StartMatch, so index
        // i names one player in both.
        for (size_t i = 0; i < room.accounts.size() && i < room.tickets.size(); ++i) {
            const int64_t account = room.accounts[i];
            const auto seat = std::find_if(result.members.begin(), result.members.end(), [&](const auto& m) {
                return !m.bot && m.ticket == room.tickets[i];
            });
            if (seat == result.members.end()) continue;
            const int32_t kills = std::clamp(seat->kills, 0, kMaxKillsPerBattle);
            const int32_t deaths = std::clamp(seat->deaths, 0, kMaxKillsPerBattle);
            const bool won = result.team_won >= 0 && seat->team == result.team_won;
            const int32_t victories = won ? 1 : 0;
            // With team_won at 1, a member of team 1 gets a victory and one of team 0 a defeat.
            // With -1 nobody won and both counts stay 0, though battle and kill bonuses are still
            // paid.
            const int32_t defeats = won || result.team_won < 0 ? 0 : 1;
            const int32_t xp = battle.bonus_xp + kills * kill.bonus_xp + victories * victory.bonus_xp;
            const int32_t parts =
                battle.bonus_currency + kills * kill.bonus_currency + victories * victory.bonus_currency;
            // A failure for one account skips only its update event; the other players of the room
            // are still scored.
            if (store_.AddResult(account, kills, deaths, victories, defeats, xp, parts) != StoreOutcome::Ok)
                continue;
            if (auto info = store_.PlayerInfo(account))
                PushEvent(account, ApiEvents::userUpdated, UserUpdatedEventData{std::move(info)});
        }
    }
}

// A battle whose result never came (the host left, the relay restarted) frees its players after a while.
void RpcService::ReleaseStaleBattles() {
    // Measured from the moment the room was recorded, not from the last activity, so a battle
    // still running after ten minutes is released too.
    constexpr auto kLongest = std::chrono::minutes(10);
    const auto now = std::chrono::steady_clock::now();
    std::vector<int32_t> stale;
    {
        std::lock_guard lock(onlineMutex_);
        for (auto it = rooms_.begin(); it != rooms_.end();) {
            if (now - it->second.opened < kLongest) {
                ++it;
                continue;
            }
            for (int64_t account : it->second.accounts) {
                // As in TakeResults, only an entry still holding this room's token is freed. This
                // lets the player search again.
                if (auto entry = online_.find(account);
                    entry != online_.end() && entry->second.token == it->first) {
                    entry->second.playing = false;
                    entry->second.token = 0;
                    entry->second.ticket = 0;
                }
            }
            stale.push_back(it->first);
            // erase returns the next element, so the loop advances only in the branch above.
            it = rooms_.erase(it);
        }
    }
    std::string error;
    // The relay is told after the lock is released, as each request blocks. A failure is ignored:
    // the room is already forgotten here, and a late result for it is skipped by TakeResults.
    for (int32_t token : stale) options_.relay->CloseRoom(token, error);
}
