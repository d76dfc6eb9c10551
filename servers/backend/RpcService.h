#pragma once
// The backend's methods: reads one call text, checks it, runs it against the store and answers with one
// result text; pushes events to the other players concerned. No sockets here: BackendServer feeds it,
// and so do the tests and the fuzz target.
#include "Catalogue.h"
#include "RelayControl.h"
#include "Store.h"
#include "backend/Rpc.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

// Where a connection's pushed events go. Push and Close may be called from any thread.
class RpcPeer {
public:
    virtual ~RpcPeer() = default;
    virtual void Push(std::string text) = 0;
    virtual void Close() = 0;
};

// One connection's state. Only the connection's own handler touches it, one call at a time.
struct RpcSession {
    std::shared_ptr<RpcPeer> peer;
    int64_t account = 0;  // 0 until a sign-in succeeds
    std::string publicId;
    bool arCompatible = false;
    std::string activity = "none";
    // Calls allowed right now; refilled over time (RpcServiceOptions).
    double allowance = -1;
    std::chrono::steady_clock::time_point lastCall{};
    int32_t refused = 0;  // calls answered with "SPAM" since the last one served
};

struct RpcServiceOptions {
    std::string clientPass;      // the pass every sign-in and "user.terminate" must carry; empty refuses all
    double callsPerSecond = 20;  // steady rate of calls per connection
    double callBurst = 40;       // calls a quiet connection may make at once
    int32_t refusedBeforeClose = 50;  // "SPAM" answers in a row after which the connection is closed
    // Online battles: the relay's control channel (none: multiplayer is "NO_SERVERS_AVAILABLE") and the
    // relay's address as the clients are told it.
    RelayControl* relay = nullptr;
    std::string relayIp = "::ffff:127.0.0.1";
    int32_t relayPort = 25357;
    double waitingTime = -1;  // seconds before bots fill a room; below 0 the catalogue's "waiting_time"
};

class RpcService {
public:
    RpcService(Store& store, const Catalogue& catalogue, RpcServiceOptions options);
    ~RpcService();

    // Answers one incoming text (the answer may be empty: nothing to send). `close` is set when the
    // connection should end after the answer.
    std::string Handle(RpcSession& session, std::string_view text, bool& close);
    // The same without waiting for the store's writer: `answered` is called once, on this thread or on one
    // that `post` runs work on (the write's rest is handed to `post`, so the writer only hands it on). The
    // session stays untouched by others until then.
    using Post = std::function<void(std::function<void()>)>;
    using Answered = std::function<void(std::string answer, bool close)>;
    void HandleThen(RpcSession& session, std::string_view text, const Post& post, Answered answered);
    // The connection ended: the player goes offline.
    void Disconnected(RpcSession& session);

    int32_t PeopleOnline() const;

    // Matchmaking and the relay's results run on a thread of their own from Start on.
    void StartMatchmaking();
    void StopMatchmaking();
    // One round: makes the matches that are due, tells the waiting players, collects the results.
    void MatchmakingRound();

private:
    struct Fault {
        std::string code;
        std::string details;
    };
    template <class R>
    struct Reply {
        R result{};
        std::optional<Fault> fault;
        Reply() = default;
        Reply(R r) : result(std::move(r)) {}
        Reply(Fault f) : fault(std::move(f)) {}
    };
    using Handler = std::function<void(RpcSession&, const std::string& id, const nlohmann::json* params,
                                       const Post& post, const std::function<void(std::string)>& answered)>;

    template <class P, class R>
    void Add(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<P, R>& method,
             Reply<R> (RpcService::*serve)(RpcSession&, const P&), bool nullParams = false);
    // A method whose reply comes later, through the callback it is given.
    template <class P, class R>
    void AddThen(const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcMethod<P, R>& method,
                 void (RpcService::*serve)(RpcSession&, const P&, const Post&,
                                           std::function<void(Reply<R>)>));
    template <class R>
    static std::string Result(const std::string& id, Reply<R> reply);
    static std::string Answer(const std::string& id, const Fault& fault);
    bool Allowed(RpcSession& session);

