#pragma once
// Outcome of one non-blocking socket call.
#include <cstddef>

enum class NetStatus {
    Ok,          // `bytes` were moved
    WouldBlock,  // nothing to read / no room to write now
    Closed,      // the peer closed the stream (reads only)
    Error,       // `error` holds the errno value
};

struct NetIo {
    NetStatus status = NetStatus::Ok;
    size_t bytes = 0;
    int error = 0;
};
