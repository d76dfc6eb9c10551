/*
 * Seats players in rooms and passes their messages between each room's host and its other members.
 * Datagrams and stream frames meet in HandleMessage, which finds the sender by its endpoint or
 * stream: a bound sender with its auth token goes on to HandleMember, anyone else has to pass the
 * handshake of request, challenge and confirm that ends in Join. Outgoing messages are built in
 * one shared scratch buffer, so each must be sent before the next is begun. Endpoints and streams
 * point into rooms, so a room's bindings are removed before the room. Tick must be called
 * regularly for timeouts, keepalives and idle rooms.
 */
#include "RelayCore.h"

#include "platform/core/Log.h"

#include <netinet/in.h>

#include <algorithm>
#include <cstring>

using RelayWire::GetI32;
using RelayWire::GetU16;
using RelayWire::MAGIC_i32;
using RelayWire::PutI32;
using RelayWire::PutU16;

namespace {
// Stable messages are sent over the receiver's stream when it has one; the others go as datagrams.
bool IsStable(uint8_t method) {
    return method == static_cast<uint8_t>(MethodCodes::CR_CS_RELAY_STABLE) ||
           method == static_cast<uint8_t>(MethodCodes::CR_SC_RELAY_STABLE) ||
           method == static_cast<uint8_t>(MethodCodes::CR_SC_BROADCAST_STABLE);
}

// The address without its port: every socket of one machine counts as one source.
NetAddress SourceOf(const NetAddress& from) {
    // Works on a zeroed copy, so `from` keeps its port for the answers.
    sockaddr_storage raw{};
    std::memcpy(&raw, from.data(), std::min<size_t>(from.size(), sizeof(raw)));
    if (raw.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(raw).sin_port = 0;
    if (raw.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(raw).sin6_port = 0;
    return NetAddress::FromRaw(reinterpret_cast<const sockaddr*>(&raw), from.size());
}
}  // namespace

// Counts messages that were thrown away. Bad frames and rejected streams are not in the sum, as
// those close or refuse a stream.
uint64_t RelayStats::Dropped() const {
    return droppedShort + droppedOversized + droppedBadMagic + droppedBadToken + droppedUnknown +
           droppedNotHost + droppedNoReceiver + droppedUnsupported + droppedRoomFull + droppedRateLimited +
           droppedOverBudget;
}

// The output and the clock are held by reference and must outlive the core. Challenges and auth
// tokens are drawn from the generator seeded here.
RelayCore::RelayCore(RelayOutput& output, const RelayClock& clock, uint64_t seed)
    : out_(output), clock_(clock), random_(seed), lastTick_(clock.NowMs()) {}

RelayCore::~RelayCore() = default;

// Checks everything before it changes anything, so a refused room leaves no trace. Room tokens and
// tickets share one set of numbers because a player joins with either, and FindRoom must get one
// room from it.
bool RelayCore::CreateRoom(const RoomSpec& spec, std::string& error) {
    if (spec.size < 1 || spec.size > RelayWire::MaxPlayers) {
        error = fmt::format("a room has 1 to {} members, not {}", RelayWire::MaxPlayers, spec.size);
        return false;
    }
    // At least one member is human. ElectHost relies on this when it divides by the number of
    // humans.
    if (spec.bots < 0 || spec.bots >= spec.size) {
        error = fmt::format("a room of {} has 0 to {} bots, not {}", spec.size, spec.size - 1, spec.bots);
        return false;
    }
    if (TokenTaken(spec.token)) {
        error = "a room with this token exists already";
        return false;
    }
    // Each ticket stands for one human seat: a room of 4 with 1 bot takes up to 3 tickets.
    if (static_cast<int>(spec.tickets.size()) > spec.size - spec.bots) {
        error = fmt::format("a room of {} humans has at most {} tickets, not {}", spec.size - spec.bots,
                            spec.size - spec.bots, spec.tickets.size());
        return false;
    }
    std::unordered_set<int32_t> seen;
    for (int32_t ticket : spec.tickets) {
        // The insert comes last in the test and catches a ticket listed twice; 0 is kept free to
        // mean "no ticket".
        if (ticket == 0 || ticket == spec.token || TokenTaken(ticket) || !seen.insert(ticket).second) {
            error = "a ticket is 0, repeated or the token of another room";
            return false;
        }
    }
    auto room = std::make_unique<Room>();
    InitRoom(*room, spec);
    // The room lives behind a pointer, so the addresses kept by endpoint and stream bindings stay
    // valid when the table grows.
    rooms_.emplace(spec.token, std::move(room));
    for (int32_t ticket : spec.tickets) tickets_.emplace(ticket, spec.token);
    Debug::Log("Room opened: {} members, {} bots.", spec.size, spec.bots);
    return true;
}

// Humans take the first slots and bots the last. With size 4 and 1 bot, slots 0 to 2 are "Player
// 1" to "Player 3" by default and slot 3 is "Bot 1". Slots past the size are reset as well.
void RelayCore::InitRoom(Room& room, const RoomSpec& spec) {
    room.spec = spec;
    room.host = -1;
    room.lastActivity = Now();
    const int humans = spec.size - spec.bots;
    for (int i = 0; i < RelayWire::MaxPlayers; ++i) {
        Member& m = room.members[i];
        m = Member{};
        if (i >= spec.size) continue;
        m.bot = i >= humans;
        // Alternating teams keep the sides even, for the humans in join order and for the room.
        m.team = i % 2;
        if (i < static_cast<int>(spec.names.size()) && !spec.names[i].empty()) {
            m.name = spec.names[i];
        } else {
            m.name = m.bot ? fmt::format("Bot {}", i - humans + 1) : fmt::format("Player {}", i + 1);
        }
        // Bots count as connected from the start but have no endpoint, so SendTo skips them.
        if (m.bot) {
            m.connected = true;
            m.flags = RelayWire::FlagBot;
        }
    }
}

// Accepts the room's own token or one of its tickets. A member's auth token is not looked up here.
RelayCore::Room* RelayCore::FindRoom(int32_t token) {
    auto it = rooms_.find(token);
    if (it == rooms_.end()) {
        auto ticket = tickets_.find(token);
        if (ticket == tickets_.end()) return nullptr;
        it = rooms_.find(ticket->second);
        if (it == rooms_.end()) return nullptr;
    }
    return it->second.get();
}

// Takes the room token alone; a ticket does not close its room. A persistent room is opened again
// at once by RemoveRoom.
bool RelayCore::CloseRoom(int32_t token) {
    auto it = rooms_.find(token);
    if (it == rooms_.end()) return false;
    RemoveRoom(*it->second, DisconnectReasons::DC_ROOM_DESTROYED);
    return true;
}

// Tells the whole room that `player` got `item`, not just the buyer. The message is built once and
// sent from the same buffer to each slot.
bool RelayCore::Transaction(int32_t token, int player, const std::string& item, std::string& error) {
    auto it = rooms_.find(token);
    if (it == rooms_.end()) {
        error = "no room with this token";
        return false;
    }
    Room& room = *it->second;
    if (player < 0 || player >= room.spec.size) {
        error = fmt::format("player {} is not a member of the room", player);
        return false;
    }
    uint8_t* p = Begin(ResponseCodes::RC_TRANSACTION);
    WireWriter w(p, 4 + RelayWire::ItemNameSize);
    w.WriteShort(0);
    w.WriteShort(static_cast<uint16_t>(player));
    w.WriteString(item, RelayWire::ItemNameSize);
    for (int i = 0; i < room.spec.size; ++i) SendControl(room, i, RelayWire::RC_MinSize + w.cursor());
    return true;
}

// Turns the ticket into its room and the slot where its holder sits now, then goes the way of a
// purchase by slot.
bool RelayCore::TicketTransaction(int32_t ticket, const std::string& item, std::string& error) {
    auto it = tickets_.find(ticket);
    Room* room = it == tickets_.end() ? nullptr : FindRoom(it->second);
    if (room == nullptr) {
        error = "no room with this ticket";
        return false;
    }
    // Only a member in the room can use what was bought: one that left or has not joined yet cannot.
    const int slot = TicketSlot(*room, ticket);
    if (slot < 0 || !room->members[slot].connected) {
        error = "nobody in the room holds this ticket";
        return false;
    }
    return Transaction(room->spec.token, slot, item, error);
}

// Starts a message in the scratch buffer and returns where its payload goes. Bytes 0 to 3 stay
// free for a stream's frame length, 4 to 7 hold the magic, 8 the code, and the payload begins at
// 9. Datagrams are sent from byte 4. RC_MinSize stands for the magic and the code, so callers add
// their payload size to it.
uint8_t* RelayCore::Begin(ResponseCodes code) {
    PutI32(scratch_.data() + 4, MAGIC_i32);
    scratch_[8] = static_cast<uint8_t>(code);
    return scratch_.data() + 9;
}

void RelayCore::SendTo(Room& room, int slot, bool preferStream, const uint8_t* body, size_t bodySize) {
    Member& m = room.members[slot];
    // Bots and members that are gone end here, which lets callers loop over every slot without
    // checking.
    if (!m.connected || !m.hasEndpoint) return;
    if (preferStream && m.stream != 0) {
        // body is scratch_ + 4: the length goes in front of it.
        WriteFrameLength(std::span<uint8_t>(scratch_.data(), bodySize + 4));
        out_.SendFrame(m.stream, scratch_.data(), bodySize + 4);
    } else {
        out_.SendDatagram(m.endpoint, body, bodySize);
        // Noted for datagrams alone: stream traffic does not put off the keepalive that Tick sends
        // to the datagram endpoint.
        m.lastDatagramSent = Now();
    }
}

// For senders that have no seat yet, and so no member record to send through.
void RelayCore::SendDatagramTo(const NetAddress& to, size_t bodySize) {
    out_.SendDatagram(to, scratch_.data() + 4, bodySize);
}

// Leaves the message in the scratch buffer and returns its size, so the caller can send it to one
// address or to a whole room.
size_t RelayCore::WriteDisconnected(DisconnectReasons reason) {
    uint8_t* p = Begin(ResponseCodes::RC_DISCONNECTED);
    p[0] = static_cast<uint8_t>(reason);
    p[1] = 0;
    return RelayWire::RC_MinSize + 2;
}

// Completes the handshake: tells the member its slot, the auth token it must use from now on, and
// the state of all slots. It is also the answer to a repeated confirm, so it changes nothing in
// the room.
void RelayCore::SendConfirmed(Room& room, int slot) {
    const Member& self = room.members[slot];
    uint8_t* p = Begin(ResponseCodes::RC_CONNECT_CONFIRMED);
    WireWriter w(p, scratch_.size() - 9);
    w.WriteByte(self.flags & RelayWire::FlagHost ? 1 : 0);
    w.WriteShort(static_cast<uint16_t>(slot));
    w.WriteInt(self.auth);
    w.WriteShort(static_cast<uint16_t>(room.spec.size));
    for (int i = 0; i < room.spec.size; ++i) {
        const Member& m = room.members[i];
        w.WriteByte(m.connected ? 1 : 0);
        w.WriteByte(m.flags);
        // A team below 0 means none and travels as the NoTeam byte.
        w.WriteByte(m.team < 0 ? RelayWire::NoTeam : static_cast<uint8_t>(m.team));
        w.WriteString(m.name, RelayWire::NameSize);
    }
    SendControl(room, slot, RelayWire::RC_MinSize + w.cursor());
}

// Sends the connected slots as a bit mask, bots included: with slot 0 and a bot in slot 3
// connected, it is 1 + 8 = 9. `except` is a slot to leave out, or -1 for nobody.
void RelayCore::SendPlayerConnection(Room& room, int except) {
    uint32_t mask = 0;
    for (int i = 0; i < room.spec.size; ++i) {
        if (room.members[i].connected) mask |= 1u << i;
    }
    for (int i = 0; i < room.spec.size; ++i) {
        if (i == except) continue;
        uint8_t* p = Begin(ResponseCodes::RC_PLAYER_CONNECTION);
        PutI32(p, static_cast<int32_t>(mask));
        SendControl(room, i, RelayWire::RC_MinSize + 4);
    }
}

void RelayCore::SendHostInfo(Room& room) {
    for (int i = 0; i < room.spec.size; ++i) {
        uint8_t* p = Begin(ResponseCodes::RC_HOST_INFO);
        PutU16(p, static_cast<uint16_t>(room.host));
        PutI32(p + 2, 0);
        p[6] = 0;
        SendControl(room, i, RelayWire::RC_MinSize + 7);
    }
}

int32_t RelayCore::NewAuthToken() {
    for (;;) {
        // The mask keeps the token positive. 0 is drawn again because it means "no token" in a
        // member and in a claim. Room tokens and tickets are avoided too, since HandleMessage
        // tells a member's message from a handshake by this number.
        auto t = static_cast<int32_t>(random_() & 0x7FFFFFFF);
        if (t != 0 && !TokenTaken(t) && authTokens_.insert(t).second) return t;
    }
}

// Checks size and magic before anything is looked up. The size is tested again after the four zero
// bytes are cut off, because HandleMessage reads the token and the method without a check of its
// own.
void RelayCore::OnDatagram(const NetAddress& from, const uint8_t* data, size_t size) {
    ++stats_.datagrams;
    if (size > RelayWire::CR_MaxSize) {
        ++stats_.droppedOversized;
        return;
    }
    // A client without a stream sends its stream messages as datagrams behind four zero bytes.
    if (size >= RelayWire::CR_FrameLimits.minSize && GetI32(data) == 0) {
        data += 4;
        size -= 4;
    }
    if (size < RelayWire::CR_MinSize) {
        ++stats_.droppedShort;
        return;
    }
    if (GetI32(data) != MAGIC_i32) {
        ++stats_.droppedBadMagic;
        return;
    }
    HandleMessage(&from, 0, data, size);
}

void RelayCore::HandleMessage(const NetAddress* from, StreamId stream, const uint8_t* msg, size_t size) {
    const int32_t token = GetI32(msg + 4);
    const uint8_t method = msg[8];
    const uint8_t* payload = msg + RelayWire::CR_MinSize;
    const size_t payloadSize = size - RelayWire::CR_MinSize;
    const bool handshake = method == static_cast<uint8_t>(MethodCodes::CR_CONNECT_REQUEST) ||
                           method == static_cast<uint8_t>(MethodCodes::CR_CONNECT_CONFIRM);

    Room* room = nullptr;
    int slot = -1;
    // The sender is known by where the message came from, not by what it says: a datagram by its
    // endpoint, a frame by its stream. A stream that has not confirmed yet has no room and is
    // treated as a stranger.
    if (from != nullptr) {
        auto it = endpoints_.find(*from);
        if (it != endpoints_.end()) room = it->second.room, slot = it->second.slot;
    } else {
        auto it = streams_.find(stream);
        if (it != streams_.end() && it->second.room != nullptr)
            room = it->second.room, slot = it->second.slot;
    }

    if (room != nullptr) {
        Member& m = room->members[slot];
        // Once seated, a member speaks with its auth token. The room token or a ticket is then
        // accepted for a repeated handshake and nothing else.
        if (token == m.auth) {
            HandleMember(*room, slot, method, payload, payloadSize);
            return;
        }
        // The handshake again from a member whose answer was lost: answer it again.
        if (handshake && FindRoom(token) == room) {
            m.lastHeard = Now();
            if (method == static_cast<uint8_t>(MethodCodes::CR_CONNECT_REQUEST)) {
                // The stored challenge is sent again, not a new one, so a confirm already under
                // way still matches. The answer goes as a datagram, like the first one.
                uint8_t* p = Begin(ResponseCodes::RC_CONNECT_RESPONSE);
                PutI32(p, Now());
                PutI32(p + 4, m.challenge);
                SendTo(*room, slot, false, scratch_.data() + 4, RelayWire::RC_MinSize + 8);
            } else if (payloadSize >= 8 && GetI32(payload + 4) == m.challenge) {
                SendConfirmed(*room, slot);
            }
            return;
        }
        ++stats_.droppedBadToken;
        return;
    }

    // The request is taken by datagram only, since the challenge has to reach the datagram
    // endpoint. A stranger's stream may bring a confirm; with any other message it is closed.
    if (method == static_cast<uint8_t>(MethodCodes::CR_CONNECT_REQUEST) && from != nullptr) {
        if (payloadSize < 4) {
            ++stats_.droppedShort;
            return;
        }
        // A returning member names its auth token after the millisecond field.
        HandleConnectRequest(*from, token, payloadSize >= 8 ? GetI32(payload + 4) : 0);
    } else if (method == static_cast<uint8_t>(MethodCodes::CR_CONNECT_CONFIRM)) {
        HandleConfirm(from, stream, token, payload, payloadSize);
    } else {
        ++stats_.droppedUnknown;
        if (stream != 0) DropStream(stream, false);
    }
}

// Picks a seat among the humans: first the ticket's old seat, then one nobody has used, then one
// given up by a member that said goodbye, and last the lost member silent the longest. Returns -1
// when everyone is connected; bot slots are never given out.
int RelayCore::FreeSlot(const Room& room, int32_t ticket) const {
    const int humans = room.spec.size - room.spec.bots;
    // A player with its ticket sits down again where that ticket sat, unless someone is in that seat.
    if (const int seat = TicketSlot(room, ticket); seat >= 0 && !room.members[seat].connected) return seat;
    int best = -1;
    for (int i = 0; i < humans; ++i) {
        const Member& m = room.members[i];
        // An unused seat ends the search even when an earlier slot was already noted as `best`.
        if (!m.used) return i;
        if (m.connected) continue;
        if (best < 0) {
            best = i;
            continue;
        }
        // A lost member may still come back: its slot goes last, the one lost longest ago first.
        const Member& b = room.members[best];
        const bool mayReturn = m.auth != 0, bestMayReturn = b.auth != 0;
        // Differing claims to return decide first; only between equals does the earlier last sign
        // of life win. If slot 0 was lost and slot 1 left with a goodbye, slot 1 is taken, however
        // long slot 0 has been silent.
        if (mayReturn != bestMayReturn ? !mayReturn : Elapsed(m.lastHeard, b.lastHeard) < 0) best = i;
    }
    return best;
}

// Finds the seat whose auth token the player names. It matches a connected member as well, so a
// player whose address changed need not wait for its old link to time out.
int RelayCore::ReturningSlot(const Room& room, int32_t claim) const {
    // Empty seats hold the token 0, so a claim of 0 would match one of them.
    if (claim == 0) return -1;
    const int humans = room.spec.size - room.spec.bots;
    for (int i = 0; i < humans; ++i) {
        if (room.members[i].auth == claim) return i;
    }
    return -1;
}

// The slot that last took this ticket, connected or not; the caller checks which. 0 is refused
// because members without a ticket hold it.
int RelayCore::TicketSlot(const Room& room, int32_t ticket) {
    if (ticket == 0) return -1;
    const int humans = room.spec.size - room.spec.bots;
    for (int i = 0; i < humans; ++i) {
        if (room.members[i].ticket == ticket) return i;
    }
    return -1;
}

// A token bucket for each source, counted in thousandths of a request: milliseconds times requests
// per second gives that unit without a division. At 2 per second, 500 ms would earn 1000 units,
// one request. A new source starts with a full bucket.
bool RelayCore::TakeRequest(const NetAddress& source) {
    constexpr int32_t kFull = RequestBurst * 1000;
    const int32_t now = Now();
    auto it = sources_.find(source);
    if (it == sources_.end()) {
        // With the table full a new source is turned away until Tick removes some entries; known
        // sources go on as before.
        if (sources_.size() >= MaxSources) return false;
        it = sources_.emplace(source, Source{kFull, now}).first;
    }
    Source& s = it->second;
    // In 64 bits, because a long pause times the rate could overflow 32 bits before the cap is
    // applied.
    const int64_t refill = static_cast<int64_t>(std::max(0, Elapsed(now, s.refilled))) * RequestsPerSecond;
    s.tokens = static_cast<int32_t>(std::min<int64_t>(kFull, s.tokens + refill));
    s.refilled = now;
    if (s.tokens < 1000) return false;
    s.tokens -= 1000;
    return true;
}

// First half of the handshake: notes the request and sends a challenge, but takes no seat. The
// seat is chosen in Join, after the challenge has come back.
void RelayCore::HandleConnectRequest(const NetAddress& from, int32_t token, int32_t claim) {
    const NetAddress source = SourceOf(from);
    // Comes before the room lookup, so the answers for unknown rooms are limited as well.
    if (!TakeRequest(source)) {
        ++stats_.droppedRateLimited;
        return;
    }
    Room* found = FindRoom(token);
    if (found == nullptr) {
        ++stats_.droppedUnknown;
        SendDatagramTo(from, WriteDisconnected(DisconnectReasons::DC_ROOM_DESTROYED));
        return;
    }
    Room& room = *found;
    // A token other than the room's own can only be one of its tickets, as FindRoom knows no third
    // kind.
    const int32_t ticket = token != room.spec.token ? token : 0;
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.from == from; });
    // A request for another room starts over, so that it counts against that room.
    if (it != pending_.end() && it->token != token) {
        pending_.erase(it);
        it = pending_.end();
    }
    if (it == pending_.end()) {
        // The limits are checked for new entries alone; a repeated request reuses its entry.
        // Counting goes by the room's token, so requests with different tickets of one room add
        // up.
        size_t forRoom = 0, forSource = 0;
        for (const Pending& p : pending_) {
            forRoom += p.room == room.spec.token ? 1 : 0;
            forSource += p.source == source ? 1 : 0;
        }
        if (pending_.size() >= MaxPending || forRoom >= MaxPendingPerRoom ||
            forSource >= MaxPendingPerSource) {
            ++stats_.droppedRoomFull;
            return;
        }
    }
    if (ReturningSlot(room, claim) < 0 && FreeSlot(room, ticket) < 0) {
        // Nobody is evicted for a newcomer: it gets no answer, keeps asking and gets in when a member
        // leaves or times out. A member that lost its link comes back into its own slot.
        ++stats_.droppedRoomFull;
        return;
    }
    if (it == pending_.end()) {
        Pending p;
        p.from = from;
        p.source = source;
        // The last bit is set, so the challenge is never 0.
        p.challenge = static_cast<int32_t>(random_() & 0x7FFFFFFF) | 1;
        pending_.push_back(p);
        it = pending_.end() - 1;
    }
    it->token = token;
    it->room = room.spec.token;
    it->claim = claim;
    // Each repeat starts the handshake timeout anew, while the challenge stays the same and an
    // earlier answer remains good.
    it->created = Now();
    uint8_t* p = Begin(ResponseCodes::RC_CONNECT_RESPONSE);
    PutI32(p, Now());
    PutI32(p + 4, it->challenge);
    SendDatagramTo(from, RelayWire::RC_MinSize + 8);
}

