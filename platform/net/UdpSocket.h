#pragma once
// A non-blocking datagram socket. An IPv6 socket is dual-stack: it also talks to IPv4 peers through
// their IPv4-mapped addresses.
//
// Where the kernel can (UDP_GRO), a run of equal datagrams from one sender is taken in one read, as one
// segmented send or the network card's coalescing delivered it, instead of as one buffer each; Receive
// still gives them out one per call, the same bytes in the same order from the same sender.
#include "Address.h"
#include "NetResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

// What one batched send did with its datagrams.
struct NetBatch {
    size_t sent = 0;    // datagrams the kernel took
    size_t bytes = 0;   // their bytes
    size_t failed = 0;  // datagrams not sent
    NetIo failure;      // why the last of those was not sent; status Ok when none failed
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket() { Close(); }
    UdpSocket(UdpSocket&& other) noexcept { *this = std::move(other); }
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool Open(AddressFamily family, std::string& error);
    bool Bind(const NetAddress& address, std::string& error);
    // After Connect the socket sends to `address` only and receives only from it.
    bool Connect(const NetAddress& address, std::string& error);
    void Close();

    bool isOpen() const { return fd_ >= 0; }
    int handle() const { return fd_; }
    // The port the socket is bound to (after Bind to port 0, the one the kernel chose); 0 when unbound.
    int LocalPort() const;
    // Asks the kernel for receive/send buffers of `bytes` each; it may give less.
    void SetBufferSizes(int bytes);

    NetIo Send(const void* data, size_t size);
    NetIo SendTo(const NetAddress& to, const void* data, size_t size);
    // Sends each buffer as its own datagram to the connected peer, in order, with one system call for
    // up to `kBatchPerCall` of them (a run of equal small ones handed over as one, for the kernel to cut). As
    // with one Send each, a datagram the kernel refuses with an error is dropped and the rest go on; once it
    // has no room (WouldBlock) the rest are dropped.
    NetBatch SendBatch(std::span<const std::span<const uint8_t>> datagrams);
    static constexpr size_t kBatchPerCall = 64;
    // Receives one datagram of at most `capacity` bytes (a longer one is cut). `from` may be null.
    NetIo Receive(void* buffer, size_t capacity, NetAddress* from = nullptr);

private:
    // The rest of a run the kernel handed over in one read, given out one per Receive: bytes[next, size).
    struct Held {
        // Room in front for the part of a run that the read put in the caller's buffer.
        static constexpr size_t kFront = 8192;
        std::array<uint8_t, kFront + 65536> bytes;  // 64 KiB: the largest read the kernel makes
        size_t size = 0;
        size_t next = 0;
        size_t segment = 0;  // each datagram's size; the last may be shorter
        NetAddress from;
    };
    NetIo TakeHeld(void* buffer, size_t capacity, NetAddress* from);
    // Tells PollSockets whether this socket holds datagrams now.
    void UpdateHeldMark();
    void ForgetHeld();

    int fd_ = -1;
    bool segmented_ = true;       // SendBatch may hand the kernel a run of equal datagrams to cut
    bool coalesced_ = false;      // the kernel may hand over a run of datagrams in one read
    bool heldMarked_ = false;     // PollSockets knows that this socket holds datagrams
    std::unique_ptr<Held> held_;  // made by the first Open that turns coalescing on, kept across reopening
};
