#pragma once
// A resolved socket address (IPv4 or IPv6) that can be compared and hashed, so a server can key its
// peers by the address datagrams come from.
#include <sys/socket.h>

#include <cstddef>
#include <string>
#include <string_view>

enum class AddressFamily { IPv6, IPv4 };

class NetAddress {
public:
    NetAddress() = default;

    // Resolves `host` (a numeric address or a name) and `port`. With IPv6 an IPv4 host becomes its
    // IPv4-mapped address. On failure returns false and sets `error` to a sentence naming the host.
    static bool Resolve(std::string_view host, int port, AddressFamily family, NetAddress& out,
                        std::string& error);
    // Builds an address from what the kernel returned (recvfrom, accept, getsockname).
    static NetAddress FromRaw(const sockaddr* addr, socklen_t size);

    bool valid() const { return size_ > 0; }
    const sockaddr* data() const { return reinterpret_cast<const sockaddr*>(&storage_); }
    socklen_t size() const { return size_; }
    int family() const { return storage_.ss_family; }
    int port() const;
    bool IsLoopback() const;
    // "127.0.0.1:25357" or "[::1]:25357".
    std::string ToString() const;

    bool operator==(const NetAddress& other) const;
    size_t Hash() const;

private:
    sockaddr_storage storage_{};
    socklen_t size_ = 0;
};

struct NetAddressHash {
    size_t operator()(const NetAddress& a) const { return a.Hash(); }
};

// strerror text for an errno value, thread-safe.
std::string NetErrorText(int error);

// For the socket classes: the local port a socket is bound to (0 when it is not), and closing a
// descriptor once (it is left at -1).
int SocketLocalPort(int fd);
void CloseSocket(int& fd);