void RelayCore::HandleConfirm(const NetAddress* from, StreamId stream, int32_t token, const uint8_t* payload,
                              size_t size) {
    // The challenge proves that the sender saw the answer sent to the datagram endpoint, which binds
    // the stream (or the datagram confirm) to that endpoint.
    auto it = pending_.end();
    if (size >= 8) {
        // The first four payload bytes are skipped; the challenge follows them. A datagram must
        // also come from the endpoint that asked, while a stream has another address and is
        // matched by challenge and token.
        const int32_t v = GetI32(payload + 4);
        it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
            return p.challenge == v && p.token == token && (from == nullptr || p.from == *from);
        });
    }
    if (it == pending_.end()) {
        // No request is waiting, but the player may have joined by datagram already and now brings
        // its stream.
        if (stream != 0 && size >= 8 && RebindStream(token, GetI32(payload + 4), stream)) return;
        ++stats_.droppedUnknown;
        if (stream != 0) DropStream(stream, false);
        return;
    }
    // Copied first, because erasing the entry ends the life of what `it` points to, and Join still
    // needs it.
    const Pending pending = *it;
    pending_.erase(it);
    auto roomIt = rooms_.find(pending.room);
    if (roomIt == rooms_.end() || endpoints_.count(pending.from) != 0) {
        ++stats_.droppedUnknown;
        return;
    }
    Join(*roomIt->second, pending, stream);
}

