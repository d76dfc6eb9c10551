#include "UdpSocket.h"

#include "Poll.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {
NetIo Outcome(ssize_t n) {
    if (n >= 0) return {NetStatus::Ok, static_cast<size_t>(n), 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {NetStatus::WouldBlock, 0, 0};
    return {NetStatus::Error, 0, errno};
}
}  // namespace

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        segmented_ = other.segmented_;
        coalesced_ = std::exchange(other.coalesced_, false);
        heldMarked_ = std::exchange(other.heldMarked_, false);
        held_ = std::move(other.held_);
    }
    return *this;
}

bool UdpSocket::Open(AddressFamily family, std::string& error) {
    Close();
    segmented_ = true;
    const int domain = family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
    fd_ = ::socket(domain, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = NetErrorText(errno);
        return false;
    }
    if (domain == AF_INET6) {
        int off = 0;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    // A kernel without UDP_GRO hands over one datagram per read, as plain reads do.
    int on = 1;
    coalesced_ = ::setsockopt(fd_, SOL_UDP, UDP_GRO, &on, sizeof(on)) == 0;
    if (coalesced_ && !held_) held_ = std::make_unique<Held>();
    return true;
}

bool UdpSocket::Bind(const NetAddress& address, std::string& error) {
    if (::bind(fd_, address.data(), address.size()) != 0) {
        error = NetErrorText(errno);
        return false;
    }
    return true;
}

bool UdpSocket::Connect(const NetAddress& address, std::string& error) {
    if (::connect(fd_, address.data(), address.size()) != 0) {
        error = NetErrorText(errno);
        return false;
    }
    return true;
}

void UdpSocket::Close() {
    ForgetHeld();
    CloseSocket(fd_);
}

void UdpSocket::ForgetHeld() {
    // The handle is released before its number can be reused.
    if (heldMarked_) MarkHeldReads(fd_, false);
    heldMarked_ = false;
    if (held_) held_->next = held_->size = 0;
}

int UdpSocket::LocalPort() const { return SocketLocalPort(fd_); }

void UdpSocket::SetBufferSizes(int bytes) {
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
}

NetIo UdpSocket::Send(const void* data, size_t size) {
    return Outcome(::send(fd_, data, size, MSG_NOSIGNAL));
}

NetIo UdpSocket::SendTo(const NetAddress& to, const void* data, size_t size) {
    return Outcome(::sendto(fd_, data, size, MSG_NOSIGNAL, to.data(), to.size()));
}

NetBatch UdpSocket::SendBatch(std::span<const std::span<const uint8_t>> datagrams) {
    // A run of datagrams of one size goes as one segmented send (UDP_SEGMENT): the kernel cuts it into
    // datagrams of that size, each with its own headers, so the wire is the same and the stack is walked
    // once per run. Small ones only, well under any path's MTU.
    constexpr size_t kSegmentedMaxSize = 1024;
    constexpr size_t kSegmentedMaxBytes = 60000;
    constexpr size_t kControlSize = CMSG_SPACE(sizeof(uint16_t));
    NetBatch result;
    std::array<mmsghdr, kBatchPerCall> headers;
    std::array<iovec, kBatchPerCall> pieces;
    std::array<size_t, kBatchPerCall> carried;  // datagrams of each header
    alignas(cmsghdr) std::array<std::array<uint8_t, kControlSize>, kBatchPerCall> controls;
    size_t next = 0;
    size_t plainUntil = 0;  // datagrams before this go one per header
    while (next < datagrams.size()) {
        // The kernel may take fewer than it was given; the call is made again for the rest.
        const size_t count = std::min(kBatchPerCall, datagrams.size() - next);
        size_t built = 0;
        for (size_t k = 0; k < count;) {
            const std::span<const uint8_t> d = datagrams[next + k];
            size_t run = 1;
            if (segmented_ && next + k >= plainUntil && d.size() <= kSegmentedMaxSize) {
                while (k + run < count && datagrams[next + k + run].size() == d.size() &&
                       (run + 1) * d.size() <= kSegmentedMaxBytes)
                    ++run;
            }
            for (size_t j = 0; j < run; ++j) {
                const std::span<const uint8_t> piece = datagrams[next + k + j];
                pieces[k + j] = iovec{const_cast<uint8_t*>(piece.data()), piece.size()};
            }
            mmsghdr& h = headers[built];
            h = mmsghdr{};
            h.msg_hdr.msg_iov = &pieces[k];
            h.msg_hdr.msg_iovlen = run;
            if (run > 1) {
                h.msg_hdr.msg_control = controls[built].data();
                h.msg_hdr.msg_controllen = kControlSize;
                cmsghdr* c = CMSG_FIRSTHDR(&h.msg_hdr);
                c->cmsg_level = SOL_UDP;
                c->cmsg_type = UDP_SEGMENT;
                c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
                const auto segment = static_cast<uint16_t>(d.size());
                std::memcpy(CMSG_DATA(c), &segment, sizeof(segment));
            }
            carried[built++] = run;
            k += run;
        }
        const int n = ::sendmmsg(fd_, headers.data(), static_cast<unsigned>(built), MSG_NOSIGNAL);
        if (n > 0) {
            for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
                result.bytes += headers[k].msg_len;
                result.sent += carried[k];
                next += carried[k];
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const NetIo failure = n < 0 ? Outcome(n) : NetIo{NetStatus::WouldBlock, 0, 0};
        if (failure.status != NetStatus::WouldBlock && carried[0] > 1) {
            // The run goes again one datagram at a time, so that a pending error costs one datagram as
            // with Send; a path that cannot segment is not asked again.
            if (failure.error == EIO || failure.error == ENOPROTOOPT || failure.error == EOPNOTSUPP)
                segmented_ = false;
            plainUntil = next + carried[0];
            continue;
        }
        result.failure = failure;
        if (failure.status == NetStatus::WouldBlock) {
            result.failed += datagrams.size() - next;
            break;
        }
        // The first datagram of the call was refused (a pending error is reported once): drop it alone.
        ++result.failed;
        ++next;
    }
    return result;
}

NetIo UdpSocket::Receive(void* buffer, size_t capacity, NetAddress* from) {
    if (held_ && held_->next < held_->size) return TakeHeld(buffer, capacity, from);
    if (!coalesced_) {
        sockaddr_storage s{};
        socklen_t len = sizeof(s);
        ssize_t n = ::recvfrom(fd_, buffer, capacity, 0, from ? reinterpret_cast<sockaddr*>(&s) : nullptr,
                               from ? &len : nullptr);
        if (n >= 0 && from != nullptr) *from = NetAddress::FromRaw(reinterpret_cast<sockaddr*>(&s), len);
        return Outcome(n);
    }
    // The first datagram lands in the caller's buffer, as a plain read puts it; the rest of a run goes
    // to the held buffer, behind room for the part of it that landed in the caller's buffer too.
    Held& h = *held_;
    const size_t first = std::min(capacity, Held::kFront);
    std::array<iovec, 2> pieces{iovec{buffer, first},
                                iovec{h.bytes.data() + Held::kFront, h.bytes.size() - Held::kFront}};
    sockaddr_storage s{};
    alignas(cmsghdr) std::array<uint8_t, CMSG_SPACE(sizeof(int))> control;
    msghdr message{};
    message.msg_name = &s;
    message.msg_namelen = sizeof(s);
    message.msg_iov = pieces.data();
    message.msg_iovlen = pieces.size();
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    const ssize_t n = ::recvmsg(fd_, &message, 0);
    if (n < 0) return Outcome(n);
    const auto size = static_cast<size_t>(n);
    size_t segment = size;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_UDP || c->cmsg_type != UDP_GRO) continue;
        int gso = 0;
        std::memcpy(&gso, CMSG_DATA(c), sizeof(gso));
        if (gso > 0) segment = std::min(size, static_cast<size_t>(gso));
    }
    // Byte p of the read is buffer[p] below `first` and h.bytes[base + p] from there on.
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t base = Held::kFront - first;
    const size_t copied = std::min(segment, capacity);
    if (copied > first) std::memcpy(out + first, h.bytes.data() + Held::kFront, copied - first);
    if (segment < first && segment < size)
        std::memcpy(h.bytes.data() + base + segment, out + segment, std::min(first, size) - segment);
    h.next = base + segment;
    h.size = base + size;
    h.segment = segment;
    const NetAddress sender = NetAddress::FromRaw(reinterpret_cast<sockaddr*>(&s), message.msg_namelen);
    if (h.next < h.size) h.from = sender;
    if (from != nullptr) *from = sender;
    UpdateHeldMark();
    return {NetStatus::Ok, copied, 0};
}

NetIo UdpSocket::TakeHeld(void* buffer, size_t capacity, NetAddress* from) {
    Held& h = *held_;
    const size_t size = std::min(h.segment, h.size - h.next);
    const size_t copied = std::min(size, capacity);
    std::memcpy(buffer, h.bytes.data() + h.next, copied);
    h.next += size;
    if (from != nullptr) *from = h.from;
    UpdateHeldMark();
    return {NetStatus::Ok, copied, 0};
}

void UdpSocket::UpdateHeldMark() {
    const bool left = held_->next < held_->size;
    if (left == heldMarked_) return;
    heldMarked_ = MarkHeldReads(fd_, left) && left;
    // With every mark taken, later runs come one datagram per read again, so that none waits unseen
    // beyond the run held now.
    if (left && !heldMarked_) {
        int off = 0;
        ::setsockopt(fd_, SOL_UDP, UDP_GRO, &off, sizeof(off));
        coalesced_ = false;
    }
}
