/*
 * Polls a set of sockets while also counting data that user code has already taken from the
 * kernel, which poll cannot see. Sockets record such leftovers in a lock-free table shared by all
 * threads, and each poll checks its entries against that table first. One match turns the wait
 * into an immediate look.
 */
#include "Poll.h"

#include <poll.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <vector>

namespace {
// Each slot holds a marked handle plus one, so that the zero a static starts with means free.
std::array<std::atomic<int>, kMaxHeldReads> heldReads;
// Number of slots in use, so that polls skip the scan while it is zero.
std::atomic<int> heldCount{0};

bool HoldsReads(int handle) {
    if (heldCount.load(std::memory_order_acquire) == 0) return false;
    for (const std::atomic<int>& slot : heldReads)
        if (slot.load(std::memory_order_acquire) == handle + 1) return true;
    return false;
}
}  // namespace

// Marking swaps a free slot from 0 to handle + 1, and unmarking swaps it back: handle 7 is stored
// as 8. Marking twice takes two slots, so callers pair the calls.
bool MarkHeldReads(int handle, bool held) {
    if (handle < 0) return false;
    const int want = held ? 0 : handle + 1;
    for (std::atomic<int>& slot : heldReads) {
        int expected = want;
        if (slot.compare_exchange_strong(expected, held ? handle + 1 : 0, std::memory_order_acq_rel)) {
            heldCount.fetch_add(held ? 1 : -1, std::memory_order_acq_rel);
            return true;
        }
    }
    // Reached when no slot matched: a failure for marking, harmless for unmarking.
    return !held;
}

int PollSockets(std::span<PollEntry> entries, int timeoutMs) {
    // Kept per thread so that repeated polls reuse the memory.
    thread_local std::vector<pollfd> fds;
    thread_local std::vector<bool> held;
    fds.resize(entries.size());
    held.assign(entries.size(), false);
    bool anyHeld = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        fds[i] =
            pollfd{entries[i].handle, static_cast<short>(POLLIN | (entries[i].wantWrite ? POLLOUT : 0)), 0};
        held[i] = HoldsReads(entries[i].handle);
        anyHeld = anyHeld || held[i];
    }
    int rc;
    do rc = ::poll(fds.data(), fds.size(), anyHeld ? 0 : timeoutMs);
    while (rc < 0 && errno == EINTR);
    if (!anyHeld) {
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].readable = (fds[i].revents & POLLIN) != 0;
            entries[i].writable = (fds[i].revents & POLLOUT) != 0;
            entries[i].failed = (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        }
        return rc;
    }
    // Counted afresh because poll's own count misses entries that are readable only through held
    // data. If poll failed, its flags are ignored and the held entries are still reported.
    int results = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const short revents = rc < 0 ? 0 : fds[i].revents;
        entries[i].readable = held[i] || (revents & POLLIN) != 0;
        entries[i].writable = (revents & POLLOUT) != 0;
        entries[i].failed = (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        if (entries[i].readable || entries[i].writable || entries[i].failed) ++results;
    }
    return results;
}