// Gives a stream to a member that is already seated, found by the challenge it joined with. An
// older stream is dropped before the new one is stored, since DropStream clears the member's
// stream field.
bool RelayCore::RebindStream(int32_t token, int32_t v, StreamId stream) {
    Room* found = FindRoom(token);
    if (found == nullptr) return false;
    Room& room = *found;
    const int humans = room.spec.size - room.spec.bots;
    for (int i = 0; i < humans; ++i) {
        Member& m = room.members[i];
        if (!m.connected || !m.hasEndpoint || m.challenge != v) continue;
        if (m.stream != 0) DropStream(m.stream, false);
        m.stream = stream;
        Stream& s = streams_[stream];
        s.room = &room;
        s.slot = i;
        m.lastHeard = Now();
        SendConfirmed(room, i);
        return true;
    }
    return false;
}

// Second half of the handshake. A returning member keeps its slot, auth token and ticket and gets
// a new link; a newcomer gets a free slot and a fresh token.
void RelayCore::Join(Room& room, const Pending& pending, StreamId stream) {
    const int32_t ticket = pending.token != room.spec.token ? pending.token : 0;
    // The seat is looked up again, because others may have joined or left since the challenge was
    // sent.
    int slot = ReturningSlot(room, pending.claim);
    const bool returning = slot >= 0;
    if (!returning) slot = FreeSlot(room, ticket);
    if (slot < 0) {
        ++stats_.droppedRoomFull;
        if (stream != 0) DropStream(stream, false);
        return;
    }
    Member& m = room.members[slot];
    if (returning) {
        // The challenge is answered: only now its old link gives way. Id, team, name, flags, token stay.
        if (m.hasEndpoint) endpoints_.erase(m.endpoint);
        if (m.stream != 0) DropStream(m.stream, false);
    } else {
        // The seat's former player may have kept its token to come back with. Once the seat is
        // given away that token must stop working, or two players would claim one slot.
        if (m.auth != 0) authTokens_.erase(m.auth);
        m.auth = NewAuthToken();
        m.flags = 0;
        // A ticket names one seat: the one its player sits in last.
        for (Member& other : room.members) {
            if (ticket != 0 && other.ticket == ticket) other.ticket = 0;
        }
        m.ticket = ticket;
    }
    m.used = true;
    m.connected = true;
    m.challenge = pending.challenge;
    m.hasEndpoint = true;
    m.endpoint = pending.from;
    m.stream = stream;
    m.lastHeard = Now();
    m.lastDatagramSent = Now();
    // Every join starts with a full budget. The log time is set back by one interval, so the first
    // message over the budget is logged at once.
    m.budget = ForwardBurstBytes;
    m.budgetRefilled = Now();
    m.overBudget = 0;
    m.overBudgetLogged = Now() - OverBudgetLogMs;
    // From here on HandleMessage finds this member by the endpoint.
    endpoints_[pending.from] = Binding{&room, slot};
    if (stream != 0) {
        Stream& s = streams_[stream];
        s.room = &room;
        s.slot = slot;
    }
    // The first human to join a room without a host becomes the host. A host that comes back
    // before it timed out is still in `room.host` and keeps the role.
    const bool becameHost = room.host < 0;
    if (becameHost) room.host = slot;
    if (room.host == slot)
        m.flags |= RelayWire::FlagHost;
    else
        m.flags &= static_cast<uint8_t>(~RelayWire::FlagHost);
    room.lastActivity = Now();
    ++stats_.joined;
    Debug::Log("Member {} {} ({}){}.", slot, returning ? "came back" : "joined", pending.from.ToString(),
               becameHost ? " as host" : "");
    // Sent before the connection mask, as it carries the slot and the token that the client needs
    // first.
    SendConfirmed(room, slot);
    // The newcomer too: its own count of connected members comes only from this message.
    SendPlayerConnection(room, -1);
}

