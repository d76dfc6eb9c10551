/*
 * Feeds arbitrary bytes to a relay client, the relay's room logic, its control channel and the
 * stream framer, and aborts as soon as an invariant breaks. Apart from the control entry, which
 * splits its bytes into text lines, the entries decode the input as a run of operations and
 * arguments until it is used up. Time comes from a manual clock, so it moves only when the input
 * says so. The server entry first joins two members; the output object picks their tokens out of
 * the relay's own replies, and later operations write those tokens into fuzzed messages so that
 * they get past the token lookup.
 */
#include "FuzzEntries.h"

#include "platform/core/Log.h"
#include "relay_net/MyRelay.h"
#include "relay_net/StreamFramer.h"
#include "servers/relay/ControlChannel.h"
#include "servers/relay/RelayCore.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

namespace {

// Reads the fuzz input as a sequence of small records.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    // Past the end this gives 0 and leaves the position alone, so an operation cut short still
    // decodes, with zeros for its missing arguments, and the callers' loops end on empty().
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Short() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // Up to `max` bytes, the length taken from the input.
    std::string_view Chunk(size_t max) {
        // The length is cut twice, first to `max` and then to what remains: a length of 200 with
        // `max` 64 and 10 bytes left gives 10. The result is a view into the input, not a copy.
        size_t n = std::min<size_t>(Short(), max);
        n = std::min(n, size_ - std::min(pos_, size_));
        std::string_view out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }

private:
    // Borrowed from the caller; the views that Chunk returns point into it as well.
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// An invariant the code under test must keep; a crash is what a fuzzer reports.
#define Require(condition) \
    ((condition) ? void(0) : (std::fprintf(stderr, "fuzz invariant failed: %s\n", #condition), std::abort()))

void Quiet() { Debug::SetLevel(LogLevel::Off); }

}  // namespace

void FuzzRelayClient(const uint8_t* data, size_t size) {
    Quiet();
    ManualRelayClock clock;
    MyRelay relay(&clock);
    uint64_t sink = 0;
    // Reads the same sequence of fields whatever the message holds, so a short or malformed one
    // makes the reads run past what was sent. The string's length is itself a received byte, hence
    // up to 255.
    relay.onMessage = [&](MyRelay& r, const Player* sender) {
        if (sender) Require(sender->id < Player::MaxCount);
        const uint8_t length = r.ReadByte();
        sink += r.ReadString(length).size();
        sink += static_cast<uint64_t>(r.ReadInt());
        const Vector3 v = r.ReadVec3();
        const Quaternion q = r.ReadQuat();
        sink += static_cast<uint64_t>(v.x + q.w != 0);
        sink += r.ReadShort() + r.ReadByte();
    };
    relay.onPlayerJoined = [&](MyRelay&, const Player& p) { sink += p.username.size() + p.id; };
    relay.onPlayerExited = [&](MyRelay&, const Player& p) { Require(p.id < Player::MaxCount); };
    relay.onHostChange = [&](MyRelay&, const Player& p, bool) { Require(p.id < Player::MaxCount); };
    relay.onNewTransaction = [&](MyRelay&, const Player& p, const std::string& item) {
        Require(p.id < Player::MaxCount && item.size() <= 3 * RelayWire::ItemNameSize);
    };
    relay.onGameFinished = [&](MyRelay& r, const RC_GameFinishedStatus& s) {
        // The state has to be set before the callback runs; the disconnect handler below asks the
        // same of disconnected().
        Require(r.game_ended());
        sink += static_cast<uint64_t>(s.kills);
    };
    relay.onDisconnect = [&](MyRelay& r, DisconnectReasons) { Require(r.disconnected()); };

    Input in(data, size);
    while (!in.empty()) {
        const uint8_t op = in.Byte();
        // The remainder picks the operation, which leaves higher bits usable as flags: 0x02 and
        // 0x44 (68) both select case 2, but only the second has bit 0x40 set.
        switch (op % 6) {
            case 0: {
                // The 16 bytes above the largest message let oversized datagrams occur too.
                std::string_view d = in.Chunk(RelayWire::RC_MaxSize + 16);
                relay.ProcessDatagram(reinterpret_cast<const uint8_t*>(d.data()), d.size());
                break;
            }
            case 1: {
                // Room for several messages in one chunk, or for one that ends in the middle and
                // is continued by a later chunk.
                std::string_view d = in.Chunk(3 * RelayWire::RC_MaxSize);
                relay.ProcessStreamBytes(reinterpret_cast<const uint8_t*>(d.data()), d.size());
                break;
            }
            case 2: {
                relay.RelayBegin(op & 0x40, in.Short());
                std::string_view text = in.Chunk(4096);
                // The second argument, 0 to 4095, is drawn independently of the text's length, so
                // it can be smaller or larger than the text.
                relay.WriteString(text, in.Short() % 4096);
                relay.WriteVec3({1, 2, 3});
                relay.RelayEnd();
                break;
            }
            case 3:
                relay.GameFinished(static_cast<int8_t>(in.Byte()));
                break;
            case 4:
                // update() follows at once, so that whatever depends on elapsed time sees the step
                // before another operation runs.
                clock.Advance(in.Short());
                relay.update();
                break;
            case 5:
                // The loop goes on after this, so the other operations are also tried on a relay
                // that has been disconnected.
                relay.disconnect();
                break;
        }
        // Checked after every operation, not just after received data. The counts may equal
        // MaxCount, while an id must stay below it.
        Require(relay.players_total() >= 0 && relay.players_total() <= Player::MaxCount);
        Require(relay.players_connected() >= 0 && relay.players_connected() <= Player::MaxCount);
        if (relay.local_player() != nullptr) Require(relay.local_player()->id < Player::MaxCount);
    }
    // Keeps the reads from being optimised away.
    asm volatile("" : : "r"(sink));
}

namespace {

// Captures what the relay sends and learns the members' tokens from their confirmations.
class FuzzOutput final : public RelayOutput {
public:
    // The port alone is enough as a key, because the four endpoints share one address and differ
    // only in ports 40000 to 40003.
    std::map<int, int32_t> authByEndpoint;  // endpoint port -> token
    std::map<StreamId, int32_t> authByStream;
    std::map<int, int32_t> challengeByEndpoint;

    // Each size test covers the read it guards: a challenge at offset 9 takes four bytes, so at
    // least 13 are needed. A repeated reply to the same port replaces the value kept before.
    void SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) override {
        Check(data, size);
        if (size >= 13 && data[4] == static_cast<uint8_t>(ResponseCodes::RC_CONNECT_RESPONSE)) {
            challengeByEndpoint[to.port()] = RelayWire::GetI32(data + 9);
        }
        if (size >= 14 && data[4] == static_cast<uint8_t>(ResponseCodes::RC_CONNECT_CONFIRMED)) {
            authByEndpoint[to.port()] = RelayWire::GetI32(data + 8);
        }
    }
    void SendFrame(StreamId stream, const uint8_t* data, size_t size) override {
        // The length prefix counts itself, so it must equal the whole frame's size; the message
        // proper starts after those four bytes.
        Require(size >= 4 && RelayWire::GetI32(data) == static_cast<int32_t>(size));
        Check(data + 4, size - 4);
        // These are the datagram offsets moved by the four-byte prefix: the code goes from 4 to 8
        // and the token from 8 to 12.
        if (size >= 18 && data[8] == static_cast<uint8_t>(ResponseCodes::RC_CONNECT_CONFIRMED)) {
            authByStream[stream] = RelayWire::GetI32(data + 12);
        }
    }
    void CloseStream(StreamId stream) override { authByStream.erase(stream); }

private:
    // Every message the relay sends, by either route, must keep to the size limits, start with the
    // magic number and carry a known response code.
    static void Check(const uint8_t* data, size_t size) {
        Require(size >= RelayWire::RC_MinSize && size <= RelayWire::RC_MaxSize);
        Require(RelayWire::GetI32(data) == RelayWire::MAGIC_i32);
        Require(data[4] <= static_cast<uint8_t>(ResponseCodes::RC_TRANSACTION));
    }
};

// Builds a client message: magic at 0, token at 4, method at 8, `a` at 9 and `b` at 13, with the
// last four of its 21 bytes left zero. A framed one has the length in front, which moves each
// offset by four and makes 25 bytes.
std::vector<uint8_t> Cr(int32_t token, MethodCodes method, int32_t a, int32_t b, bool framed) {
    std::vector<uint8_t> out(framed ? 25 : 21, 0);
    uint8_t* p = out.data() + (framed ? 4 : 0);
    if (framed) WriteFrameLength(out);
    RelayWire::PutI32(p, RelayWire::MAGIC_i32);
    RelayWire::PutI32(p + 4, token);
    p[8] = static_cast<uint8_t>(method);
    RelayWire::PutI32(p + 9, a);
    RelayWire::PutI32(p + 13, b);
    return out;
}

}  // namespace

void FuzzRelayServer(const uint8_t* data, size_t size) {
    Quiet();
    ManualRelayClock clock;
    FuzzOutput out;
    RelayCore core(out, clock, 7);
    constexpr int32_t kRoom = 1000;
    std::string error;
    RoomSpec spec;
    spec.token = kRoom;
    spec.size = 4;
    spec.bots = 1;
    core.CreateRoom(spec, error);

    std::array<NetAddress, 4> endpoints;
    for (int i = 0; i < 4; ++i)
        NetAddress::Resolve("127.0.0.1", 40000 + i, AddressFamily::IPv4, endpoints[i], error);
    // Member 0 joins by datagram only, member 1 with stream 1.
    auto request = Cr(kRoom, MethodCodes::CR_CONNECT_REQUEST, 0, 0, false);
    // Only the first 13 bytes go out: magic, token, method and `a` (4 + 4 + 1 + 4). The reply must
    // be sent within this call, since the next line reads the challenge that SendDatagram stored;
    // without one, operator[] would give 0.
    core.OnDatagram(endpoints[0], request.data(), 13);
    auto confirm0 = Cr(kRoom, MethodCodes::CR_CONNECT_CONFIRM, 0, out.challengeByEndpoint[40000], true);
    // The datagram keeps the four leading bytes of a frame but with a zero in them, where confirm1
    // carries its length of 25.
    RelayWire::PutI32(confirm0.data(), 0);
    core.OnDatagram(endpoints[0], confirm0.data(), confirm0.size());
    core.OnDatagram(endpoints[1], request.data(), 13);
    core.OnStreamOpened(1);
    // Member 1 got its challenge by datagram and confirms it on the stream, so its token is
    // learned from whichever replies the relay then sends.
    auto confirm1 = Cr(kRoom, MethodCodes::CR_CONNECT_CONFIRM, 0, out.challengeByEndpoint[40001], true);
    core.OnStreamBytes(1, confirm1.data(), confirm1.size());

    Input in(data, size);
    std::vector<uint8_t> buffer;
    while (!in.empty()) {
        const uint8_t op = in.Byte();
        const int who = in.Byte() % 4;
        switch (op % 6) {
            case 0: {
                std::string_view d = in.Chunk(3 * RelayWire::CR_MaxSize);
                buffer.assign(d.begin(), d.end());
                // With the high bit the token field carries the sender's own token.
                if ((op & 0x80) && buffer.size() >= 8 && out.authByEndpoint.count(40000 + who)) {
                    // The token follows the four bytes of magic, which stay as the fuzzer made
                    // them. The count() test before this keeps operator[] from adding an endpoint
                    // that never got a token.
                    RelayWire::PutI32(buffer.data() + 4, out.authByEndpoint[40000 + who]);
                }
                // With the next bit a connect request names a member's token, as one coming back does.
                if ((op & 0x40) && buffer.size() >= 17 && !out.authByEndpoint.empty()) {
                    RelayWire::PutI32(buffer.data() + 4, kRoom);
                    buffer[8] = static_cast<uint8_t>(MethodCodes::CR_CONNECT_REQUEST);
                    auto member = out.authByEndpoint.begin();
                    // Picks a member in port order, not necessarily the sender: with two known
                    // tokens, `who` 3 gives 3 % 2 = 1, the second. The map was checked to be
                    // non-empty, so the remainder is defined.
                    std::advance(member, who % out.authByEndpoint.size());
                    RelayWire::PutI32(buffer.data() + 13, member->second);
                }
                core.OnDatagram(endpoints[who], buffer.data(), buffer.size());
                break;
            }
            case 1: {
                // Ids run from 1 to 3, with `who` 0 and 3 both giving 1. Opening, closing and
                // sending are independent operations, so bytes may arrive on a stream that was
                // never opened or is already closed.
                const StreamId id = 1 + who % 3;
                std::string_view d = in.Chunk(3 * RelayWire::CR_MaxSize);
                buffer.assign(d.begin(), d.end());
                if ((op & 0x80) && buffer.size() >= 12 && out.authByStream.count(id)) {
                    // Offset 8 here, against 4 in a datagram, because the length prefix comes
                    // before the magic.
                    RelayWire::PutI32(buffer.data() + 8, out.authByStream[id]);
                }
                core.OnStreamBytes(id, buffer.data(), buffer.size());
                break;
            }
            case 2:
                core.OnStreamOpened(1 + who % 3);
                break;
            case 3:
                core.OnStreamClosed(1 + who % 3);
                break;
            case 4:
                clock.Advance(in.Short());
                core.Tick();
                break;
            case 5: {
                // One byte picks the call and its argument. For a transaction the second argument
                // runs from -2 to 17: 0 gives -2 and 57 gives 57 / 3 % 20 - 2 = 17.
                const uint8_t what = in.Byte();
                std::string item(in.Chunk(64));
                if (what % 3 == 0)
                    core.Transaction(kRoom, what / 3 % 20 - 2, item, error);
                else if (what % 3 == 1)
                    core.CloseRoom(kRoom);
                else {
                    RoomSpec again = spec;
                    // This branch has a remainder of 2 modulo 3, so the size can be only 2, 5, 8,
                    // 11, 14 or 17. The bots come from a byte of their own, 0 to 17, and may
                    // outnumber the size. The token is the old room's, whether or not that room
                    // still exists.
                    again.size = what % 18;
                    again.bots = in.Byte() % 18;
                    core.CreateRoom(again, error);
                }
                break;
            }
        }
    }
    const RelayStats& s = core.stats();
    // At most 17 forwards for each counted datagram or frame: a sum of 10 allows 170.
    Require(s.forwarded <= s.datagrams + s.frames + 16 * (s.datagrams + s.frames));
}

void FuzzRelayControl(const uint8_t* data, size_t size) {
    Quiet();
    ManualRelayClock clock;
    FuzzOutput out;
    RelayCore core(out, clock, 7);
    ControlChannel control(core, clock, "fuzz-secret");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A leading '!' starts the session as authenticated. It is not stripped, so it remains part of
    // the first request line.
    bool authenticated = !text.empty() && text[0] == '!';
    size_t start = 0;
    // With `<=`, empty input and the end of a text closed by a newline still yield one empty line:
    // "a\n" is handled as "a" and then "".
    while (start <= text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        bool close = false;
        const std::string answer = control.Handle(text.substr(start, nl - start), authenticated, close);
        // Each request gets exactly one line back, even an empty one, and the answer must not
        // repeat the secret.
        Require(!answer.empty() && answer.find('\n') == std::string::npos);
        Require(answer.find("fuzz-secret") == std::string::npos);
        if (close) break;
        start = nl + 1;
    }
}

void FuzzStreamFramer(const uint8_t* data, size_t size) {
    Input in(data, size);
    const RelayWire::FrameLimits limits =
        in.Byte() % 2 == 0 ? RelayWire::CR_FrameLimits : RelayWire::RC_FrameLimits;
    // Room for exactly one frame of the largest size, so chunks of up to three times that have to
    // go through in several appends.
    std::vector<uint8_t> buffer(limits.maxSize);
    StreamFramer framer(buffer, limits);
    // The stream as a plain queue of bytes: every popped frame must be its front.
    std::deque<uint8_t> expected;
    // Needs at least four queued bytes; both uses compare the queue with minSize first. The copy
    // is there because a deque's bytes need not be contiguous.
    auto lengthAtFront = [&] {
        uint8_t header[4];
        std::copy_n(expected.begin(), 4, header);
        return RelayWire::GetI32(header);
    };
    while (!in.empty()) {
        std::string_view chunk = in.Chunk(3 * limits.maxSize);
        auto bytes = reinterpret_cast<const uint8_t*>(chunk.data());
        // With the high bit of the next byte, the chunk becomes whole frames with the fuzzer's bodies.
        std::vector<uint8_t> framed;
        if (in.Byte() & 0x80) {
            for (size_t at = 0; at < chunk.size();) {
                // Eight bytes are kept for length and magic, so a frame never exceeds maxSize; a
                // longer chunk is split over several frames.
                const size_t n = std::min(chunk.size() - at, limits.maxSize - 8);
                const size_t start = framed.size();
                framed.resize(start + 8 + n);
                RelayWire::PutI32(framed.data() + start + 4, RelayWire::MAGIC_i32);
                std::copy_n(bytes + at, n, framed.data() + start + 8);
                if (8 + n < limits.minSize) framed.resize(start + limits.minSize);
                // Written last, since padding a short body with zeros up to minSize changes the
                // length. The subspan reaches to the end of the vector, which is the current frame
                // alone.
                WriteFrameLength(std::span<uint8_t>(framed).subspan(start));
                at += n;
            }
            bytes = framed.data();
            chunk = std::string_view(reinterpret_cast<const char*>(bytes), framed.size());
        }
        size_t left = chunk.size();
        while (left > 0) {
            const size_t n = framer.Append(std::span<const uint8_t>(bytes, left));
            // Every pass pops all whole frames or clears a bad stream, so there must be room for
            // more; taking nothing here would loop forever.
            Require(n > 0);
            expected.insert(expected.end(), bytes, bytes + n);
            bytes += n;
            left -= n;
            std::span<const uint8_t> frame;
            FrameStatus status;
            while ((status = framer.Pop(frame)) == FrameStatus::Whole) {
                Require(frame.size() >= limits.minSize && frame.size() <= limits.maxSize);
                Require(frame.data() >= buffer.data() &&
                        frame.data() + frame.size() <= buffer.data() + buffer.size());
                Require(RelayWire::GetI32(frame.data()) == static_cast<int32_t>(frame.size()));
                Require(RelayWire::GetI32(frame.data() + 4) == RelayWire::MAGIC_i32);
                // The frame is a view into the framer's buffer, so it is compared before anything
                // more is appended.
                Require(std::equal(frame.begin(), frame.end(), expected.begin()));
                expected.erase(expected.begin(), expected.begin() + static_cast<long>(frame.size()));
            }
            Require(framer.held() <= framer.capacity());
            if (status == FrameStatus::Bad) {
                // A stream may be called bad only once minSize bytes are there, and only for a
                // length out of range or a wrong magic.
                Require(expected.size() >= limits.minSize);
                const int64_t length = lengthAtFront();
                Require(length == framer.length());
                uint8_t magic[4];
                std::copy_n(expected.begin() + 4, 4, magic);
                Require(length < static_cast<int64_t>(limits.minSize) ||
                        length > static_cast<int64_t>(limits.maxSize) ||
                        RelayWire::GetI32(magic) != RelayWire::MAGIC_i32);
                // Framer and queue are emptied together; the rest of the chunk is then read as the
                // start of a new stream.
                framer.Clear();
                expected.clear();
            } else {
                // Partial: what is held is exactly what was not popped, and it is not yet a whole frame.
                Require(framer.held() == expected.size());
                Require(expected.size() < limits.minSize ||
                        static_cast<size_t>(lengthAtFront()) > expected.size());
            }
        }
    }
}
