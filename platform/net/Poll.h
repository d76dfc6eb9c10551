#pragma once
// Waits until one of a set of sockets can be read (or written, when asked), or the timeout passes.
// For server threads; the game's main loop never waits on a socket.
#include <span>

struct PollEntry {
    int handle = -1;
    bool wantWrite = false;
    // Results.
    bool readable = false;
    bool writable = false;
    bool failed = false;  // error or hang-up
};

// Returns the number of entries with a result, 0 on timeout, -1 on an error. A socket that holds
// received datagrams of its own (see MarkHeldReads) is readable at once, without waiting.
int PollSockets(std::span<PollEntry> entries, int timeoutMs);

// For the socket classes: a socket that took several datagrams from the kernel in one read and gives
// them out one per Receive marks its handle while some are left, so that a caller that stopped reading
// early and then polls is not kept waiting for what it already has. Thread-safe. Marking fails (false)
// only when kMaxHeldReads handles are marked at once.
bool MarkHeldReads(int handle, bool held);
constexpr int kMaxHeldReads = 64;
