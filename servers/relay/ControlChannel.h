#pragma once
// The backend's channel into the relay: one JSON object per line over TCP, loopback only unless the
// operator listens elsewhere. A session starts with {"op":"auth","secret":"..."}; anything before
// that, or a wrong secret, closes it. Then:
//   {"op":"create_room","token":T,"size":N,"bots":B,"names":["...", ...],"tickets":[K, ...]}
//   {"op":"close_room","token":T}
//   {"op":"transaction","ticket":K,"item":"resurrect"}  (the member that joined with ticket K)
//   {"op":"transaction","token":T,"player":ID,"item":"resurrect"}
//   {"op":"take_results"}  -> {"ok":true,"results":[{"token","team_won","members":[...]}]}
// Each ticket of a room is also a token of that room; a results member that joined with one names it
// ("ticket"). "tickets" is optional: a room without them is joined with T alone.
//   {"op":"stats"}
// Every answer is one line: {"ok":true,...} or {"ok":false,"error":"..."}. The secret is never logged.
// Sessions are few, so one that does not authenticate soon, or falls silent, is closed for the next.
#include "RelayCore.h"
#include "platform/net/Poll.h"
#include "platform/net/TcpSocket.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ControlChannel {
public:
    static constexpr size_t MaxSessions = 8;
    static constexpr size_t MaxLine = 64 * 1024;
    static constexpr int32_t AuthTimeoutMs = 5000;   // from the connection to the auth line
    static constexpr int32_t IdleTimeoutMs = 60000;  // an authenticated session without a line

    ControlChannel(RelayCore& core, const RelayClock& clock, std::string secret);
    bool Listen(const NetAddress& address, std::string& error);
    int port() const { return listener_.LocalPort(); }

    void AddPollEntries(std::vector<PollEntry>& entries) const;
    // Accepts, reads and answers; never waits.
    void Service();
    // Closes the sessions that waited too long for their auth or their next line; call every round.
    void Expire();

    // Answers one request line. `authenticated` is the session's state; `close` is set when the
    // session must end after the answer.
    std::string Handle(std::string_view line, bool& authenticated, bool& close);

private:
    struct Session {
        TcpStream stream;
        NetAddress peer;
        int32_t lastLine = 0;  // the connection, then each line
        std::string input;
        bool authenticated = false;
        bool closing = false;
    };

    RelayCore& core_;
    const RelayClock& clock_;
    std::string secret_;
    TcpListener listener_;
    std::vector<std::unique_ptr<Session>> sessions_;
};
