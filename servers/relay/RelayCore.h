#pragma once
// The relay's room logic, free of sockets: rooms by master token (or one of the room's tickets), member
// slots, the handshake, host election, forwarding and the end-of-match report. The server feeds it
// datagrams and stream bytes and sends what it asks through RelayOutput; tests and fuzz targets drive it
// the same way.
//
// Trust: before the handshake only CR_CONNECT_REQUEST (datagram) and CR_CONNECT_CONFIRM are taken.
// Afterwards a message counts only with the member's own auth token, from the endpoint or stream
// bound to that member; everything else is dropped and counted, and never reaches another member.
// A member that lost its link comes back into its own slot by naming its auth token in the connect
// request; its old endpoint and stream are replaced once it has answered the challenge. Nobody is
// evicted for a newcomer.
// Single-threaded: one thread calls everything except TakeResults and stats().
#include "platform/net/Address.h"
#include "relay_net/RelayClock.h"
#include "relay_net/RelayProtocol.h"
#include "relay_net/StreamFramer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using StreamId = uint32_t;  // 0: no stream

class RelayOutput {
public:
    virtual ~RelayOutput() = default;
    virtual void SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) = 0;
    // A whole frame, its length field included.
    virtual void SendFrame(StreamId stream, const uint8_t* data, size_t size) = 0;
    // Closes the stream once what was sent on it has been written.
    virtual void CloseStream(StreamId stream) = 0;
};

struct RoomSpec {
    int32_t token = 0;               // the master token members connect with
    int size = 2;                    // member slots, 1-16; humans first, then bots
    int bots = 0;                    // slots taken by bots, fewer than size
    std::vector<std::string> names;  // per slot; a missing name becomes "Player N" / "Bot N"
    // Seats of a room made for the backend: one per player, each also taken as the room's token. A member
    // joining with one is remembered by it, so that the backend can tell whose results a slot holds.
    std::vector<int32_t> tickets;
    bool persistent = false;  // opened again, empty, after it closes (rooms given on the command line)
};

struct MemberResult {
    int id = 0;
    int32_t ticket = 0;  // the seat its human joined with; 0: none
    std::string name;
    bool bot = false;
    int team = -1;
    int32_t kills = 0;
    int32_t deaths = 0;
};

struct RoomResult {
    int32_t token = 0;
    int team_won = -1;  // -1: no winner
    std::vector<MemberResult> members;
};

// Counters, readable from any thread.
struct RelayStats {
    std::atomic<uint64_t> datagrams{0};  // datagrams received
    std::atomic<uint64_t> frames{0};     // stream frames received
    std::atomic<uint64_t> forwarded{0};  // relayed messages delivered to a member
    std::atomic<uint64_t> joined{0};     // completed handshakes
    std::atomic<uint64_t> timedOut{0};   // members disconnected for silence
    std::atomic<uint64_t> droppedShort{0};
    std::atomic<uint64_t> droppedOversized{0};
    std::atomic<uint64_t> droppedBadMagic{0};
    std::atomic<uint64_t> droppedBadToken{0};    // a bound endpoint or stream with another token
    std::atomic<uint64_t> droppedUnknown{0};     // an endpoint with no member, an unknown room
    std::atomic<uint64_t> droppedNotHost{0};     // host-only methods from a non-host, and the reverse
    std::atomic<uint64_t> droppedNoReceiver{0};  // receiver id outside the room, a bot or not connected
    std::atomic<uint64_t> droppedUnsupported{0};
    std::atomic<uint64_t> droppedRoomFull{0};     // also: too many handshakes pending for the room or source
    std::atomic<uint64_t> droppedRateLimited{0};  // connect requests over their source's rate
    std::atomic<uint64_t> droppedOverBudget{0};   // a member's messages to the host over its budget
    std::atomic<uint64_t> badFrames{0};           // stream framing lost; the stream was closed
    std::atomic<uint64_t> rejectedStreams{0};

    uint64_t Dropped() const;
};

