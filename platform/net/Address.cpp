/*
 * Turns a host and port, or a socket address handed back by the kernel, into one value that
 * carries its own length, and answers questions about it. The stored family decides how the bytes
 * are read: the accessors look at it first and then view the same storage as the IPv4 or IPv6
 * structure. An address that was never filled has family 0 and size 0, which is how failure shows.
 * The last functions are small descriptor and errno helpers shared by the socket classes.
 */
#include "Address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <fmt/format.h>

bool NetAddress::Resolve(std::string_view host, int port, AddressFamily family, NetAddress& out,
                         std::string& error) {
    // Cleared before the checks, so that each failure path leaves an invalid address and not the
    // caller's earlier one. Port 0 passes the range check.
    out = NetAddress{};
    if (port < 0 || port > 65535) {
        error = fmt::format("port {} is out of range", port);
        return false;
    }
    if (host.empty()) {
        error = "the address is empty";
        return false;
    }
    addrinfo hints{};
    hints.ai_family = family == AddressFamily::IPv4 ? AF_INET : AF_INET6;
    hints.ai_flags = AI_NUMERICSERV | (family == AddressFamily::IPv6 ? AI_V4MAPPED | AI_ALL : 0);
    addrinfo* list = nullptr;
    // A string_view need not end in a null byte, which getaddrinfo relies on.
    const std::string hostText(host);
    const std::string portText = std::to_string(port);
    int rc = getaddrinfo(hostText.c_str(), portText.c_str(), &hints, &list);
    if (rc != 0 || list == nullptr) {
        error = fmt::format("cannot resolve '{}': {}", hostText, gai_strerror(rc));
        return false;
    }
    // Only the first result is used; it is copied because freeaddrinfo releases the list.
    std::memcpy(&out.storage_, list->ai_addr, list->ai_addrlen);
    out.size_ = list->ai_addrlen;
    freeaddrinfo(list);
    return true;
}

NetAddress NetAddress::FromRaw(const sockaddr* addr, socklen_t size) {
    NetAddress a;
    // The bound keeps the copy inside the storage; a null, empty or oversized input gives an
    // invalid address instead.
    if (addr != nullptr && size > 0 && size <= sizeof(a.storage_)) {
        std::memcpy(&a.storage_, addr, size);
        a.size_ = size;
    }
    return a;
}

int NetAddress::port() const {
    if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_port);
    if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_port);
    return 0;
}

bool NetAddress::IsLoopback() const {
    if (family() == AF_INET) {
        return (ntohl(reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr.s_addr) >> 24) == 127;
    }
    if (family() == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
        // In a mapped address the IPv4 part is bytes 12 to 15, so byte 12 is its first octet.
        return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
    }
    return false;
}

std::string NetAddress::ToString() const {
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&storage_)->sin_addr, text, sizeof(text));
        return fmt::format("{}:{}", text, port());
    }
    if (family() == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&storage_)->sin6_addr, text, sizeof(text));
        return fmt::format("[{}]:{}", text, port());
    }
    return "(no address)";
}

bool NetAddress::operator==(const NetAddress& o) const {
    if (family() != o.family()) return false;
    if (family() == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&storage_);
        auto* b = reinterpret_cast<const sockaddr_in*>(&o.storage_);
        return a->sin_port == b->sin_port && a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (family() == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&storage_);
        auto* b = reinterpret_cast<const sockaddr_in6*>(&o.storage_);
        // The scope tells apart equal link-local addresses on different interfaces. Hash leaves it
        // out, so such addresses share a hash but still compare unequal.
        return a->sin6_port == b->sin6_port && a->sin6_scope_id == b->sin6_scope_id &&
               std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof(in6_addr)) == 0;
    }
    return size_ == o.size_;
}

size_t NetAddress::Hash() const {
    // FNV-1a over the address bytes and the port.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    if (family() == AF_INET) {
        auto* a = reinterpret_cast<const sockaddr_in*>(&storage_);
        mix(&a->sin_addr, sizeof(a->sin_addr));
        mix(&a->sin_port, sizeof(a->sin_port));
    } else if (family() == AF_INET6) {
        auto* a = reinterpret_cast<const sockaddr_in6*>(&storage_);
        mix(&a->sin6_addr, sizeof(a->sin6_addr));
        mix(&a->sin6_port, sizeof(a->sin6_port));
    }
    return static_cast<size_t>(h);
}

std::string NetErrorText(int error) {
    char buffer[256] = {};
    // The GNU strerror_r returns its text, which may or may not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof(buffer));
    return text != nullptr ? std::string(text) : fmt::format("error {}", error);
}

int SocketLocalPort(int fd) {
    sockaddr_storage s{};
    socklen_t len = sizeof(s);
    // An open but unbound socket reports port 0 as well.
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&s), &len) != 0) return 0;
    return NetAddress::FromRaw(reinterpret_cast<sockaddr*>(&s), len).port();
}

void CloseSocket(int& fd) {
    if (fd >= 0) ::close(fd);
    // The caller's variable is reset, so a second call does nothing and cannot close a reused
    // number.
    fd = -1;
}