// A byte budget for a member's messages to the host, refilled by the time passed and capped at the
// burst size. A message passes whole or is dropped whole: with 100 bytes left, one of 150 is
// dropped and costs nothing, and one of 80 after it still passes.
bool RelayCore::Spend(Member& m, int slot, size_t bytes) {
    const int32_t now = Now();
    const int64_t refill =
        static_cast<int64_t>(std::max(0, Elapsed(now, m.budgetRefilled))) * ForwardBytesPerSecond / 1000;
    m.budget = static_cast<int32_t>(std::min<int64_t>(ForwardBurstBytes, m.budget + refill));
    m.budgetRefilled = now;
    if (static_cast<size_t>(m.budget) >= bytes) {
        m.budget -= static_cast<int32_t>(bytes);
        return true;
    }
    ++stats_.droppedOverBudget;
    ++m.overBudget;
    // At most one warning per interval; it tells how many messages were dropped since the last
    // one.
    if (Elapsed(now, m.overBudgetLogged) >= OverBudgetLogMs) {
        Debug::LogWarning("Member {} sends more than {} KiB/s: {} messages dropped.", slot,
                          ForwardBytesPerSecond / 1024, m.overBudget);
        m.overBudget = 0;
        m.overBudgetLogged = now;
    }
    return false;
}

