/*
 * Carries bytes between the sockets and the relay core. RunOnce polls the datagram socket, the
 * stream listener, the member streams and the control channel, hands what arrived to the core, and
 * ends by removing finished connections. The core answers through SendDatagram, SendFrame and
 * CloseStream, which can run in the middle of a read loop, so they only mark or queue a connection
 * and leave its removal to the end of the round. Open comes before the first round; Start runs the
 * rounds on a second thread, which Stop joins.
 */
#include "RelayServer.h"

#include "platform/core/Log.h"

#include <random>

namespace {
// Bounds the datagrams read in one round, so that steady traffic cannot keep the streams and
// timers waiting. What is left stays in the socket for the next round.
constexpr int kMaxDatagramsPerRound = 512;
constexpr int32_t kCloseGraceMs = 2000;

uint64_t Seed(uint64_t seed) {
    if (seed != 0) return seed;
    std::random_device rd;
    // Each draw gives 32 bits; the first fills the upper half of the seed and the second the
    // lower.
    return (static_cast<uint64_t>(rd()) << 32) ^ rd();
}
}  // namespace

// Relies on the order of the members: ownClock_ is declared before clock_, and clock_ before
// core_, so the clock exists when the core receives it. The sockets and connections_ come later,
// so the core must not send anything from its constructor.
RelayServer::RelayServer(const RelayClock* clock, uint64_t seed)
    : ownClock_(clock ? nullptr : std::make_unique<SteadyRelayClock>()),
      clock_(clock ? *clock : *ownClock_),
      core_(*this, clock_, Seed(seed)) {}

RelayServer::~RelayServer() { Stop(); }

bool RelayServer::Open(const RelayServerOptions& options, std::string& error) {
    NetAddress address;
    const AddressFamily family =
        options.listen.find(':') == std::string::npos ? AddressFamily::IPv4 : AddressFamily::IPv6;
    if (!NetAddress::Resolve(options.listen, options.port, family, address, error)) return false;
    // With port 0 the datagram socket picks the port and the stream must get the same one; another
    // program may hold it for TCP, so a few ports are tried.
    const int attempts = options.port == 0 ? 16 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!udp_.Open(family, error) || !udp_.Bind(address, error)) {
            error = fmt::format("cannot listen for datagrams on {}: {}", address.ToString(), error);
            return false;
        }
        NetAddress streamAddress;
        NetAddress::Resolve(options.listen, udp_.LocalPort(), family, streamAddress, error);
        if (listener_.Listen(streamAddress, error)) break;
        error = fmt::format("cannot listen for streams on {}: {}", streamAddress.ToString(), error);
        // Gives the port back, so that the next try binds afresh and can be given another one.
        udp_.Close();
        if (attempt + 1 == attempts) return false;
    }
    udp_.SetBufferSizes(4 * 1024 * 1024);
    // Without a secret control_ stays null, which controlPort() reports as 0 and RunOnce checks
    // before each use.
    if (!options.controlSecret.empty()) {
        NetAddress controlAddress;
        const AddressFamily controlFamily =
            options.controlListen.find(':') == std::string::npos ? AddressFamily::IPv4 : AddressFamily::IPv6;
        if (!NetAddress::Resolve(options.controlListen, options.controlPort, controlFamily, controlAddress,
                                 error)) {
            return false;
        }
        control_ = std::make_unique<ControlChannel>(core_, clock_, options.controlSecret);
        if (!control_->Listen(controlAddress, error)) {
            error =
                fmt::format("cannot open the control channel on {}: {}", controlAddress.ToString(), error);
            return false;
        }
        if (!controlAddress.IsLoopback()) {
            Debug::LogWarning("The control channel listens on {}, which is not a loopback address.",
                              controlAddress.ToString());
        }
    }
    return true;
}

void RelayServer::SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) {
    // A full socket buffer loses the datagram, as the network could.
    udp_.SendTo(to, data, size);
}

void RelayServer::SendFrame(StreamId stream, const uint8_t* data, size_t size) {
    auto it = connections_.find(stream);
    if (it == connections_.end() || it->second.closing) return;
    // A failed write is only noted here, because the core is still inside the call that sent the
    // frame. RunOnce reports it to the core later in the round.
    if (!it->second.stream.Write(data, size)) failed_.push_back(stream);
}

void RelayServer::CloseStream(StreamId stream) {
    auto it = connections_.find(stream);
    if (it == connections_.end() || it->second.closing) return;
    // From here on the stream takes no new frames and is not read as a member. RunOnce keeps
    // writing out its queue until that is empty, fails, or kCloseGraceMs has passed.
    it->second.closing = true;
    it->second.closingSince = clock_.NowMs();
}

void RelayServer::ReceiveDatagrams() {
    for (int i = 0; i < kMaxDatagramsPerRound; ++i) {
        NetAddress from;
        NetIo io = udp_.Receive(datagram_.data(), datagram_.size(), &from);
        if (io.status == NetStatus::WouldBlock) return;
        if (io.status != NetStatus::Ok) continue;  // an ICMP error from one peer; the others go on
        core_.OnDatagram(from, datagram_.data(), io.bytes);
    }
}

