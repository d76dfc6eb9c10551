#pragma once
// A relay played by the test: a UDP socket and a TCP listener on one loopback port. It reads what the
// client sends and sends exactly the bytes a test scripts.
#include "platform/net/Poll.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"
#include "relay_net/RelayProtocol.h"
#include "relay_net/StreamFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One relay-to-client message in the datagram layout.
inline Bytes Rc(ResponseCodes code, const std::function<void(WireWriter&)>& body = {}) {
    Bytes b(RelayWire::RC_MaxSize);
    WireWriter w(b.data(), b.size());
    w.WriteInt(RelayWire::MAGIC_i32);
    w.WriteByte(static_cast<uint8_t>(code));
    if (body) body(w);
    b.resize(w.cursor());
    return b;
}

// The same message as a stream frame.
inline Bytes Frame(const Bytes& message) {
    Bytes b(message.size() + 4);
    WriteFrameLength(b);
    std::copy(message.begin(), message.end(), b.begin() + 4);
    return b;
}

// A client message as the relay sees it: header fields and a reader over the payload.
struct CrMessage {
    Bytes bytes;  // datagram layout (a stream frame without its length)
    int32_t magic() const { return RelayWire::GetI32(bytes.data()); }
    int32_t token() const { return RelayWire::GetI32(bytes.data() + 4); }
    MethodCodes method() const { return static_cast<MethodCodes>(bytes[8]); }
    WireReader payload() const { return WireReader(bytes.data() + 9, bytes.size() - 9); }
};

// What the scripted relay's TCP port does with a connect.
enum class RelayStream {
    Answers,  // accepts it
    Absent,   // nobody listens: refused at once
    Silent,   // never answers: the listener's queue is full, so the kernel drops the connect request
};

class ScriptedRelay {
public:
    explicit ScriptedRelay(RelayStream mode = RelayStream::Answers) {
        std::string error;
        NetAddress any;
        EXPECT_TRUE(NetAddress::Resolve("127.0.0.1", 0, AddressFamily::IPv4, any, error));
        // The listener needs the datagram socket's port, which another program may hold for TCP.
        for (int attempt = 0; attempt < 16; ++attempt) {
            EXPECT_TRUE(udp_.Open(AddressFamily::IPv4, error) && udp_.Bind(any, error)) << error;
            if (mode == RelayStream::Absent) return;
            NetAddress same;
            NetAddress::Resolve("127.0.0.1", udp_.LocalPort(), AddressFamily::IPv4, same, error);
            if (!listener_.Listen(same, error, mode == RelayStream::Silent ? 0 : 64)) continue;
            // A queue of 0 holds one connection that nobody accepts; every later connect waits.
            if (mode == RelayStream::Silent) {
                EXPECT_TRUE(filler_.Connect(same, AddressFamily::IPv4, 2000, error)) << error;
            }
            return;
        }
        ADD_FAILURE() << "no port free for both UDP and TCP: " << error;
    }

    int port() const { return udp_.LocalPort(); }
    bool hasStream() const { return stream_.isOpen(); }

    // The next datagram from the client, waiting up to 2 s; raw bytes.
    std::optional<Bytes> NextRawDatagram(int timeoutMs = 2000) {
        PollEntry e{udp_.handle()};
        if (PollSockets(std::span<PollEntry>(&e, 1), timeoutMs) <= 0) return std::nullopt;
        Bytes b(4096);
        NetIo io = udp_.Receive(b.data(), b.size(), &client_);
        if (io.status != NetStatus::Ok) return std::nullopt;
        b.resize(io.bytes);
        return b;
    }
    std::optional<CrMessage> NextDatagram(int timeoutMs = 2000) {
        auto b = NextRawDatagram(timeoutMs);
        if (!b) return std::nullopt;
        return CrMessage{*b};
    }
    // Datagrams already queued, without waiting.
    std::vector<CrMessage> PendingDatagrams() {
        std::vector<CrMessage> out;
        while (auto b = NextRawDatagram(0)) out.push_back({*b});
        return out;
    }

    // Accepts the client's stream (waiting up to 2 s).
    bool AcceptStream() {
        if (stream_.isOpen()) return true;
        PollEntry e{listener_.handle()};
        if (PollSockets(std::span<PollEntry>(&e, 1), 2000) <= 0) return false;
        return listener_.Accept(stream_);
    }
    // The next frame from the client's stream, without its length field. A frame the relay would
    // refuse fails the test.
    std::optional<CrMessage> NextFrame(int timeoutMs = 2000) {
        if (!AcceptStream()) return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::span<const uint8_t> frame;
            const FrameStatus status = frames_.Pop(frame);
            if (status == FrameStatus::Whole) return CrMessage{Bytes(frame.begin() + 4, frame.end())};
            if (status == FrameStatus::Bad) {
                ADD_FAILURE() << "the client's stream lost its framing (length " << frames_.length() << ")";
                frames_.Clear();
                return std::nullopt;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            PollEntry e{stream_.handle()};
            PollSockets(std::span<PollEntry>(&e, 1), static_cast<int>(left.count()));
            const std::span<uint8_t> space = frames_.Space();
            NetIo io = stream_.Read(space.data(), space.size());
            if (io.status == NetStatus::Ok)
                frames_.Commit(io.bytes);
            else if (io.status != NetStatus::WouldBlock)
                return std::nullopt;
        }
    }

    void SendDatagram(const Bytes& b) { udp_.SendTo(client_, b.data(), b.size()); }
    void SendStream(const Bytes& b) {
        ASSERT_TRUE(AcceptStream());
        ASSERT_TRUE(stream_.Write(b.data(), b.size()));
    }
    // Closes the client's stream and forgets what it held, as the relay does with a lost link.
    void CloseStream() {
        stream_.Close();
        frames_.Clear();
    }

private:
    UdpSocket udp_;
    TcpListener listener_;
    TcpStream stream_;
    TcpStream filler_;
    std::array<uint8_t, 2 * RelayWire::CR_MaxSize> streamIn_{};
    StreamFramer frames_{streamIn_, RelayWire::CR_FrameLimits};
    NetAddress client_;
};
