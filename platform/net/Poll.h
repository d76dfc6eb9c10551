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

// Returns the number of entries with a result, 0 on timeout, -1 on an error.
int PollSockets(std::span<PollEntry> entries, int timeoutMs);
