#include "Poll.h"

#include <poll.h>

#include <cerrno>
#include <vector>

int PollSockets(std::span<PollEntry> entries, int timeoutMs) {
    thread_local std::vector<pollfd> fds;
    fds.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        fds[i] =
            pollfd{entries[i].handle, static_cast<short>(POLLIN | (entries[i].wantWrite ? POLLOUT : 0)), 0};
    }
    int rc;
    do rc = ::poll(fds.data(), fds.size(), timeoutMs);
    while (rc < 0 && errno == EINTR);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].readable = (fds[i].revents & POLLIN) != 0;
        entries[i].writable = (fds[i].revents & POLLOUT) != 0;
        entries[i].failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    }
    return rc;
}
