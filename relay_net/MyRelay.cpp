/*
 * Runs a member's side of a relay session over a datagram socket and a stream. update() drives it:
 * a step checks the timeout, reads the stream, sends a connect request or keepalive when due and
 * reads the datagrams. Messages from either socket pass through ProcessMessage() to Dispatch(),
 * which changes the session state and calls the owner's callbacks. An outgoing message is built in
 * the current ring slot by WriteHeader(), its payload and SendMsg(), which uses the stream or
 * leaves a datagram for Flush(). A callback may call reconnect(), so the receive loops compare
 * generation_ and stop once it has moved.
 */
#include "MyRelay.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

using RelayWire::GetI32;
using RelayWire::MAGIC_i32;

namespace {
// A bound on one step's receive loops, so that a flood cannot hold the fixed step.
constexpr int kMaxDatagramsPerUpdate = 1024;
constexpr int kMaxStreamReadsPerUpdate = 16;
constexpr size_t kUdpHeader = RelayWire::RC_MinSize;
// A stream message has its frame length in front of the same header, so in both forms the response
// code is the last header byte, where ProcessMessage() reads it.
constexpr size_t kTcpHeader = RelayWire::FrameLengthSize + RelayWire::RC_MinSize;

std::string FlagNames(uint8_t flags) {
    if (flags == 0) return "None";
    std::string out;
    auto add = [&out](const char* name) {
        if (!out.empty()) out += ", ";
        out += name;
    };
    if (flags & Player::Host) add("Host");
    if (flags & Player::Bot) add("Bot");
    if (flags & Player::PlasmaBoost) add("PlasmaBoost");
    // A bit outside the three names adds the whole value as a number, named bits included. The
    // temporary string lives until add() has copied it.
    if (flags & ~(Player::Host | Player::Bot | Player::PlasmaBoost)) add(std::to_string(flags).c_str());
    return out;
}

// The first run of four dot-separated decimal groups ("::ffff:10.0.0.5" -> "10.0.0.5"), or "".
std::string DottedQuad(const std::string& text) {
    auto digit = [&](size_t k) { return k < text.size() && text[k] >= '0' && text[k] <= '9'; };
    for (size_t start = 0; start < text.size(); ++start) {
        size_t k = start;
        int groups = 0;
        while (groups < 4) {
            if (!digit(k)) break;
            while (digit(k)) ++k;
            if (++groups == 4) break;
            if (k >= text.size() || text[k] != '.') break;
            ++k;
        }
        if (groups == 4) return text.substr(start, k - start);
    }
    return std::string();
}

int32_t WallMillisecond() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}
}  // namespace

// A null clock selects the shared steady one. current_ starts on the datagram message, so it
// points at a message even before anything has arrived.
MyRelay::MyRelay(const RelayClock* clock)
    : clock_(clock != nullptr ? clock : &SteadyRelayClock::Shared()),
      ring_(std::make_unique<std::array<CR_Message, CR_Message::MaxCount>>()),
      udp_message_(std::make_unique<RC_Message>()),
      tcp_message_(std::make_unique<RC_Message>()),
      current_(udp_message_.get()) {
    // A member's id is its index in the table; ResetState() sets it again because it overwrites
    // each entry.
    for (int i = 0; i < Player::MaxCount; ++i) players_[i].id = static_cast<uint16_t>(i);
}

// disconnect() does nothing unless the session is confirmed, so the Flush() after it sends what an
// unconfirmed session still has queued.
MyRelay::~MyRelay() {
    disconnect();
    Flush();
    if (tcp_.isOpen()) tcp_.Flush();
}

// Differs from reconnect() in what it forgets: the session token and the looked-up target. A plain
// reconnect() keeps both, so its requests carry the old token and need no new lookup.
void MyRelay::connect(std::string_view ip, int32_t port, int32_t master_token) {
    remote_ip_ = std::string(ip);
    remote_port_ = port;
    master_token_ = master_token;
    // A new battle: nothing to come back to.
    auth_token_ = 0;
    target_ = NetAddress{};
    reconnect();
}

