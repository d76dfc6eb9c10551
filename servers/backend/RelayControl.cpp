/*
 * Sends requests to the relay as single lines of JSON over a TCP connection kept between calls,
 * and reads a one-line answer to each. The public calls build a request and pass it to Request,
 * which holds the mutex, connects and signs in when there is no socket, and lets Exchange do the
 * round trip. The operations are asynchronous, but Wait runs each on the calling thread, which is
 * how they get a time limit. A failed exchange drops socket_, so a null socket_ means the next
 * request must connect first.
 */
#include "RelayControl.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <functional>
#include <istream>

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;

namespace {
constexpr size_t kMaxAnswer = 1 << 20;  // bytes of one answer line
constexpr int kTimeoutMs = 3000;        // a live relay answers at once
constexpr int kRetryMs = 2000;          // after a failure, calls fail at once for this long

// A missing `ok`, or one that is not a boolean, counts as a refusal.
bool Ok(const json& answer) {
    const auto ok = answer.find("ok");
    return ok != answer.end() && ok->is_boolean() && ok->get<bool>();
}
// A value of the wrong type gives the fallback instead of an exception. Only JSON integers pass as
// numbers: kills of 3 is read as 3, while 3.0 gives the fallback.
template <class T>
T Get(const json& object, const char* key, T fallback) {
    const auto found = object.find(key);
    if (found == object.end()) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return found->is_boolean() ? found->get<bool>() : fallback;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return found->is_string() ? found->get<std::string>() : fallback;
    } else {
        return found->is_number_integer() ? static_cast<T>(found->get<int64_t>()) : fallback;
    }
}
}  // namespace

// `io` is declared first so that it is destroyed last, after the socket that uses it. `done` is
// where a finished operation reports; Wait sets it anew for each one.
struct RelayControl::Socket {
    asio::io_context io;
    tcp::socket socket{io};
    // The limit makes a read fail when that many bytes arrive without a newline, so an endless
    // line cannot fill the memory.
    asio::streambuf input{kMaxAnswer};
    std::function<void(boost::system::error_code)> done;
};

RelayControl::RelayControl(std::string host, int port, std::string secret)
    : host_(std::move(host)), port_(port), secret_(std::move(secret)) {}

RelayControl::~RelayControl() = default;

// Runs the socket's pending operation for at most the time a live relay needs; a relay that accepted but
// does not answer (stopped, or stuck) must not hold matchmaking up.
bool RelayControl::Wait(Socket& socket, boost::system::error_code& ec) {
    bool done = false;
    // The operation was started before this is set, but its handler can run only inside run_for
    // below, so it finds the new function. The function refers to locals, so the handler must have
    // run before Wait returns.
    socket.done = [&](boost::system::error_code result) {
        ec = result;
        done = true;
    };
    // The previous run left the io_context stopped, and without a restart run_for would return at
    // once. It also returns as soon as the handler has run, so a quick answer does not wait out
    // the limit.
    socket.io.restart();
    socket.io.run_for(std::chrono::milliseconds(kTimeoutMs));
    if (!done) {
        boost::system::error_code ignored;
        // Closing cancels the operation, and the second run lets its handler finish while the
        // locals and the caller's buffers still exist. That handler sets `ec` to an aborted error,
        // which is then replaced by the timeout.
        socket.socket.close(ignored);
        socket.io.restart();
        socket.io.run();
        ec = asio::error::timed_out;
    }
    return !ec;
}

bool RelayControl::Connect(std::string& error) {
    auto socket = std::make_unique<Socket>();
    boost::system::error_code ec;
    tcp::resolver resolver(socket->io);
    const auto endpoints = resolver.resolve(host_, std::to_string(port_), ec);
    if (!ec) {
        asio::async_connect(
            socket->socket, endpoints,
            [s = socket.get()](boost::system::error_code result, const tcp::endpoint&) { s->done(result); });
        Wait(*socket, ec);
    }
    if (ec) {
        error = "cannot reach the relay's control channel at " + host_ + " port " + std::to_string(port_) +
                ": " + ec.message();
        return false;
    }
    // Exchange works on socket_, so the socket is stored before the sign-in. When the sign-in
    // fails it is dropped again, by Exchange or below, so that a socket left in socket_ has been
    // accepted by the relay.
    socket_ = std::move(socket);
    json answer;
    if (!Exchange(json{{"op", "auth"}, {"secret", secret_}}.dump(), answer, error)) return false;
    if (!Ok(answer)) {
        error = "the relay refused the control secret";
        socket_.reset();
        return false;
    }
    return true;
}

