#pragma once
// The game's relay client: the sockets, the handshake, the liveness timer, the byte layout of every
// relay message and the table of room members. It knows nothing of robots; the match layer writes and
// reads the relayed bytes and reacts to the callbacks.
//
// Everything runs on the main loop: the owner calls update() once per fixed step and callbacks fire
// from inside it. Sockets are only polled and the stream connects in the background (update() checks
// on it), so nothing waits on the network; only connect() may wait on the lookup of a host name.
// Nothing is resent, acknowledged or reordered here.
#include "RelayClock.h"
#include "RelayProtocol.h"
#include "StreamFramer.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// A room member; slot `id` 0-15 is the player id of every relayed message.
struct Player {
    enum Flags : uint8_t {
        Host = RelayWire::FlagHost,
        Bot = RelayWire::FlagBot,
        PlasmaBoost = RelayWire::FlagPlasmaBoost
    };
    static constexpr int MaxCount = RelayWire::MaxPlayers;

    bool enabled = false;    // the slot belongs to the room
    bool connected = false;  // the member is connected to the relay now
    uint16_t id = 0;
    uint8_t flags = 0;  // Flags bit set
    int32_t team = -1;  // -1: no team
    int32_t kills = 0;  // filled by the host just before GameFinished
    int32_t deaths = 0;
    std::string username;
};

// The local player's own totals, as the relay reports them at the end of the match.
struct RC_GameFinishedStatus {
    int32_t team_won = -1;  // -1: no winner
    int32_t kills = 0;
    int32_t deaths = 0;
};

// One outgoing message: a cursor over its own 2048-byte buffer and the channel it goes on.
struct CR_Message {
    static constexpr size_t MaxSize = RelayWire::CR_MaxSize;
    static constexpr size_t MinSize = RelayWire::CR_MinSize;
    static constexpr int MaxCount = 64;  // slots of the outgoing ring

    CR_Message() = default;
    CR_Message(const CR_Message&) = delete;
    CR_Message& operator=(const CR_Message&) = delete;

    std::array<uint8_t, MaxSize> buffer{};
    WireWriter writer{buffer.data(), MaxSize};
    bool use_tcp = false;
};

// One received message: a datagram, or the stream buffer with its frame bookkeeping.
struct RC_Message {
    static constexpr size_t MaxSize = RelayWire::RC_MaxSize;
    static constexpr size_t MinSize = RelayWire::RC_MinSize;

    std::array<uint8_t, MaxSize> buffer{};
    WireReader reader;  // over the message being processed; its cursor is the message cursor
    ResponseCodes code = ResponseCodes::RC_INFO;
    uint16_t sender_id = 0;
    size_t payload_index = 0;                                // cursor where the relayed bytes start
    StreamFramer frames{buffer, RelayWire::RC_FrameLimits};  // the stream's frames, held in `buffer`

    size_t tcp_index() const { return frames.start(); }    // start of the frame being parsed
    size_t tcp_received() const { return frames.held(); }  // bytes held in the buffer
    size_t tcp_length() const {                            // length of the frame being parsed
        return static_cast<size_t>(std::max(frames.length(), 0));
    }
};

class MyRelay {
public:
    // `clock` gives the client clock in ms; null uses the steady clock. The clock must outlive this.
    explicit MyRelay(const RelayClock* clock = nullptr);
    ~MyRelay();  // leaves the room first (disconnect)
    MyRelay(const MyRelay&) = delete;
    MyRelay& operator=(const MyRelay&) = delete;

    // Settings; change them before connect.
    int32_t PingTimeout = 5000;        // ms without a datagram while connected before the link is lost
    int32_t ConnectTimeout = 5000;     // ms without a datagram while connecting
    int32_t TcpConnectTimeout = 3000;  // ms the stream connect may take; then stream messages go as datagrams
    bool LogStuff = true;              // write diagnostic log lines
    bool UseIPv4 = false;              // IPv4 sockets; the address is reduced to its dotted quad
    // Datagrams wait in the outgoing ring and leave together, each still its own datagram, in one system
    // call per ring's worth: on Flush(), at the start and end of update(), when the ring is full, before a
    // stream message, and before the sockets close. Off: each message leaves when it is finished.
    bool BatchDatagrams = false;

    // Callbacks, each optional; set them before the first update.
    std::function<void(MyRelay&, const Player* sender)> onMessage;  // sender null: from the host
    std::function<void(MyRelay&, DisconnectReasons)> onDisconnect;
    std::function<void(MyRelay&, const Player& host, bool ownStatusChanged)> onHostChange;
    std::function<void(MyRelay&, const RC_GameFinishedStatus&)> onGameFinished;
    std::function<void(MyRelay&, const Player&)> onPlayerJoined;
    std::function<void(MyRelay&, const Player&)> onPlayerExited;
    std::function<void(MyRelay&, const Player&, const std::string& item)> onNewTransaction;

    // Stores the relay address and room ticket and opens the connection, as a newcomer to the room.
    void connect(std::string_view ip, int32_t port, int32_t master_token);
    // Fresh sockets to the stored address; the handshake starts over. After a session the connect
    // requests carry its auth token, so that the relay gives this client its own slot back.
    void reconnect();
    // The protocol step; never waits on the network.
    void update();
    // Hands the datagrams waiting in the ring (BatchDatagrams) to the socket.
    void Flush();
    // Leaves the room (only while connected).
    void disconnect();