// With UseIPv4 the address given to connect() must contain a dotted quad, which is cut out of a
// mapped IPv6 form.
std::string MyRelay::RemoteAddress() const { return UseIPv4 ? DottedQuad(remote_ip_) : remote_ip_; }

// The cached target holds for one address family; switching UseIPv4 between reconnects causes a
// new lookup.
bool MyRelay::ResolveTarget(const std::string& address, AddressFamily family, std::string& error) {
    // Looked up once per connect(), so that a reconnect inside the fixed step never waits on a name.
    if (target_.valid() && target_family_ == family) return true;
    target_family_ = family;
    return NetAddress::Resolve(address, remote_port_, family, target_, error);
}

void MyRelay::reconnect() {
    // What waits leaves on the sockets it was written for.
    Flush();
    // Tells a receive loop further up the call stack that a callback has replaced the session
    // whose buffers it was reading.
    ++generation_;
    udp_.Close();
    tcp_.Close();
    const AddressFamily family = UseIPv4 ? AddressFamily::IPv4 : AddressFamily::IPv6;
    const std::string address = RemoteAddress();
    std::string error;
    // A failed step skips those after it and is just logged. ResetState() still runs below, so the
    // owner hears of the failure from Step() as a lost connection once ConnectTimeout has passed.
    if (!udp_.Open(family, error)) {
        if (Log()) Debug::LogError("Couldn't open the relay datagram socket: {}", error);
    } else if (!ResolveTarget(address, family, error) || !udp_.Connect(target_, error)) {
        if (Log())
            Debug::LogError("Couldn't connect the relay datagram socket to '{}' port {}: {}", address,
                            remote_port_, error);
    } else if (!tcp_.StartConnect(target_, family, error)) {
        if (Log())
            Debug::LogError("Couldn't connect the relay stream to '{}' port {}: {}", address, remote_port_,
                            error);
    }
    tcp_connect_started_ = clock_->NowMs();
    ResetState();
}

void MyRelay::PollStreamConnect(int32_t now) {
    std::string error;
    const NetStatus status = tcp_.PollConnect(error);
    if (status == NetStatus::Ok) return;
    if (status == NetStatus::WouldBlock) {
        // Subtracted in 64 bits, because the difference of two 32-bit times can overflow 32 bits.
        const int64_t waited = static_cast<int64_t>(now) - static_cast<int64_t>(tcp_connect_started_);
        if (waited <= TcpConnectTimeout) return;
        // Given up like a failed connect: the confirm and later stream messages go as datagrams.
        tcp_.Close();
        error = "connection timed out";
    }
    if (Log())
        Debug::LogError("Couldn't connect the relay stream to '{}' port {}: {}", RemoteAddress(),
                        remote_port_, error);
}

// Puts the session back to unconfirmed. The tokens and the target are left alone, since
// reconnect() relies on them to return as the same member.
void MyRelay::ResetState() {
    connected_ = false;
    disconnected_ = false;
    game_ended_ = false;
    isServer_ = false;
    players_total_ = 0;
    players_connected_ = 0;
    for (int i = 0; i < Player::MaxCount; ++i) {
        players_[i] = Player{};
        players_[i].id = static_cast<uint16_t>(i);
    }
    local_player_ = nullptr;
    // Starts the ConnectTimeout period; an old time here could end the new session in its first
    // step.
    rc_last_received_ = clock_->NowMs();
    tcp_message_->frames.Clear();
    udp_message_->reader = WireReader();
    tcp_message_->reader = WireReader();
    ring_slot_ = 0;
    queued_ = 0;
    // Slot 0 is wiped whole. The other slots keep their bytes and cursors until SendMsg() moves on
    // to them and ClearSlot() wipes them.
    Current().buffer.fill(0);
    Current().writer.SetCursor(0);
}

void MyRelay::update() {
    // What the owner finished since the last step leaves before this step reads anything, and what the
    // step writes itself (requests, keepalives, the callbacks' messages) at its end.
    Flush();
    Step(clock_->NowMs());
    Flush();
}

