#include "UdpSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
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
    }
    return *this;
}

bool UdpSocket::Open(AddressFamily family, std::string& error) {
    Close();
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

void UdpSocket::Close() { CloseSocket(fd_); }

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
    NetBatch result;
    std::array<mmsghdr, kBatchPerCall> headers;
    std::array<iovec, kBatchPerCall> pieces;
    size_t next = 0;
    while (next < datagrams.size()) {
        // The kernel may take fewer than it was given; the call is made again for the rest.
        const size_t count = std::min(kBatchPerCall, datagrams.size() - next);
        for (size_t k = 0; k < count; ++k) {
            const std::span<const uint8_t> d = datagrams[next + k];
            pieces[k] = iovec{const_cast<uint8_t*>(d.data()), d.size()};
            headers[k] = mmsghdr{};
            headers[k].msg_hdr.msg_iov = &pieces[k];
            headers[k].msg_hdr.msg_iovlen = 1;
        }
        const int n = ::sendmmsg(fd_, headers.data(), static_cast<unsigned>(count), MSG_NOSIGNAL);
        if (n > 0) {
            for (int k = 0; k < n; ++k) result.bytes += headers[static_cast<size_t>(k)].msg_len;
            result.sent += static_cast<size_t>(n);
            next += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        result.failure = n < 0 ? Outcome(n) : NetIo{NetStatus::WouldBlock, 0, 0};
        if (result.failure.status == NetStatus::WouldBlock) {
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
    sockaddr_storage s{};
    socklen_t len = sizeof(s);
    ssize_t n = ::recvfrom(fd_, buffer, capacity, 0, from ? reinterpret_cast<sockaddr*>(&s) : nullptr,
                           from ? &len : nullptr);
    if (n >= 0 && from != nullptr) *from = NetAddress::FromRaw(reinterpret_cast<sockaddr*>(&s), len);
    return Outcome(n);
}