void RelayServer::AcceptStreams() {
    TcpStream stream;
    while (listener_.Accept(stream)) {
        const StreamId id = nextStream_++;
        // A counter that comes round to 0 goes on at 1, so 0 is not given to a stream.
        if (nextStream_ == 0) nextStream_ = 1;
        // The core decides before the stream is stored, so a refused one never enters
        // connections_. The id is not in the map during this call, and a frame sent to it from
        // inside would be dropped by SendFrame.
        if (!core_.OnStreamOpened(id)) {
            stream.Close();
            continue;
        }
        connections_[id].stream = std::move(stream);
    }
}

void RelayServer::ServiceConnection(StreamId id, Connection& c, const PollEntry& e) {
    if (c.closing) return;
    if (e.readable || e.failed) {
        // At most four reads of 16 KiB, 64 KiB a round, so one busy stream cannot hold up the
        // others. `closing` is tested again each time because OnStreamBytes can lead to
        // CloseStream.
        for (int k = 0; k < 4 && !c.closing; ++k) {
            NetIo io = c.stream.Read(streamBuffer_.data(), streamBuffer_.size());
            if (io.status == NetStatus::WouldBlock) break;
            if (io.status != NetStatus::Ok) {
                core_.OnStreamClosed(id);
                c.closing = true;
                // Closing it here makes the sweep at the end of RunOnce see a stream that is not
                // open and erase it without any grace time.
                c.stream.Close();
                return;
            }
            core_.OnStreamBytes(id, streamBuffer_.data(), io.bytes);
        }
    }
    if (!c.closing && e.writable && !c.stream.Flush()) failed_.push_back(id);
}

void RelayServer::RunOnce(int timeoutMs) {
    poll_.clear();
    pollIds_.clear();
    // The order of the entries is fixed: 0 is the datagram socket, 1 the listener, 2 + i the
    // stream of pollIds_[i], and the control channel's follow. With three open streams
    // controlFirst is 5.
    poll_.push_back({udp_.handle()});
    poll_.push_back({listener_.handle()});
    for (auto& [id, c] : connections_) {
        if (!c.stream.isOpen()) continue;
        // Writability is asked for only while something is queued; an idle stream is nearly always
        // writable and would end every wait at once.
        poll_.push_back({c.stream.handle(), c.stream.queued() > 0});
        pollIds_.push_back(id);
    }
    const size_t controlFirst = poll_.size();
    if (control_) control_->AddPollEntries(poll_);
    PollSockets(poll_, timeoutMs);

    if (poll_[0].readable) ReceiveDatagrams();
    if (poll_[1].readable) AcceptStreams();
    for (size_t i = 0; i < pollIds_.size(); ++i) {
        // Looked up by id, since AcceptStreams may just have changed the map. Streams accepted in
        // this round have no poll entry and are first served in the next.
        auto it = connections_.find(pollIds_[i]);
        if (it != connections_.end()) ServiceConnection(it->first, it->second, poll_[2 + i]);
    }
    bool controlActive = false;
    for (size_t i = controlFirst; i < poll_.size(); ++i)
        controlActive |= poll_[i].readable || poll_[i].writable;
    if (control_ && controlActive) control_->Service();
    if (control_) control_->Expire();
    core_.Tick();

    for (StreamId id : failed_) {
        auto it = connections_.find(id);
        // An id is in failed_ twice if two writes failed in one round; the flag set for the first
        // makes the second pass by.
        if (it == connections_.end() || it->second.closing) continue;
        core_.OnStreamClosed(id);
        it->second.stream.Close();
        it->second.closing = true;
    }
    failed_.clear();
    const int32_t now = clock_.NowMs();
    for (auto it = connections_.begin(); it != connections_.end();) {
        Connection& c = it->second;
        // The unsigned subtraction stays right when the clock wraps: from 2147483647 to
        // -2147483648 counts as 1 ms. A stream whose queue has just emptied is kept for one more
        // round and then erased.
        const bool flushing = c.stream.isOpen() && c.stream.queued() > 0 && c.stream.Flush() &&
                              static_cast<int32_t>(static_cast<uint32_t>(now) -
                                                   static_cast<uint32_t>(c.closingSince)) < kCloseGraceMs;
        if (!c.closing || flushing) {
            ++it;
            continue;
        }
        // Unread input would make close() reset the stream and lose the last frames sent on it.
        while (c.stream.isOpen() &&
               c.stream.Read(streamBuffer_.data(), streamBuffer_.size()).status == NetStatus::Ok) {
        }
        it = connections_.erase(it);
    }
}

// The 20 ms wait also limits how long an idle server takes to notice `stop` and to run its timers.
void RelayServer::Run(const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_relaxed)) RunOnce(20);
}

void RelayServer::Start() {
    stop_ = false;
    thread_ = std::thread([this] { Run(stop_); });
}

// Does no harm on a server that was never started, as the destructor needs. The join must finish
// before the members go, because the thread uses them; it must not be called from that thread
// itself.
void RelayServer::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}