// Takes a member out of the game but keeps its seat record: `used`, the ticket and `lastHeard`
// stay, and FreeSlot goes by them. A second call for the same slot does nothing.
void RelayCore::Leave(Room& room, int slot, bool timedOut) {
    Member& m = room.members[slot];
    if (!m.connected || m.bot) return;
    if (timedOut) {
        ++stats_.timedOut;
        // Has to go out before `connected` is cleared, since SendTo skips members that are not
        // connected.
        SendControl(room, slot, WriteDisconnected(DisconnectReasons::DC_LOST_CONNECTION));
    }
    Debug::Log("Member {} {}.", slot, timedOut ? "timed out" : "left");
    m.connected = false;
    m.flags &= static_cast<uint8_t>(~RelayWire::FlagHost);
    if (m.hasEndpoint) endpoints_.erase(m.endpoint);
    m.hasEndpoint = false;
    if (m.stream != 0) DropStream(m.stream, false);
    m.stream = 0;
    // A lost member keeps its token to come back with; one that said goodbye does not.
    if (!timedOut) {
        authTokens_.erase(m.auth);
        m.auth = 0;
    }
    room.lastActivity = Now();
    SendPlayerConnection(room, slot);
    if (room.host == slot) ElectHost(room, slot);
}

// Walks round the human slots starting after `from`: with 4 humans and slot 2 leaving, it tries 3,
// 0, 1, then 2. Bots cannot be host.
void RelayCore::ElectHost(Room& room, int from) {
    room.host = -1;
    const int humans = room.spec.size - room.spec.bots;
    for (int k = 1; k <= humans; ++k) {
        const int i = (from + k) % humans;
        if (room.members[i].connected) {
            room.host = i;
            room.members[i].flags |= RelayWire::FlagHost;
            break;
        }
    }
    // Nobody is left to tell. The host stays -1 and Join gives the role to the next human who
    // comes.
    if (room.host < 0) return;
    Debug::Log("Member {} is the host now.", room.host);
    SendHostInfo(room);
}