void MyRelay::Step(int32_t now) {
    if (!disconnected_) {
        // Silence is measured from the last datagram or from ResetState(). Stream traffic does not
        // move rc_last_received_, so a busy stream alone does not keep the session alive.
        const int64_t limit = connected_ ? PingTimeout : ConnectTimeout;
        if (static_cast<int64_t>(rc_last_received_) + limit < now) {
            // The state is settled before the callback, which may call reconnect(); set
            // afterwards, these flags would overwrite the new session's.
            connected_ = false;
            disconnected_ = true;
            if (onDisconnect)
                onDisconnect(*this, DisconnectReasons::DC_LOST_CONNECTION);
            else if (Log())
                Debug::LogWarning("Disconnected. (timed out)");
            return;
        }
    }

    const uint32_t generation = generation_;
    if (tcp_.connecting()) PollStreamConnect(now);
    // Asked again because the poll above may have completed the connect, which lets the stream be
    // read in this same step, or closed it.
    if (tcp_.isOpen() && !tcp_.connecting()) {
        if (!tcp_.Flush()) tcp_.Close();
        ReadStream();
        if (generation != generation_) return;
    }

    // A callback run by ReadStream() may have called disconnect(), which closes this socket.
    if (!udp_.isOpen()) return;

    // Repeats the request until the session is confirmed or ends. After a message at 1000 ms the
    // next request leaves at the first step from 1101 ms on.
    if (!connected_ && !disconnected_ &&
        static_cast<int64_t>(now) > static_cast<int64_t>(cr_last_sent_) + 100) {
        WriteHeader(MethodCodes::CR_CONNECT_REQUEST);
        Current().writer.WriteInt(WallMillisecond());
        // Trailing bytes a relay without returning members ignores.
        if (auth_token_ != 0) Current().writer.WriteInt(auth_token_);
        SendMsg();
    }
    // SendMsg() moves cr_last_sent_ for every message, so keepalives just fill silences: after a
    // message at 10000 ms one is due from 10501 ms on, unless something else was sent meanwhile.
    if (connected_ && static_cast<int64_t>(now) > static_cast<int64_t>(cr_last_sent_) + 500) {
        WriteHeader(MethodCodes::CR_KEEPALIVE);
        SendMsg();
    }

    int errors = 0;
    // The socket is checked on each pass because a callback may close it through disconnect().
    for (int i = 0; i < kMaxDatagramsPerUpdate && udp_.isOpen(); ++i) {
        RC_Message& m = *udp_message_;
        NetIo io = udp_.Receive(m.buffer.data(), m.buffer.size());
        if (io.status == NetStatus::WouldBlock) break;
        if (io.status != NetStatus::Ok) {
            // A refused datagram is reported once by the kernel; a run of errors means the socket is gone.
            // A relay that is not there refuses every request: one line until a datagram comes through.
            if (Log() && !receiveErrorLogged_)
                Debug::LogError("Error receiving from the relay datagram socket: {}", NetErrorText(io.error));
            receiveErrorLogged_ = true;
            // The count covers the whole step and a good datagram does not reset it; the next step
            // starts again from zero.
            if (++errors >= 4) break;
            continue;
        }
        receiveErrorLogged_ = false;
        HandleDatagram(io.bytes, now);
        if (generation != generation_) return;
    }
}

// Feeds bytes through the same path as a received datagram. Input longer than the buffer is cut to
// fit, and an empty one is dropped by the header check.
void MyRelay::ProcessDatagram(const uint8_t* data, size_t size) {
    size = std::min(size, udp_message_->buffer.size());
    if (size > 0) std::memcpy(udp_message_->buffer.data(), data, size);
    HandleDatagram(size, clock_->NowMs());
}

void MyRelay::HandleDatagram(size_t size, int32_t now) {
    if (size < kUdpHeader) return;
    rc_last_received_ = now;
    RC_Message& m = *udp_message_;
    if (GetI32(m.buffer.data()) != MAGIC_i32) return;
    ProcessMessage(m, std::span<const uint8_t>(m.buffer.data(), size), kUdpHeader, now);
}

