#include "UdpSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

NetIo UdpSocket::Receive(void* buffer, size_t capacity, NetAddress* from) {
    sockaddr_storage s{};
    socklen_t len = sizeof(s);
    ssize_t n = ::recvfrom(fd_, buffer, capacity, 0, from ? reinterpret_cast<sockaddr*>(&s) : nullptr,
                           from ? &len : nullptr);
    if (n >= 0 && from != nullptr) *from = NetAddress::FromRaw(reinterpret_cast<sockaddr*>(&s), len);
    return Outcome(n);
}