    // Building a relayed message: RelayBegin, write primitives, RelayEnd sends it. A non-host always
    // addresses the host; the host addresses `receiver_id`, or everyone with 0xFFFF.
    void RelayBegin(bool stable, uint16_t receiver_id);
    void RelayEnd();
    void WriteByte(uint8_t v) { Current().writer.WriteByte(v); }
    void WriteShort(uint16_t v) { Current().writer.WriteShort(v); }
    void WriteInt(int32_t v) { Current().writer.WriteInt(v); }
    void WriteFloat(float v) { Current().writer.WriteFloat(v); }
    void WriteVec3(const Vector3& v) { Current().writer.WriteVec3(v); }
    void WriteQuat(const Quaternion& q) { Current().writer.WriteQuat(q); }
    void WriteString(std::string_view text, size_t length) { Current().writer.WriteString(text, length); }

    // The host's end-of-match report; fill players()[i].kills/deaths first. -1: no winner.
    void GameFinished(int32_t team_won);

    // Read primitives on the message being processed (inside onMessage).
    uint8_t ReadByte() { return current_->reader.ReadByte(); }
    uint16_t ReadShort() { return current_->reader.ReadShort(); }
    int32_t ReadInt() { return current_->reader.ReadInt(); }
    float ReadFloat() { return current_->reader.ReadFloat(); }
    Vector3 ReadVec3() { return current_->reader.ReadVec3(); }
    Quaternion ReadQuat() { return current_->reader.ReadQuat(); }
    std::string ReadString(size_t length) { return current_->reader.ReadString(length); }
    // The unread rest of the message being processed, in place: for a handler that parses the bytes itself.
    std::span<const uint8_t> RemainingBytes() const {
        const WireReader& r = current_->reader;
        return {r.data() + std::min(r.cursor(), r.size()), r.remaining()};
    }

    // State for the owner.
    bool connected() const { return connected_; }
    bool disconnected() const { return disconnected_; }
    bool game_ended() const { return game_ended_; }
    bool isServer() const { return isServer_; }
    int32_t players_total() const { return players_total_; }
    int32_t players_connected() const { return players_connected_; }
    // The host writes kills and deaths here before GameFinished.
    std::array<Player, Player::MaxCount>& players() { return players_; }
    const std::array<Player, Player::MaxCount>& players() const { return players_; }
    // This client's own entry; null until the handshake named it.
    const Player* local_player() const { return local_player_; }
    // The stream connect is still under way; stream messages wait in its queue meanwhile.
    bool stream_connecting() const { return tcp_.connecting(); }
    // Messages the sockets took so far and their bytes (datagram payloads and stream frames), for
    // measuring the upload; a datagram waiting in the ring is counted when it leaves.
    uint64_t messages_sent() const { return messages_sent_; }
    uint64_t bytes_sent() const { return bytes_sent_; }

    // The receive path of update() for bytes that arrived another way (tests, fuzzing): one
    // datagram, or a piece of the stream.
    void ProcessDatagram(const uint8_t* data, size_t size);
    void ProcessStreamBytes(const uint8_t* data, size_t size);

private:
    CR_Message& Current() { return (*ring_)[ring_slot_]; }
    // Zeroes what the slot's last message wrote and puts its cursor at the start.
    static void ClearSlot(CR_Message& m);
    void WriteHeader(MethodCodes method);
    void SendMsg();
    void Step(int32_t now);
    void Counted(size_t bytes) {
        ++messages_sent_;
        bytes_sent_ += bytes;
    }
    void ResetState();
    bool ResolveTarget(const std::string& address, AddressFamily family, std::string& error);
    void PollStreamConnect(int32_t now);
    std::string RemoteAddress() const;
    void ReadStream();
    // Parses the frames held in the stream buffer; false when a callback reconnected meanwhile.
    bool ParseFrames(size_t bytesRead);
    void HandleDatagram(size_t size, int32_t now);
    // `message` is in m's buffer: the datagram, or a frame with its length field.
    void ProcessMessage(RC_Message& m, std::span<const uint8_t> message, size_t headerSize, int32_t now);
    void Dispatch(RC_Message& m, int32_t now);
    // The member of `id`, or null after logging the processing error for an id past the table.
    Player* Member(uint16_t id, ResponseCodes code);
    void ProcessingError(ResponseCodes code, std::string_view error);
    bool Log() const { return LogStuff; }

    const RelayClock* clock_;
    std::string remote_ip_;
    int32_t remote_port_ = 0;
    int32_t master_token_ = 0;
    int32_t auth_token_ = 0;  // of the last session, kept across reconnect() as the proof of its slot
    NetAddress target_;       // the relay, looked up once per connect()
    AddressFamily target_family_ = AddressFamily::IPv6;
    bool connected_ = false;
    bool disconnected_ = false;
    bool game_ended_ = false;
    bool isServer_ = false;
    int32_t players_total_ = 0;
    int32_t players_connected_ = 0;
    std::array<Player, Player::MaxCount> players_;
    Player* local_player_ = nullptr;

    UdpSocket udp_;
    TcpStream tcp_;
    int32_t tcp_connect_started_ = 0;
    std::unique_ptr<std::array<CR_Message, CR_Message::MaxCount>> ring_;
    int ring_slot_ = 0;
    int queued_first_ = 0;  // the oldest slot of the datagrams waiting (BatchDatagrams), in ring order
    int queued_ = 0;
    int32_t cr_last_sent_ = 0;
    uint64_t messages_sent_ = 0;
    uint64_t bytes_sent_ = 0;
    std::unique_ptr<RC_Message> udp_message_;
    std::unique_ptr<RC_Message> tcp_message_;
    RC_Message* current_;  // the message onMessage reads
    int32_t rc_last_received_ = 0;
    uint32_t generation_ = 0;          // bumped by reconnect, so a loop whose sockets were replaced stops
    bool receiveErrorLogged_ = false;  // since the last datagram that came through
};