void RelayCore::HandleMember(Room& room, int slot, uint8_t method, const uint8_t* payload, size_t size) {
    Member& self = room.members[slot];
    // Any message with the right token counts as a sign of life, even one that is dropped further
    // down.
    self.lastHeard = Now();
    const bool stable = IsStable(method);
    switch (static_cast<MethodCodes>(method)) {
        case MethodCodes::CR_KEEPALIVE:
        case MethodCodes::CR_CONNECT_REQUEST:
        case MethodCodes::CR_CONNECT_CONFIRM:
            return;
        case MethodCodes::CR_CS_RELAY:
        case MethodCodes::CR_CS_RELAY_STABLE: {
            // These messages go from a client to the host, so the host itself cannot send them,
            // and without a host there is nobody to receive them.
            if (room.host < 0 || room.host == slot) {
                ++stats_.droppedNotHost;
                return;
            }
            if (!Spend(self, slot, RelayWire::CR_MinSize + size)) return;
            uint8_t* p = Begin(stable ? ResponseCodes::RC_CS_MESSAGE_STABLE : ResponseCodes::RC_CS_MESSAGE);
            // The sender's slot is put in front by the relay from its own record, so the host need
            // not trust the client for it.
            PutU16(p, static_cast<uint16_t>(slot));
            std::memcpy(p + 2, payload, size);
            SendTo(room, room.host, stable, scratch_.data() + 4, RelayWire::RC_MinSize + 2 + size);
            ++stats_.forwarded;
            return;
        }
        case MethodCodes::CR_SC_RELAY:
        case MethodCodes::CR_SC_RELAY_STABLE: {
            if (room.host != slot) {
                ++stats_.droppedNotHost;
                return;
            }
            if (size < 2) {
                ++stats_.droppedShort;
                return;
            }
            // The first two payload bytes name the receiver and are cut off before the rest is
            // passed on. A bot is a member but has no endpoint, so a message to it counts as
            // having no receiver.
            const uint16_t receiver = GetU16(payload);
            if (receiver >= room.spec.size || !room.members[receiver].connected ||
                !room.members[receiver].hasEndpoint) {
                ++stats_.droppedNoReceiver;
                return;
            }
            uint8_t* p = Begin(stable ? ResponseCodes::RC_SC_MESSAGE_STABLE : ResponseCodes::RC_SC_MESSAGE);
            std::memcpy(p, payload + 2, size - 2);
            SendTo(room, receiver, stable, scratch_.data() + 4, RelayWire::RC_MinSize + size - 2);
            ++stats_.forwarded;
            return;
        }
        case MethodCodes::CR_SC_BROADCAST:
        case MethodCodes::CR_SC_BROADCAST_STABLE: {
            if (room.host != slot) {
                ++stats_.droppedNotHost;
                return;
            }
            uint8_t* p = Begin(stable ? ResponseCodes::RC_SC_MESSAGE_STABLE : ResponseCodes::RC_SC_MESSAGE);
            std::memcpy(p, payload, size);
            // One buffer serves all receivers. `forwarded` grows by one for each of them, not by
            // one for the broadcast.
            for (int i = 0; i < room.spec.size; ++i) {
                if (i == slot || !room.members[i].connected || !room.members[i].hasEndpoint) continue;
                SendTo(room, i, stable, scratch_.data() + 4, RelayWire::RC_MinSize + size);
                ++stats_.forwarded;
            }
            return;
        }
        case MethodCodes::CR_DISCONNECT:
            Leave(room, slot, false);
            return;
        case MethodCodes::CR_GAME_FINISHED:
            if (room.host != slot) {
                ++stats_.droppedNotHost;
                return;
            }
            if (size < RelayWire::GameFinishedPayloadSize) {
                ++stats_.droppedShort;
                return;
            }
            // This destroys the room and with it `self`, so nothing may touch either afterwards.
            FinishGame(room, payload);
            return;
        default:
            ++stats_.droppedUnsupported;
            return;
    }
}

