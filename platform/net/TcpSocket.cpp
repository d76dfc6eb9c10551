/*
 * Runs TCP connections on non-blocking sockets, keeping unsent bytes in a queue owned by the
 * stream. A connect either finishes at once or stays pending until a poll shows the outcome; until
 * then reads report nothing and writes only queue. Each write first pushes out older bytes, then
 * sends directly, and queues only what the kernel refused. Nothing is sent in the background, so
 * the owner must keep calling Write or Flush to drain the queue. Accepted connections become the
 * same kind of stream.
 */
#include "TcpSocket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {
// Turns off Nagle's algorithm, so small writes are not held back waiting for acknowledgements.
void SetNoDelay(int fd) {
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}
}  // namespace

// The start offset is reset together with the queue; left behind on an emptied queue, it would
// make queued() wrap below zero.
TcpStream::TcpStream(TcpStream&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      connecting_(std::exchange(other.connecting_, false)),
      queue_(std::move(other.queue_)),
      queueStart_(std::exchange(other.queueStart_, 0)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
    if (this != &other) {
        // Releases the descriptor held so far, which would otherwise leak; its queued bytes are
        // dropped.
        Close();
        fd_ = std::exchange(other.fd_, -1);
        connecting_ = std::exchange(other.connecting_, false);
        queue_ = std::move(other.queue_);
        queueStart_ = std::exchange(other.queueStart_, 0);
    }
    return *this;
}

bool TcpStream::Connect(const NetAddress& address, AddressFamily family, int timeoutMs, std::string& error) {
    if (!StartConnect(address, family, error)) return false;
    if (!connecting_) return true;
    pollfd p{fd_, POLLOUT, 0};
    int rc;
    do rc = ::poll(&p, 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        error = "connection timed out";
        Close();
        return false;
    }
    if (rc < 0) {
        error = NetErrorText(errno);
        Close();
        return false;
    }
    // Writable only means that the attempt has ended, so PollConnect reads whether it succeeded.
    return PollConnect(error) == NetStatus::Ok;
}

bool TcpStream::StartConnect(const NetAddress& address, AddressFamily family, std::string& error) {
    Close();
    const int domain = family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
    fd_ = ::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = NetErrorText(errno);
        return false;
    }
    if (::connect(fd_, address.data(), address.size()) == 0) {
        SetNoDelay(fd_);
        return true;
    }
    if (errno != EINPROGRESS) {
        // The text is taken before Close, which may change errno.
        error = NetErrorText(errno);
        Close();
        return false;
    }
    connecting_ = true;
    return true;
}

NetStatus TcpStream::PollConnect(std::string& error) {
    if (fd_ < 0) {
        error = "the stream is closed";
        return NetStatus::Error;
    }
    if (!connecting_) return NetStatus::Ok;
    pollfd p{fd_, POLLOUT, 0};
    int rc;
    do rc = ::poll(&p, 1, 0);
    while (rc < 0 && errno == EINTR);
    if (rc == 0) return NetStatus::WouldBlock;
    // SO_ERROR holds the result of the finished connect, with 0 for success. If poll itself
    // failed, its errno stands in and the connect counts as failed.
    int soError = 0;
    socklen_t len = sizeof(soError);
    if (rc < 0)
        soError = errno;
    else
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) {
        error = NetErrorText(soError);
        Close();
        return NetStatus::Error;
    }
    // Bytes queued while connecting are not sent here; they leave with the next Flush or Write.
    connecting_ = false;
    SetNoDelay(fd_);
    return NetStatus::Ok;
}

void TcpStream::Close() {
    CloseSocket(fd_);
    connecting_ = false;
    queue_.clear();
    queueStart_ = 0;
}

// Needs a capacity above zero, since a zero-length recv returns 0, which is reported as Closed.
NetIo TcpStream::Read(void* buffer, size_t capacity) {
    if (connecting_) return {NetStatus::WouldBlock, 0, 0};
    ssize_t n = ::recv(fd_, buffer, capacity, 0);
    if (n > 0) return {NetStatus::Ok, static_cast<size_t>(n), 0};
    if (n == 0) return {NetStatus::Closed, 0, 0};
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {NetStatus::WouldBlock, 0, 0};
    return {NetStatus::Error, 0, errno};
}

// True does not mean empty: a full kernel buffer also returns true, and queued() tells what is
// left.
bool TcpStream::Flush(int* error) {
    if (connecting_) return true;
    while (queued() > 0) {
        // MSG_NOSIGNAL makes a broken connection return EPIPE instead of raising SIGPIPE, which
        // would end the process by default.
        ssize_t n = ::send(fd_, queue_.data() + queueStart_, queued(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return true;
            if (error) *error = errno;
            return false;
        }
        // A partial send only moves the offset: with 1000 bytes queued and 600 taken, the next
        // send starts at byte 600.
        queueStart_ += static_cast<size_t>(n);
    }
    queue_.clear();
    queueStart_ = 0;
    return true;
}

bool TcpStream::Write(const void* data, size_t size, int* error) {
    if (error) *error = 0;
    if (fd_ < 0) return false;
    auto* bytes = static_cast<const unsigned char*>(data);
    if (!Flush(error)) return false;
    size_t sent = 0;
    // Sending directly while older bytes wait would put the new data ahead of them.
    if (queued() == 0 && !connecting_) {
        while (sent < size) {
            ssize_t n = ::send(fd_, bytes + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) break;
                if (error) *error = errno;
                return false;
            }
            sent += static_cast<size_t>(n);
        }
    }
    if (sent == size) return true;
    // Checked after the direct send, so only the remainder counts: of 300000 bytes with 100000
    // taken, 200000 fit the 262144 limit. On false, part of the data may already be sent, so the
    // same data cannot simply be written again.
    if (queued() + (size - sent) > kMaxQueued) return false;
    if (queueStart_ > 0) {
        // Drop what was written already, so the queue holds no more than its bound.
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queueStart_));
        queueStart_ = 0;
    }
    queue_.insert(queue_.end(), bytes + sent, bytes + size);
    return true;
}

bool TcpListener::Listen(const NetAddress& address, std::string& error, int backlog) {
    Close();
    fd_ = ::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = NetErrorText(errno);
        return false;
    }
    // Set before bind, so that a restarted server can take its port while old connections linger
    // in TIME_WAIT.
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Must come before bind; with V6ONLY off, IPv4 clients arrive with mapped addresses.
    if (address.family() == AF_INET6) {
        int off = 0;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
    if (::bind(fd_, address.data(), address.size()) != 0 || ::listen(fd_, backlog) != 0) {
        error = NetErrorText(errno);
        Close();
        return false;
    }
    return true;
}

bool TcpListener::Accept(TcpStream& out, NetAddress* peer) {
    sockaddr_storage s{};
    socklen_t len = sizeof(s);
    // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is
    // requested here.
    int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&s), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return false;
    SetNoDelay(fd);
    // Closes whatever stream `out` held; when nothing was accepted, `out` and `peer` stay
    // untouched.
    out = TcpStream(fd);
    if (peer) *peer = NetAddress::FromRaw(reinterpret_cast<sockaddr*>(&s), len);
    return true;
}

void TcpListener::Close() { CloseSocket(fd_); }

// Gives the port the kernel chose when Listen was asked for port 0.
int TcpListener::LocalPort() const { return SocketLocalPort(fd_); }
