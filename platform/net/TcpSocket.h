#pragma once
// A non-blocking TCP stream and listener. Writes never wait: what the kernel does not take at once
// is queued (up to kMaxQueued bytes) and written by later Write/Flush calls, so a frame is never cut
// in the middle. Connect waits, for at most its timeout; StartConnect and PollConnect connect
// without waiting, for a loop that must keep its pace.
#include "Address.h"
#include "NetResult.h"

#include <string>
#include <vector>

class TcpStream {
public:
    static constexpr size_t kMaxQueued = 256 * 1024;  // bytes held for a slow peer before failing

    TcpStream() = default;
    ~TcpStream() { Close(); }
    TcpStream(TcpStream&& other) noexcept;
    TcpStream& operator=(TcpStream&& other) noexcept;
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    // Opens a socket of `family` and connects it to `address`, waiting at most `timeoutMs`.
    bool Connect(const NetAddress& address, AddressFamily family, int timeoutMs, std::string& error);
    // Opens a socket of `family` and starts connecting it to `address` without waiting. False when it
    // failed at once; otherwise the stream is open and connecting() says whether it is still pending.
    // Writes made meanwhile are queued and go out once the connect completes.
    bool StartConnect(const NetAddress& address, AddressFamily family, std::string& error);
    // For a pending connect, without waiting: Ok once connected (at once for a stream that is not
    // connecting), WouldBlock while still pending, Error when it failed (the stream is closed, `error`
    // says why). A pending connect has no time limit of its own: its owner closes it when it gives up.
    NetStatus PollConnect(std::string& error);
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    bool connecting() const { return connecting_; }
    int handle() const { return fd_; }

    // Reads what is there, up to `capacity`; Closed once the peer has closed and all was read.
    NetIo Read(void* buffer, size_t capacity);
    // Writes all of `data` or queues the rest. False when the stream failed or the queue would
    // exceed kMaxQueued; `error` then holds the errno (0 for a full queue).
    bool Write(const void* data, size_t size, int* error = nullptr);
    // Writes queued bytes; false when the stream failed.
    bool Flush(int* error = nullptr);
    size_t queued() const { return queue_.size() - queueStart_; }

private:
    friend class TcpListener;
    explicit TcpStream(int fd) : fd_(fd) {}

    int fd_ = -1;
    bool connecting_ = false;
    std::vector<unsigned char> queue_;
    size_t queueStart_ = 0;
};

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener() { Close(); }
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Binds and listens; an IPv6 address listens dual-stack.
    bool Listen(const NetAddress& address, std::string& error, int backlog = 64);
    // Takes one waiting connection; false when there is none (or on an error).
    bool Accept(TcpStream& out, NetAddress* peer = nullptr);
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    int LocalPort() const;

private:
    int fd_ = -1;
};