// Losing the stream does not end the session: the socket is closed, the loop stops, and SendMsg()
// falls back to datagrams for stream messages.
void MyRelay::ReadStream() {
    RC_Message& m = *tcp_message_;
    const uint32_t generation = generation_;
    for (int i = 0; i < kMaxStreamReadsPerUpdate && tcp_.isOpen(); ++i) {
        const std::span<uint8_t> space = m.frames.Space();
        const size_t room = space.size();
        NetIo io = tcp_.Read(space.data(), room);
        if (io.status == NetStatus::WouldBlock) return;
        if (io.status == NetStatus::Closed) {
            if (Log()) Debug::LogWarning("The relay closed the TCP stream.");
            tcp_.Close();
            return;
        }
        if (io.status == NetStatus::Error) {
            // A stream that failed does not recover; later stream messages go as datagrams.
            if (Log()) {
                Debug::LogError("Error reading from TCP socket. ({} / {}, ti: {}, tr: {}, tl: {}) {}", room,
                                m.buffer.size(), m.tcp_index(), m.tcp_received(), m.tcp_length(),
                                NetErrorText(io.error));
            }
            tcp_.Close();
            return;
        }
        m.frames.Commit(io.bytes);
        // Taking out the whole frames after each read makes room for the next one; a partial frame
        // stays in the buffer until its remaining bytes arrive.
        if (!ParseFrames(io.bytes) || generation != generation_) return;
    }
}

void MyRelay::ProcessStreamBytes(const uint8_t* data, size_t size) {
    RC_Message& m = *tcp_message_;
    const uint32_t generation = generation_;
    while (size > 0) {
        // Append() may take fewer bytes than offered, so the input goes in pieces, with the whole
        // frames taken out between them.
        const size_t n = m.frames.Append(std::span<const uint8_t>(data, size));
        data += n;
        size -= n;
        if (!ParseFrames(n) || generation != generation_) return;
    }
}

// False means that a callback started a new session and the caller must stop. Bad framing returns
// true, because reading can go on with an emptied buffer. bytesRead serves the log alone.
bool MyRelay::ParseFrames(size_t bytesRead) {
    RC_Message& m = *tcp_message_;
    const uint32_t generation = generation_;
    const int32_t now = clock_->NowMs();
    std::span<const uint8_t> frame;
    FrameStatus status;
    while ((status = m.frames.Pop(frame)) == FrameStatus::Whole) {
        // The frame is read in place; the reader sees only this frame's bytes.
        ProcessMessage(m, frame, kTcpHeader, now);
        // reconnect() has cleared the frame buffer, so neither `frame` nor the next Pop() belongs
        // to the session this loop began with.
        if (generation != generation_) return false;
    }
    if (status == FrameStatus::Bad) {
        // Framing is lost: what is held cannot be trusted to start a frame, so it is dropped.
        if (Log()) {
            Debug::LogError("Bad alignment on TCP.");
            Debug::LogError("{} -> [ti/tl: {}/{}] tr: {}", bytesRead, m.tcp_index(), m.frames.length(),
                            m.tcp_received());
        }
        m.frames.Clear();
    }
    return true;
}

// `message` must hold at least headerSize bytes: the code byte is read, and the header size
// subtracted from the unsigned size, without a check here. HandleDatagram() ensures it for
// datagrams.
void MyRelay::ProcessMessage(RC_Message& m, std::span<const uint8_t> message, size_t headerSize,
                             int32_t now) {
    const uint8_t* start = message.data();
    const size_t size = message.size();
    m.reader = WireReader(start, size);
    m.reader.SetCursor(headerSize);
    m.code = static_cast<ResponseCodes>(start[headerSize - 1]);
    m.sender_id = RelayWire::BroadcastId;
    m.payload_index = headerSize;
    const int min = RelayWire::MinPayload(m.code);
    if (min < 0) {
        if (Log()) Debug::LogWarning("Unhandled relay code: {}", RelayWire::Name(m.code));
        return;
    }
    // A payload shorter than its code's minimum is dropped without a log line, so Dispatch() can
    // read the fixed fields.
    if (size - headerSize < static_cast<size_t>(min)) return;
    // current_ names the message being handled while the callbacks run. It is saved and put back
    // because a callback can feed in further bytes and so nest another message inside this one.
    RC_Message* previous = current_;
    current_ = &m;
    // Covers the owner's callbacks as well as the reading, so a standard exception from one
    // message is logged and the step goes on.
    try {
        Dispatch(m, now);
    } catch (const std::exception& e) {
        ProcessingError(m.code, e.what());
    }
    current_ = previous;
}

