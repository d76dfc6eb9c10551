#pragma once
// A non-blocking TCP stream and listener. Writes never wait: what the kernel does not take at once
// is queued (up to kMaxQueued bytes) and written by later Write/Flush calls, so a frame is never cut
// in the middle. Only Connect waits, for at most its timeout.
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
    void Close();

    bool isOpen() const { return fd_ >= 0; }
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