bool RelayControl::Exchange(const std::string& line, json& answer, std::string& error) {
    boost::system::error_code ec;
    // The buffer only refers to this string; it stays alive because Wait does not return before
    // the write has ended.
    const std::string out = line + "\n";
    Socket* s = socket_.get();
    asio::async_write(s->socket, asio::buffer(out),
                      [s](boost::system::error_code result, size_t) { s->done(result); });
    if (Wait(*s, ec)) {
        asio::async_read_until(s->socket, s->input, '\n',
                               [s](boost::system::error_code result, size_t) { s->done(result); });
        Wait(*s, ec);
    }
    if (ec) {
        error = "the relay's control channel failed: " + ec.message();
        // Dropped after any failure: an answer that arrived late would otherwise be read as the
        // answer to the next request.
        socket_.reset();
        return false;
    }
    // The read may have taken in bytes past the newline; getline removes one line and leaves the
    // rest in `input` for the next call.
    std::istream in(&socket_->input);
    std::string text;
    std::getline(in, text);
    // With exceptions off, bad JSON gives a discarded value, which is not an object and so fails
    // the test below.
    answer = json::parse(text, nullptr, false);
    if (!answer.is_object()) {
        error = "the relay's control channel answered something that is not a JSON object";
        socket_.reset();
        return false;
    }
    return true;
}

bool RelayControl::Request(const json& request, json& answer, std::string& error, bool* refused) {
    // Held for the whole round trip, so requests from several threads go one after another and
    // each gets its own answer.
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // A relay that just failed is not asked again at once, so that matchmaking does not wait on it per call.
    if (!socket_ && now - lastFailure_ < std::chrono::milliseconds(kRetryMs)) {
        error = lastError_;
        return false;
    }
    // A session the relay closed (idle for a minute) is found out on the first try; the second opens anew.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Only a failure on a kept session is worth a second try. With a stale one, attempt 0 has
        // fresh false and Exchange drops the socket; attempt 1 has fresh true and connects. A
        // failure on a fresh session ends the loop.
        const bool fresh = !socket_;
        if (fresh && !Connect(error)) break;
        if (Exchange(request.dump(), answer, error)) {
            if (Ok(answer)) return true;
            // A refusal is an answer from a working relay: the session stays open and no retry
            // pause starts. `refused` is written only here, so the caller must set it to false
            // beforehand.
            if (refused != nullptr) *refused = true;
            const auto e = answer.find("error");
            error = e != answer.end() && e->is_string() ? e->get<std::string>() : "refused";
            return false;
        }
        if (fresh) break;
    }
    lastFailure_ = now;
    lastError_ = error;
    return false;
}

// False covers both a refusal and an unreachable relay; only `error` tells them apart.
bool RelayControl::CreateRoom(int32_t token, int size, int bots, const std::vector<std::string>& names,
                              const std::vector<int32_t>& tickets, std::string& error) {
    json answer;
    return Request({{"op", "create_room"},
                    {"token", token},
                    {"size", size},
                    {"bots", bots},
                    {"names", names},
                    {"tickets", tickets}},
                   answer, error);
}

bool RelayControl::CloseRoom(int32_t token, std::string& error) {
    json answer;
    return Request({{"op", "close_room"}, {"token", token}}, answer, error);
}

// Keeps a refusal apart from a relay that gave no usable answer, which the other calls fold into
// one false.
RelayControl::Answer RelayControl::Transaction(int32_t ticket, const std::string& item, std::string& error) {
    json answer;
    bool refused = false;
    if (Request({{"op", "transaction"}, {"ticket", ticket}, {"item", item}}, answer, error, &refused))
        return Answer::Ok;
    return refused ? Answer::Refused : Answer::Unreachable;
}

// Appends to `results`. An answer without a list of results is a success that adds nothing.
bool RelayControl::TakeResults(std::vector<RelayRoomResult>& results, std::string& error) {
    json answer;
    if (!Request({{"op", "take_results"}}, answer, error)) return false;
    const auto list = answer.find("results");
    if (list == answer.end() || !list->is_array()) return true;
    for (const json& room : *list) {
        if (!room.is_object()) continue;
        // The room is added before its members are read, so one without a member list is kept with
        // none. Entries that are not objects are skipped.
        RelayRoomResult& r = results.emplace_back();
        r.token = Get<int32_t>(room, "token", 0);
        r.team_won = Get<int>(room, "team_won", -1);
        const auto members = room.find("members");
        if (members == room.end() || !members->is_array()) continue;
        for (const json& m : *members) {
            if (!m.is_object()) continue;
            // The values are matched by position, so their order must follow the fields of the
            // member struct.
            r.members.push_back({Get<int>(m, "id", 0), Get<int32_t>(m, "ticket", 0),
                                 Get<std::string>(m, "name", {}), Get<bool>(m, "bot", false),
                                 Get<int>(m, "team", -1), Get<int32_t>(m, "kills", 0),
                                 Get<int32_t>(m, "deaths", 0)});
        }
    }
    return true;
}