void MyRelay::ProcessingError(ResponseCodes code, std::string_view error) {
    if (!Log()) return;
    Debug::LogError("An error occured while processing a {} packet:", RelayWire::Name(code));
    Debug::LogError(error);
}

// Ids come off the wire, so each is checked before it indexes the table. On null the caller gives
// up the message; the error is already logged.
Player* MyRelay::Member(uint16_t id, ResponseCodes code) {
    if (id < Player::MaxCount) return &players_[id];
    ProcessingError(code,
                    fmt::format("player id {} is outside the member table (0-{})", id, Player::MaxCount - 1));
    return nullptr;
}

void MyRelay::Dispatch(RC_Message& m, int32_t now) {
    WireReader& r = m.reader;
    switch (m.code) {
        case ResponseCodes::RC_CONNECT_RESPONSE: {
            // Each response that arrives before the confirmation is answered; later ones are
            // ignored.
            if (connected_) return;
            r.ReadInt();
            const int32_t v = r.ReadInt();
            WriteHeader(MethodCodes::CR_CONNECT_CONFIRM);
            // Sends now - v with v itself: now = 1000 and v = 400 give 600 and 400. The unsigned
            // subtraction wraps where a signed one could overflow.
            Current().writer.WriteInt(
                static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(v)));
            Current().writer.WriteInt(v);
            SendMsg();
            return;
        }
        case ResponseCodes::RC_CONNECT_CONFIRMED: {
            isServer_ = (r.ReadByte() & 1) != 0;
            Player* local = Member(r.ReadShort(), m.code);
            if (local == nullptr) return;
            local_player_ = local;
            auth_token_ = r.ReadInt();
            // Capped to the member table, because the loop below writes an entry for each counted
            // player.
            players_total_ = std::min<int32_t>(r.ReadShort(), Player::MaxCount);
            for (int i = 0; i < players_total_; ++i) {
                Player& p = players_[i];
                p.enabled = true;
                p.connected = r.ReadByte() != 0;
                p.flags = r.ReadByte();
                const uint8_t team = r.ReadByte();
                p.team = team == RelayWire::NoTeam ? -1 : team;
                p.username = r.ReadString(RelayWire::NameSize);
                // Runs while connected_ is still false and the later entries are unread: the owner
                // sees a partly filled table, and a message written from here carries the master
                // token.
                if (p.connected && onPlayerJoined) onPlayerJoined(*this, p);
            }
            connected_ = true;
            // Counts at least the local player until RC_PLAYER_CONNECTION brings the full picture.
            players_connected_ = std::max(players_connected_, 1);
            if (Log()) {
                Debug::Log("Authorized as '{}' (id {}, flags: {}) in a room of {} people.",
                           local_player_->username, local_player_->id, FlagNames(local_player_->flags),
                           players_total_);
            }
            return;
        }
        case ResponseCodes::RC_KEEPALIVE:
            return;
        case ResponseCodes::RC_SC_MESSAGE:
        case ResponseCodes::RC_SC_MESSAGE_STABLE:
            // These messages come from the host, so the host itself ignores them and members get a
            // null sender.
            if (isServer_) return;
            m.payload_index = r.cursor();
            if (onMessage) onMessage(*this, nullptr);
            return;
        case ResponseCodes::RC_CS_MESSAGE:
        case ResponseCodes::RC_CS_MESSAGE_STABLE: {
            if (!isServer_) return;
            m.sender_id = r.ReadShort();
            Player* sender = Member(m.sender_id, m.code);
            if (sender == nullptr) return;
            // Taken after the sender id has been read, so the payload starts two bytes further on
            // than in a message from the host.
            m.payload_index = r.cursor();
            if (onMessage) onMessage(*this, sender);
            return;
        }
        case ResponseCodes::RC_DISCONNECTED: {
            const auto reason = static_cast<DisconnectReasons>(r.ReadByte());
            connected_ = false;
            disconnected_ = true;
            if (onDisconnect)
                onDisconnect(*this, reason);
            else if (Log())
                Debug::LogWarning("Disconnected by the relay. ({})", RelayWire::Name(reason));
            return;
        }
        case ResponseCodes::RC_HOST_INFO: {
            Player* host = Member(r.ReadShort(), m.code);
            if (host == nullptr) return;
            r.ReadInt();
            r.ReadByte();
            const bool wasServer = isServer_;
            // The role changes before the callback, so whatever the owner sends from there already
            // uses the message kinds of its new role. The last argument tells whether this
            // member's own role changed.
            isServer_ = local_player_ != nullptr && host->id == local_player_->id;
            if (onHostChange) onHostChange(*this, *host, isServer_ != wasServer);
            return;
        }
        case ResponseCodes::RC_PLAYER_CONNECTION: {
            const auto mask = static_cast<uint32_t>(r.ReadInt());
            players_connected_ = 0;
            for (int i = 0; i < Player::MaxCount; ++i) {
                Player& p = players_[i];
                const bool was = p.connected;
                // Bit i stands for member i: a mask of 5 (binary 101) marks members 0 and 2. The
                // shift requires MaxCount to be at most 32. Entries that are not enabled take the
                // new state but are neither counted nor reported.
                p.connected = ((mask >> i) & 1u) != 0;
                if (!p.enabled) continue;
                if (p.connected) {
                    ++players_connected_;
                    if (!was && onPlayerJoined) onPlayerJoined(*this, p);
                } else if (was && onPlayerExited) {
                    onPlayerExited(*this, p);
                }
            }
            return;
        }
        case ResponseCodes::RC_GAME_FINISHED: {
            // A repeated result is ignored, so the owner hears of the end once per session;
            // ResetState() opens it again.
            if (game_ended_) return;
            game_ended_ = true;
            RC_GameFinishedStatus status;
            const uint8_t team = r.ReadByte();
            status.team_won = team == RelayWire::NoTeam ? -1 : team;
            status.kills = r.ReadInt();
            status.deaths = r.ReadInt();
            if (onGameFinished) onGameFinished(*this, status);
            return;
        }
        case ResponseCodes::RC_TRANSACTION: {
            r.ReadShort();
            Player* player = Member(r.ReadShort(), m.code);
            if (player == nullptr) return;
            const std::string item = r.ReadString(RelayWire::ItemNameSize);
            if (onNewTransaction) onNewTransaction(*this, *player, item);
            return;
        }
        default:
            if (Log()) Debug::LogWarning("Unhandled relay code: {}", RelayWire::Name(m.code));
            return;
    }
}

