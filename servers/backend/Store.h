#pragma once
// Accounts, their items, friendships and results: the backend's lasting state. One class over either
// engine (SqlConnection): each operation is one transaction, so a purchase either happens whole or not
// at all, also when the process dies half-way or another backend process shares the database.
// Thread-safe: callers on any thread. SQLite: reads on reader connections that never wait for a write,
// writes on the one writer, several callers' writes in one commit. PostgreSQL: a pool of connections.
#include "Catalogue.h"
#include "SqlConnection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

enum class StoreOutcome {
    Ok,
    Missing,       // no such account, item or player
    AlreadyOwned,  // the item, or the friendship, exists already
    NoFunds,
    Pending,  // a friend request waits already
    TooMany,  // the friend list is full
    Failed,   // the database failed; logged
};

class Store {
public:
    static constexpr int32_t MaxFriends = 50;

    // `link`: "sqlite:PATH", "postgresql://..." (or "postgres://..."). Creates the tables when missing.
    // `connections`: SQLite's readers beside its one writer, or PostgreSQL's pool; as many as the
    // threads that call the store.
    static std::unique_ptr<Store> Open(const std::string& link, const Catalogue& catalogue,
                                       std::string& error, size_t connections = 8);
    ~Store();

    struct SignIn {
        int64_t account = 0;
        bool created = false;
    };
    // Finds the account of the device or makes a new one with the catalogue's starting items.
    std::optional<SignIn> SignInDevice(const std::string& deviceId);

    std::optional<PlayerInfoData> PlayerInfo(int64_t account);
    std::optional<std::vector<PlayerItemData>> Items(int64_t account);
    std::optional<int64_t> FindPublic(const std::string& publicId);
    std::string PublicId(int64_t account);
    std::string Username(int64_t account);

    StoreOutcome SetName(int64_t account, const std::string& name);
    // The robot item `itemId` of the account becomes the active one.
    StoreOutcome Equip(int64_t account, int32_t itemId);
    // The robot item gets skin `skin`; a skin above 0 must be owned.
    StoreOutcome SetSkin(int64_t account, int32_t itemId, int32_t skin);
    // The arena at `index` of the arena class; it must be owned.
    StoreOutcome SelectArena(int64_t account, const std::string& arenaId, int32_t index);
    // Pays `price` in the good's currency and adds the good, both or neither. A skin needs its robot.
    StoreOutcome Buy(int64_t account, const Good& good, int32_t price, PlayerItemData* newItem);
    StoreOutcome BuyPack(int64_t account, const std::string& currency, int32_t cost,
                         const ContainsData& contains);
    // BuyPack without waiting: `done` gets the outcome once the write is committed, on SQLite on the
    // writer's thread (so it should only hand the outcome on), on PostgreSQL on this one.
    using Done = std::function<void(StoreOutcome)>;
    void BuyPackThen(int64_t account, const std::string& currency, int32_t cost, const ContainsData& contains,
                     Done done);
    // Takes `amount` of one currency (an in-battle service); a negative amount gives it back.
    StoreOutcome Spend(int64_t account, const std::string& currency, int32_t amount);
    // Adds a battle's counters and rewards.
    StoreOutcome AddResult(int64_t account, int32_t kills, int32_t deaths, int32_t victories, int32_t defeats,
                           int32_t xp, int32_t parts);
    StoreOutcome Delete(int64_t account);

    std::optional<InfoLeaderboardResponse> Leaderboard(int64_t account, int32_t start, int32_t count);

    // Friendships. A request from `from` to `to`; when `to` had asked `from` already, they become friends
    // (`becameFriends`).
    StoreOutcome RequestFriend(int64_t from, int64_t to, bool& becameFriends);
    // `account` accepts the request of `from`.
    StoreOutcome ConfirmFriend(int64_t account, int64_t from);
    // Ends a friendship or a request in either direction.
    StoreOutcome RemoveFriend(int64_t account, int64_t other);
    bool AreFriends(int64_t a, int64_t b);
    std::vector<int64_t> Friends(int64_t account);
    std::vector<IncomingFriendRequestsData> IncomingRequests(int64_t account);
    // Friends with their names; `online`/`ar_compatible` are the caller's to fill.
    std::vector<std::pair<int64_t, FriendListData>> FriendList(int64_t account);

private:
    struct Pool;
    class Lease;
    struct Pending;
    using Body = std::function<StoreOutcome(SqlConnection&)>;
    Store(const Catalogue& catalogue, std::unique_ptr<SqlConnection> first);
    void AddConnection(std::unique_ptr<SqlConnection> db, bool writes);
    Pool& ReadPool();
    bool CreateSchema(std::string& error);
    // Runs `body` in a transaction; its changes stay when it returns Ok, else they are undone.
    StoreOutcome Transaction(const Body& body);
    StoreOutcome GroupCommit(const Body& body);
    void TransactionThen(Body body, Done done);
    Body PackBody(int64_t account, const std::string& currency, int32_t cost, const ContainsData& contains);
    void WriteLoop();
    void RunBatch(const std::vector<Pending*>& batch);
    // Runs `body`, which only reads, in one snapshot on a reader.
    StoreOutcome ReadTransaction(const Body& body);
    // One statement; a failure is logged with `what`.
    bool Run(SqlConnection& db, const char* what, std::string_view sql, const std::vector<SqlValue>& params,
             std::vector<SqlRow>* rows = nullptr, SqlStatus* status = nullptr);
    PlayerItemData MakeItem(const SqlRow& row) const;  // id, type_id, variation
    // The catalogue entry of `account`'s robot `itemId` into `robot` (none when the item is not one of
    // its robots); false when the query failed.
    bool FindOwnedRobot(SqlConnection& db, int64_t account, int32_t itemId, std::optional<Good>& robot);

    const Catalogue& catalogue_;
    SqlConnection::Engine engine_;
    std::vector<std::unique_ptr<SqlConnection>> connections_;
    std::unique_ptr<Pool> writers_;  // SQLite: its one writer; PostgreSQL: every connection
    std::unique_ptr<Pool> readers_;  // SQLite only
    size_t readerCount_ = 0;
    // SQLite's group commit: the writes waiting for the writer's next transaction.
    std::mutex groupMutex_;
    std::condition_variable writerWake_;
    std::vector<Pending*> queue_;
    bool stopping_ = false;
    std::thread writer_;
};