// Reads the winner from byte 8 and then 8 bytes for each slot, two 32-bit numbers: slot 2 has them
// at 25 and 29. The caller has checked the payload size. The result is copied out before the room
// is removed.
void RelayCore::FinishGame(Room& room, const uint8_t* payload) {
    RoomResult result;
    result.token = room.spec.token;
    result.team_won = payload[8] == RelayWire::NoTeam ? -1 : payload[8];
    const uint8_t* totals = payload + 9;
    for (int i = 0; i < room.spec.size; ++i) {
        const Member& m = room.members[i];
        result.members.push_back({i, m.bot ? 0 : m.ticket, m.name, m.bot, m.team, GetI32(totals + 8 * i),
                                  GetI32(totals + 8 * i + 4)});
    }
    Debug::Log("Match over: team {} won.", result.team_won);
    for (int i = 0; i < room.spec.size; ++i) {
        uint8_t* p = Begin(ResponseCodes::RC_GAME_FINISHED);
        p[0] = payload[8];
        // Each member is sent the winner and its own two numbers, not those of the others.
        std::memcpy(p + 1, totals + 8 * i, 8);
        SendControl(room, i, RelayWire::RC_MinSize + 9);
    }
    {
        // The list is shared with TakeResults and guarded for that. It is bounded: when it is
        // full, the oldest result makes way for the new one.
        std::lock_guard<std::mutex> lock(resultsMutex_);
        if (results_.size() >= MaxKeptResults) {
            Debug::LogWarning("Nobody took the match results; the oldest was dropped.");
            results_.erase(results_.begin());
        }
        results_.push_back(std::move(result));
    }
    RemoveRoom(room, DisconnectReasons::DC_GAME_ENDED);
}

// Says goodbye to the members and clears every table that mentions the room. The `room` reference
// is dead after the erase near the end.
void RelayCore::RemoveRoom(Room& room, DisconnectReasons reason) {
    const size_t size = WriteDisconnected(reason);
    for (int i = 0; i < room.spec.size; ++i) {
        Member& m = room.members[i];
        // Done before the endpoint check, because a lost member has no endpoint but still holds
        // its token.
        if (m.auth != 0) authTokens_.erase(m.auth);
        if (!m.hasEndpoint) continue;
        SendControl(room, i, size);
        endpoints_.erase(m.endpoint);
        if (m.stream != 0) DropStream(m.stream, false);
    }
    std::erase_if(pending_, [&](const Pending& p) { return p.room == room.spec.token; });
    // A copy, because the spec is part of the room erased below and is needed after that.
    const RoomSpec spec = room.spec;
    for (int32_t ticket : spec.tickets) tickets_.erase(ticket);
    rooms_.erase(spec.token);
    Debug::Log("Room closed ({}).", RelayWire::Name(reason));
    // Opened again only now: while the old token and tickets were registered, CreateRoom would
    // have refused them as taken. Its members start afresh.
    if (spec.persistent) {
        std::string error;
        CreateRoom(spec, error);
    }
}