class RelayCore {
public:
    static constexpr int32_t MemberTimeoutMs = 5000;  // a member silent this long is disconnected
    static constexpr int32_t KeepaliveMs = 1000;      // datagram to each member at least this often
    static constexpr int32_t HandshakeTimeoutMs = 5000;
    static constexpr int32_t RoomIdleMs = 10 * 60 * 1000;  // a non-persistent room with nobody in it closes
    static constexpr size_t MaxPending = 256;              // handshakes pending, in all
    static constexpr size_t MaxPendingPerRoom = 32;
    static constexpr size_t MaxPendingPerSource = 16;  // one address: players behind one router
    // Connect requests per source address (its port aside): a bucket of RequestBurst refilled at
    // RequestsPerSecond. A request over it gets no answer, so rooms cannot be found by guessing fast.
    static constexpr int32_t RequestsPerSecond = 8;
    static constexpr int32_t RequestBurst = 32;
    // Sources remembered; one whose bucket is full again is forgotten.
    static constexpr size_t MaxSources = 4096;
    // What a non-host member may send the host: a bucket of bytes (whole messages as received), so
    // that one member cannot bury the host's stream. A robot's state every 20 ms is far below it.
    static constexpr int32_t ForwardBytesPerSecond = 256 * 1024;
    static constexpr int32_t ForwardBurstBytes = 64 * 1024;
    static constexpr int32_t OverBudgetLogMs = 1000;  // one log line per member at most this often
    static constexpr size_t MaxUnboundStreams = 64;
    static constexpr size_t MaxKeptResults = 1024;

    RelayCore(RelayOutput& output, const RelayClock& clock, uint64_t seed);
    ~RelayCore();

    bool CreateRoom(const RoomSpec& spec, std::string& error);
    // Tells the members DC_ROOM_DESTROYED and removes the room.
    bool CloseRoom(int32_t token);
    // Tells every connected member of the room that `player` paid for `item`.
    bool Transaction(int32_t token, int player, const std::string& item, std::string& error);
    // The same for the connected member that joined with `ticket`; false when there is none.
    bool TicketTransaction(int32_t ticket, const std::string& item, std::string& error);

    void OnDatagram(const NetAddress& from, const uint8_t* data, size_t size);
    // False when the stream is refused (too many streams without a handshake); the caller closes it.
    bool OnStreamOpened(StreamId stream);
    void OnStreamBytes(StreamId stream, const uint8_t* data, size_t size);
    void OnStreamClosed(StreamId stream);
    // Timeouts and keepalives; call often (every loop of the server).
    void Tick();

    // Results of finished matches, oldest first, removed from the relay.
    std::vector<RoomResult> TakeResults();
    const RelayStats& stats() const { return stats_; }
    size_t RoomCount() const { return rooms_.size(); }

private:
    struct Member {
        bool used = false;  // a human joined this slot at some point
        bool connected = false;
        bool bot = false;
        uint8_t flags = 0;
        int team = -1;
        std::string name;
        int32_t ticket = 0;  // the seat it joined with; 0: none (the room's token)
        // Its session token; kept when the member is lost, as the proof with which it comes back.
        int32_t auth = 0;
        int32_t challenge = 0;  // V of this member's handshake, to answer a repeated request
        bool hasEndpoint = false;
        NetAddress endpoint;
        StreamId stream = 0;
        int32_t lastHeard = 0;
        int32_t lastDatagramSent = 0;
        int32_t budget = 0;  // bytes it may still send the host
        int32_t budgetRefilled = 0;
        uint32_t overBudget = 0;  // messages dropped since the last log line about them
        int32_t overBudgetLogged = 0;
    };
    struct Room {
        RoomSpec spec;
        std::array<Member, RelayWire::MaxPlayers> members;
        int host = -1;
        int32_t lastActivity = 0;
    };
    struct Pending {
        NetAddress from;
        NetAddress source;  // `from` without its port
        int32_t token = 0;  // as the request named it: the room's token or one of its tickets
        int32_t room = 0;   // the room's token
        int32_t challenge = 0;
        int32_t claim = 0;  // the auth token a returning member named; 0 for a newcomer
        int32_t created = 0;
    };
    struct Stream {
        Stream() : frames(buffer, RelayWire::CR_FrameLimits) {}