void MyRelay::ClearSlot(CR_Message& m) {
    // Only the bytes of the slot's last message are not zero: the fresh buffer costs what was written.
    std::fill_n(m.buffer.begin(), m.writer.cursor(), uint8_t{0});
    m.writer.SetCursor(0);
}

void MyRelay::WriteHeader(MethodCodes method) {
    CR_Message& m = Current();
    // A message begun and never sent leaves its bytes; the free length field must read zero.
    ClearSlot(m);
    m.use_tcp = RelayWire::UsesStream(method);
    // A stream message leaves room in front for its frame length, which SendMsg() fills in once
    // the size is known.
    m.writer.SetCursor(m.use_tcp ? RelayWire::FrameLengthSize : 0);
    m.writer.WriteInt(MAGIC_i32);
    // The master token identifies the sender until the session is confirmed, the session token
    // from then on.
    m.writer.WriteInt(connected_ ? auth_token_ : master_token_);
    m.writer.WriteByte(static_cast<uint8_t>(method));
}

void MyRelay::SendMsg() {
    CR_Message& m = Current();
    const size_t size = m.writer.cursor();
    if (m.use_tcp && tcp_.isOpen()) {
        // The channels keep no order between them; the waiting datagrams still leave first, so that
        // messages leave in the order they were written.
        Flush();
        WriteFrameLength(std::span<uint8_t>(m.buffer.data(), size));
        if (tcp_.Write(m.buffer.data(), size))
            Counted(size);
        else
            tcp_.Close();
    } else if (udp_.isOpen()) {
        // A stream message also comes here when the stream is closed. It leaves as it was written,
        // with the zero length field still in front.
        if (BatchDatagrams) {
            // Flush() walks consecutive slots from this one. Stream messages use up slots too, but
            // they empty the queue first, so no gap can form.
            if (queued_ == 0) queued_first_ = ring_slot_;
            ++queued_;
            // The next slot is the oldest waiting one.
            if (queued_ == CR_Message::MaxCount) Flush();
        } else {
            // Sends what was queued before BatchDatagrams was switched off, which keeps the order.
            Flush();
            if (udp_.Send(m.buffer.data(), size).status == NetStatus::Ok) Counted(size);
        }
    } else if (Log()) {
        Debug::LogError("Couldn't send anything due to missing datagram socket.");
    }
    // The slot moved to may be wiped at once: had it still been waiting, the full queue would have
    // been flushed above.
    ring_slot_ = (ring_slot_ + 1) % CR_Message::MaxCount;
    ClearSlot(Current());
    // Moved even when the send failed, so failed requests are retried at the normal spacing and
    // not on every step.
    cr_last_sent_ = clock_->NowMs();
}