// Limits the streams that have not confirmed yet; those bound to a member do not count. False
// means that the stream is refused and not recorded.
bool RelayCore::OnStreamOpened(StreamId id) {
    size_t unbound = 0;
    for (auto& [_, s] : streams_) unbound += s.room == nullptr ? 1 : 0;
    if (unbound >= MaxUnboundStreams) {
        ++stats_.rejectedStreams;
        return false;
    }
    streams_[id].opened = Now();
    return true;
}

void RelayCore::OnStreamBytes(StreamId id, const uint8_t* data, size_t size) {
    while (size > 0) {
        // Looked up in every round, since handling a frame can remove the stream. Append may take
        // just a part of the bytes; parsing then makes room for the rest.
        auto it = streams_.find(id);
        if (it == streams_.end()) return;
        Stream& s = it->second;
        const size_t n = s.frames.Append(std::span<const uint8_t>(data, size));
        data += n;
        size -= n;
        if (!ParseFrames(id, s)) return;
    }
}

// Handles the whole frames gathered so far and returns false once the stream is gone, after which
// `s` must not be used. A frame still incomplete stays for the next bytes.
bool RelayCore::ParseFrames(StreamId id, Stream& s) {
    std::span<const uint8_t> frame;
    FrameStatus status;
    while ((status = s.frames.Pop(frame)) == FrameStatus::Whole) {
        ++stats_.frames;
        // Handling may close this stream (a leave, the end of the match): look it up again after.
        HandleMessage(nullptr, id, frame.data() + RelayWire::FrameLengthSize,
                      frame.size() - RelayWire::FrameLengthSize);
        if (streams_.find(id) == streams_.end()) return false;
    }
    if (status == FrameStatus::Bad) {
        // After a bad length the start of the next frame cannot be found, so the whole stream is
        // given up.
        DropStream(id, true);
        return false;
    }
    return true;
}

// Closes a stream from the relay's side. Its member stays seated and is served by datagrams. An
// unknown id is ignored, so a second call does no harm.
void RelayCore::DropStream(StreamId id, bool badFraming) {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    if (badFraming) ++stats_.badFrames;
    if (it->second.room != nullptr) it->second.room->members[it->second.slot].stream = 0;
    // Forgotten before it is closed, so a close reported back through OnStreamClosed would find
    // nothing to do.
    streams_.erase(it);
    out_.CloseStream(id);
}

// The other end closed the stream, so unlike DropStream it does not ask the output to close it.
void RelayCore::OnStreamClosed(StreamId id) {
    auto it = streams_.find(id);
    if (it == streams_.end()) return;
    // The member stays, on datagrams, until it leaves or falls silent.
    if (it->second.room != nullptr) it->second.room->members[it->second.slot].stream = 0;
    streams_.erase(it);
}

void RelayCore::Tick() {
    const int32_t now = Now();
    // May be called as often as the caller likes; the work is done at most every 50 ms.
    if (Elapsed(now, lastTick_) < 50) return;
    lastTick_ = now;
    std::erase_if(pending_, [&](const Pending& p) { return Elapsed(now, p.created) > HandshakeTimeoutMs; });
    // A source whose bucket would be full again is forgotten, as a new entry starts full too. This
    // frees places for TakeRequest.
    std::erase_if(sources_, [&](const auto& entry) {
        const Source& s = entry.second;
        return static_cast<int64_t>(Elapsed(now, s.refilled)) * RequestsPerSecond + s.tokens >=
               RequestBurst * 1000;
    });
    // Collected first and dropped after the loop, because DropStream erases from the table being
    // walked. The idle rooms below are handled in the same way.
    std::vector<StreamId> stale;
    for (auto& [id, s] : streams_) {
        if (s.room == nullptr && Elapsed(now, s.opened) > HandshakeTimeoutMs) stale.push_back(id);
    }
    for (StreamId id : stale) DropStream(id, false);

    std::vector<int32_t> idle;
    for (auto& [token, roomPtr] : rooms_) {
        Room& room = *roomPtr;
        bool anyone = false;
        for (int i = 0; i < room.spec.size; ++i) {
            Member& m = room.members[i];
            if (!m.connected || m.bot) continue;
            // Leave changes the room's members but does not remove the room, so it may be called
            // inside this loop.
            if (Elapsed(now, m.lastHeard) > MemberTimeoutMs) {
                Leave(room, i, true);
                continue;
            }
            anyone = true;
            // Only a member that got no datagram for a while needs a keepalive; other datagrams do
            // the same job.
            if (Elapsed(now, m.lastDatagramSent) >= KeepaliveMs) {
                Begin(ResponseCodes::RC_KEEPALIVE);
                SendTo(room, i, false, scratch_.data() + 4, RelayWire::RC_MinSize);
            }
        }
        // `anyone` means a connected human, so a room with nothing but bots grows idle. Persistent
        // rooms are kept however long they stand empty.
        if (anyone)
            room.lastActivity = now;
        else if (!room.spec.persistent && Elapsed(now, room.lastActivity) > RoomIdleMs)
            idle.push_back(token);
    }
    for (int32_t token : idle) CloseRoom(token);
}

// Hands over all kept results and leaves the list empty. The swap keeps the lock short, as nothing
// is copied under it.
std::vector<RoomResult> RelayCore::TakeResults() {
    std::lock_guard<std::mutex> lock(resultsMutex_);
    std::vector<RoomResult> out;
    out.swap(results_);
    return out;
}