        std::array<uint8_t, 2 * RelayWire::CR_MaxSize> buffer{};
        StreamFramer frames;  // the member's frames, held in `buffer`
        Room* room = nullptr;
        int slot = -1;
        int32_t opened = 0;
    };
    struct Source {
        int32_t tokens = 0;  // thousandths of a request
        int32_t refilled = 0;
    };
    struct Binding {
        Room* room;
        int slot;
    };

    void InitRoom(Room& room, const RoomSpec& spec);
    // The room a connect request's token names: its own token or one of its tickets.
    Room* FindRoom(int32_t token);
    bool TokenTaken(int32_t token) const { return rooms_.count(token) != 0 || tickets_.count(token) != 0; }
    void HandleMessage(const NetAddress* from, StreamId stream, const uint8_t* msg, size_t size);
    void HandleMember(Room& room, int slot, uint8_t method, const uint8_t* payload, size_t size);
    void HandleConnectRequest(const NetAddress& from, int32_t token, int32_t claim);
    bool TakeRequest(const NetAddress& source);
    void HandleConfirm(const NetAddress* from, StreamId stream, int32_t token, const uint8_t* payload,
                       size_t size);
    // A confirm on a fresh stream with a connected member's own challenge: a client that reopened its
    // stream but kept its endpoint (its request was answered as the member's). Binds the stream to it.
    bool RebindStream(int32_t token, int32_t v, StreamId stream);
    void Join(Room& room, const Pending& pending, StreamId stream);
    bool Spend(Member& m, int slot, size_t bytes);
    void Leave(Room& room, int slot, bool timedOut);
    void FinishGame(Room& room, const uint8_t* payload);
    void RemoveRoom(Room& room, DisconnectReasons reason);
    void ElectHost(Room& room, int from);
    // The slot a newcomer takes: one never used, else one left for good, else the slot of the member
    // lost longest ago; -1 when every human slot is connected.
    // A newcomer with a ticket first takes the seat that ticket last sat in, if nobody is in it.
    int FreeSlot(const Room& room, int32_t ticket) const;
    // The slot whose member holds `claim` as its auth token, or -1.
    int ReturningSlot(const Room& room, int32_t claim) const;
    // The human slot remembered for `ticket`, or -1.
    static int TicketSlot(const Room& room, int32_t ticket);
    bool ParseFrames(StreamId id, Stream& s);
    void DropStream(StreamId id, bool badFraming);

    // Building and sending a relay-to-client message into scratch_.
    uint8_t* Begin(ResponseCodes code);
    void SendTo(Room& room, int slot, bool preferStream, const uint8_t* body, size_t bodySize);
    void SendControl(Room& room, int slot, size_t bodySize) {
        SendTo(room, slot, true, scratch_.data() + 4, bodySize);
    }
    void SendDatagramTo(const NetAddress& to, size_t bodySize);
    void SendConfirmed(Room& room, int slot);
    void SendPlayerConnection(Room& room, int except);
    void SendHostInfo(Room& room);
    size_t WriteDisconnected(DisconnectReasons reason);
    int32_t NewAuthToken();
    int32_t Now() const { return clock_.NowMs(); }
    static int32_t Elapsed(int32_t now, int32_t then) {
        return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
    }

    RelayOutput& out_;
    const RelayClock& clock_;
    std::mt19937_64 random_;
    std::unordered_map<int32_t, std::unique_ptr<Room>> rooms_;
    std::unordered_map<int32_t, int32_t> tickets_;  // ticket -> its room's token
    std::unordered_map<NetAddress, Binding, NetAddressHash> endpoints_;
    std::unordered_map<StreamId, Stream> streams_;
    std::unordered_set<int32_t> authTokens_;
    std::vector<Pending> pending_;
    std::unordered_map<NetAddress, Source, NetAddressHash> sources_;
    // One message under construction: 4 bytes for a stream length, then the datagram layout.
    std::array<uint8_t, 4 + RelayWire::RC_MaxSize> scratch_{};
    int32_t lastTick_ = 0;
    RelayStats stats_;
    mutable std::mutex resultsMutex_;
    std::vector<RoomResult> results_;
};