    Reply<ClientInfoData> SignIn(RpcSession& session, const std::string& deviceId, const std::string& pass,
                                 const std::optional<AuthCommonResponse>& info, bool verified);
    Reply<ClientInfoData> AuthDevice(RpcSession&, const AuthLocalRequest&);
    Reply<ClientInfoData> AuthPlayGames(RpcSession&, const AuthGPGRequest&);
    Reply<ClientInfoData> AuthGameCenter(RpcSession&, const AuthGCRequest&);
    Reply<bool> SetName(RpcSession&, const UserSetNameRequest&);
    Reply<bool> UnitEquip(RpcSession&, const UnitEquipRequest&);
    Reply<bool> SetActivity(RpcSession&, const UserSetactivityRequest&);
    Reply<bool> ArenaSelect(RpcSession&, const ArenaSelectRequest&);
    Reply<bool> UnitSetSkin(RpcSession&, const UnitSetskinRequest&);
    Reply<InfoLeaderboardResponse> Leaderboard(RpcSession&, const InfoLeaderboardRequest&);
    Reply<PlayerInfoData> GetInfo(RpcSession&, const EmptyRequest&);
    Reply<bool> FriendAsk(RpcSession&, const FriendRequest&);
    Reply<bool> FriendConfirm(RpcSession&, const FriendRequest&);
    Reply<bool> FriendRemove(RpcSession&, const FriendRequest&);
    Reply<bool> FriendInvite(RpcSession&, const FriendGameInvite&);
    Reply<bool> FriendAccept(RpcSession&, const FriendRequest&);
    Reply<bool> MatchRequestCall(RpcSession&, const MatchRequest&);
    Reply<bool> MatchCancel(RpcSession&, const EmptyRequest&);
    Reply<bool> GamePurchase(RpcSession&, const GamePurchaseRequest&);
    Reply<bool> GameFinish(RpcSession&, const GameFinishRequest&);
    Reply<bool> GameKeepAlive(RpcSession&, const GameFinishRequest&);
    Reply<ItemPurchaseResponse> ItemPurchase(RpcSession&, const ItemPurchaseRequest&);
    void PackPurchase(RpcSession&, const PackFreePurchaseRequest&, const Post&,
                      std::function<void(Reply<PlayerInfoDataResult>)>);
    Reply<bool> Terminate(RpcSession&, const UserTerminateRequest&);

    // Online players: who is where, and the battles they are in.
    struct Online {
        std::weak_ptr<RpcPeer> peer;
        const RpcSession* session = nullptr;
        std::string publicId;
        bool arCompatible = false;
        bool playing = false;             // in a battle
        bool singleplayer = false;        // that battle is against bots only
        std::set<int64_t> invitedBy;      // friends whose battle invitation waits
        std::map<int64_t, bool> invited;  // friends invited by this player -> AR mode
        bool searching = false;           // waiting for an online match
        bool searchAr = false;
        std::chrono::steady_clock::time_point since{};  // the search, or the battle, began
        int32_t token = 0;                              // the online battle's room
        int32_t ticket = 0;                             // this player's seat in it, its token for the relay
        int64_t partner = 0;                            // the friend of a joint search
    };
    // An online battle's room on the relay.
    struct Room {
        std::vector<int64_t> accounts;
        std::vector<int32_t> tickets;  // one per account, in the same order
        std::chrono::steady_clock::time_point opened{};
    };
    struct Match {
        std::vector<int64_t> accounts;
        bool ar = false;
    };
    void StartMatch(const Match& match);
    void TakeResults();
    void ReleaseStaleBattles();
    void Push(int64_t account, std::string text);
    template <class T>
    void PushEvent(int64_t account, const Zentrak::Assets::Projects::UI::Scripts::Rpc::RpcEvent<T>& event,
                   const T& param);
    void GoOffline(RpcSession& session);
    bool IsOnline(int64_t account) const;
    bool PassMatches(std::string_view pass) const;

    Store& store_;
    const Catalogue& catalogue_;
    RpcServiceOptions options_;
    std::map<std::string, Handler, std::less<>> handlers_;
    mutable std::mutex onlineMutex_;
    std::map<int64_t, Online> online_;
    std::map<int32_t, Room> rooms_;  // under onlineMutex_
    std::thread matchmaker_;
    std::mutex matchmakerMutex_;
    std::condition_variable wake_;
    bool stopMatchmaking_ = false;
    std::chrono::steady_clock::time_point lastStatus_{};  // matchmaking rounds only
    bool relayDown_ = false;                              // matchmaking rounds only
};