void MyRelay::Flush() {
    if (queued_ == 0) return;
    std::array<std::span<const uint8_t>, CR_Message::MaxCount> batch;
    for (int k = 0; k < queued_; ++k) {
        // The slot's writer cursor is the datagram's size, so a waiting slot must stay untouched
        // until it is sent. The index wraps: after the last slot comes slot 0.
        const CR_Message& m = (*ring_)[(queued_first_ + k) % CR_Message::MaxCount];
        batch[static_cast<size_t>(k)] = std::span<const uint8_t>(m.buffer.data(), m.writer.cursor());
    }
    const NetBatch result = udp_.SendBatch(std::span(batch.data(), static_cast<size_t>(queued_)));
    // The queue is emptied whatever the result; datagrams that did not go out are not tried again.
    queued_ = 0;
    messages_sent_ += result.sent;
    bytes_sent_ += result.bytes;
}

// Starts a message whose payload the caller writes before RelayEnd(). No other message may begin
// in between, since WriteHeader() would wipe the slot. A member's messages go to the host, so
// receiver_id counts just on the host, where a single receiver's id precedes the payload.
void MyRelay::RelayBegin(bool stable, uint16_t receiver_id) {
    if (!isServer_) {
        WriteHeader(stable ? MethodCodes::CR_CS_RELAY_STABLE : MethodCodes::CR_CS_RELAY);
    } else if (receiver_id == RelayWire::BroadcastId) {
        WriteHeader(stable ? MethodCodes::CR_SC_BROADCAST_STABLE : MethodCodes::CR_SC_BROADCAST);
    } else {
        WriteHeader(stable ? MethodCodes::CR_SC_RELAY_STABLE : MethodCodes::CR_SC_RELAY);
        Current().writer.WriteShort(receiver_id);
    }
}

void MyRelay::RelayEnd() { SendMsg(); }

void MyRelay::GameFinished(int32_t team_won) {
    WriteHeader(MethodCodes::CR_GAME_FINISHED);
    WireWriter& w = Current().writer;
    w.WriteInt(clock_->NowMs());
    w.WriteInt(0);
    w.WriteByte(team_won < 0 ? RelayWire::NoTeam : static_cast<uint8_t>(team_won));
    // Writes the whole table in id order, absent members included, so a score's position alone
    // tells whose it is.
    for (const Player& p : players_) {
        w.WriteInt(p.kills);
        w.WriteInt(p.deaths);
    }
    SendMsg();
}

// Does nothing without a confirmed session, so a second call is harmless. onDisconnect is not
// raised, and the stream stays open until reconnect() or the destructor.
void MyRelay::disconnect() {
    if (!connected_) return;
    WriteHeader(MethodCodes::CR_DISCONNECT);
    SendMsg();
    // SendMsg() may have just queued the message, so it has to leave before the socket closes.
    Flush();
    udp_.Close();
    connected_ = false;
    disconnected_ = true;
}
