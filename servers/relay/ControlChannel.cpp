/*
 * Runs the relay's line-based control sessions: it accepts TCP connections, gathers bytes until a
 * line is whole, and turns each line into a call on the shared RelayCore and one JSON answer.
 * Service does the socket work and passes lines to Handle, which knows nothing of sockets and
 * reports through two flags whether the session is authenticated and whether it must end. Sessions
 * marked as closing are removed at the end of the same Service call, and Expire removes the silent
 * ones. The owner is expected to call both again and again, as neither waits.
 */
#include "ControlChannel.h"

#include "platform/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using nlohmann::json;

namespace {
std::string Error(std::string_view text) { return json{{"ok", false}, {"error", text}}.dump(); }

// Compares without stopping at the first difference, so timing tells nothing about the secret.
bool SameSecret(std::string_view given, std::string_view secret) {
    // Without a configured secret nobody can authenticate, and the modulo below would divide by
    // zero.
    if (secret.empty()) return false;
    // A wrong length already counts as a difference. Otherwise "abab" would pass for the secret
    // "ab", since the index into the secret wraps round.
    unsigned char diff = given.size() == secret.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ secret[i % secret.size()]);
    return diff == 0;
}

// Leaves `out` untouched when the key is missing or not an integer, so a caller can preset a
// default for an optional key. A number written as 1.0 is a float to the parser and is refused.
bool Int(const json& j, const char* key, int64_t& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int64_t>();
    return true;
}

json Results(std::vector<RoomResult> results) {
    json list = json::array();
    for (const RoomResult& r : results) {
        json members = json::array();
        for (const MemberResult& m : r.members) {
            json member = {{"id", m.id},     {"name", m.name},   {"bot", m.bot},
                           {"team", m.team}, {"kills", m.kills}, {"deaths", m.deaths}};
            // A ticket of 0 means the member joined without one, so the key is left out instead of
            // sending a 0 that looks like a ticket.
            if (m.ticket != 0) member["ticket"] = m.ticket;
            members.push_back(std::move(member));
        }
        list.push_back({{"token", r.token}, {"team_won", r.team_won}, {"members", std::move(members)}});
    }
    return list;
}
}  // namespace

// The core and the clock are held by reference and must outlive the channel.
ControlChannel::ControlChannel(RelayCore& core, const RelayClock& clock, std::string secret)
    : core_(core), clock_(clock), secret_(std::move(secret)) {}

bool ControlChannel::Listen(const NetAddress& address, std::string& error) {
    return listener_.Listen(address, error);
}

void ControlChannel::AddPollEntries(std::vector<PollEntry>& entries) const {
    if (listener_.isOpen()) entries.push_back({listener_.handle()});
    // The second field is true only while answer bytes are still queued for that session.
    for (const auto& s : sessions_) entries.push_back({s->stream.handle(), s->stream.queued() > 0});
}

// Parsing runs without exceptions: bad JSON comes back as a discarded value and is answered as an
// error. Such a line ends a session that is not authenticated, while an authenticated one may go
// on. After a successful auth a second "auth" matches none of the operations and gets "unknown
// op".
std::string ControlChannel::Handle(std::string_view line, bool& authenticated, bool& close) {
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("op") ||
        !request["op"].is_string()) {
        close = !authenticated;
        return Error("a request is one JSON object with an \"op\"");
    }
    const std::string op = request["op"].get<std::string>();
    if (!authenticated) {
        auto secret = request.find("secret");
        if (op == "auth" && secret != request.end() && secret->is_string() &&
            SameSecret(secret->get_ref<const std::string&>(), secret_)) {
            authenticated = true;
            return json{{"ok", true}}.dump();
        }
        close = true;
        Debug::LogWarning("Control session refused: not authenticated.");
        return Error("not authenticated");
    }
    int64_t token = 0;
    if (op == "create_room") {
        RoomSpec spec;
        int64_t size = 0, bots = 0;
        if (!Int(request, "token", token) || !Int(request, "size", size))
            return Error("create_room needs token and size");
        // The result is ignored on purpose: without "bots" the preset 0 stays.
        Int(request, "bots", bots);
        spec.token = static_cast<int32_t>(token);
        // Clamped before narrowing, so that a huge number cannot wrap into a valid one: 4294967298
        // would become 2, but becomes 64 here. Values below the range end as -1, which CreateRoom
        // refuses.
        spec.size = static_cast<int>(std::clamp<int64_t>(size, -1, 64));
        spec.bots = static_cast<int>(std::clamp<int64_t>(bots, -1, 64));
        if (auto names = request.find("names"); names != request.end() && names->is_array()) {
            // An entry that is not a string becomes an empty name rather than being skipped,
            // because the position in the list is the member's slot. CreateRoom gives an empty
            // name its default.
            for (const json& n : *names)
                spec.names.push_back(n.is_string() ? n.get<std::string>() : std::string());
        }
        if (auto tickets = request.find("tickets"); tickets != request.end()) {
            if (!tickets->is_array() || tickets->size() > RelayWire::MaxPlayers)
                return Error("tickets is a list of at most 16 numbers");
            for (const json& t : *tickets) {
                // The number must survive the trip through 32 bits: 4294967301 would come back as
                // 5 and is refused.
                if (!t.is_number_integer() || t.get<int64_t>() != static_cast<int32_t>(t.get<int64_t>()))
                    return Error("a ticket is a 32-bit number");
                spec.tickets.push_back(static_cast<int32_t>(t.get<int64_t>()));
            }
        }
        std::string error;
        // The token gets the same 32-bit check. When it fails, CreateRoom does not run and `error`
        // stays empty, hence the text "bad token".
        if (token != spec.token || !core_.CreateRoom(spec, error))
            return Error(error.empty() ? "bad token" : error);
        return json{{"ok", true}}.dump();
    }
    if (op == "close_room") {
        if (!Int(request, "token", token) || !core_.CloseRoom(static_cast<int32_t>(token)))
            return Error("no such room");
        return json{{"ok", true}}.dump();
    }
    if (op == "transaction") {
        int64_t player = -1, ticket = 0;
        // With a valid "ticket" and "item" the request is settled by the ticket alone, even if it
        // fails; the token and player form is tried only when one of them is missing.
        auto item = request.find("item");
        // The backend names the buyer by its ticket; the relay knows its slot.
        if (Int(request, "ticket", ticket) && item != request.end() && item->is_string()) {
            std::string error;
            if (ticket != static_cast<int32_t>(ticket) ||
                !core_.TicketTransaction(static_cast<int32_t>(ticket), item->get<std::string>(), error))
                return Error(error.empty() ? "bad ticket" : error);
            return json{{"ok", true}}.dump();
        }
        if (!Int(request, "token", token) || !Int(request, "player", player) || item == request.end() ||
            !item->is_string()) {
            return Error("transaction needs ticket and item, or token, player and item");
        }
        std::string error;
        if (!core_.Transaction(static_cast<int32_t>(token),
                               static_cast<int>(std::clamp<int64_t>(player, -1, 64)),
                               item->get<std::string>(), error)) {
            return Error(error);
        }
        return json{{"ok", true}}.dump();
    }
    // Taking empties the core's list, so a result appears in one answer and not in the next.
    if (op == "take_results") return json{{"ok", true}, {"results", Results(core_.TakeResults())}}.dump();
    if (op == "stats") {
        // "dropped" is the sum of the drop reasons and already includes the three listed after it;
        // bad frames and rejected streams are counted apart from it.
        const RelayStats& s = core_.stats();
        return json{{"ok", true},
                    {"rooms", core_.RoomCount()},
                    {"datagrams", s.datagrams.load()},
                    {"frames", s.frames.load()},
                    {"forwarded", s.forwarded.load()},
                    {"joined", s.joined.load()},
                    {"timed_out", s.timedOut.load()},
                    {"dropped", s.Dropped()},
                    {"dropped_room_full", s.droppedRoomFull.load()},
                    {"dropped_rate_limited", s.droppedRateLimited.load()},
                    {"dropped_over_budget", s.droppedOverBudget.load()},
                    {"bad_frames", s.badFrames.load()},
                    {"rejected_streams", s.rejectedStreams.load()}}
            .dump();
    }
    return Error("unknown op");
}

void ControlChannel::Service() {
    TcpStream accepted;
    NetAddress peer;
    while (listener_.isOpen() && listener_.Accept(accepted, &peer)) {
        if (sessions_.size() >= MaxSessions) {
            Debug::LogWarning("Control session from {} refused: too many sessions.", peer.ToString());
            continue;
        }
        auto s = std::make_unique<Session>();
        s->stream = std::move(accepted);
        s->peer = peer;
        // The time of the connection stands in for a first line, so the auth timeout runs from
        // here.
        s->lastLine = clock_.NowMs();
        sessions_.push_back(std::move(s));
    }
    char buffer[4096];
    for (auto& s : sessions_) {
        if (s->closing) continue;
        for (;;) {
            NetIo io = s->stream.Read(buffer, sizeof(buffer));
            if (io.status == NetStatus::WouldBlock) break;
            if (io.status != NetStatus::Ok) {
                s->closing = true;
                break;
            }
            s->input.append(buffer, io.bytes);
            // TCP keeps no line borders: one read may bring half a line or several. Whole lines
            // are answered in order and the rest waits in `input`. A line that closes the session
            // also stops the lines behind it from being handled.
            size_t nl;
            while (!s->closing && (nl = s->input.find('\n')) != std::string::npos) {
                bool close = false;
                std::string answer =
                    Handle(std::string_view(s->input).substr(0, nl), s->authenticated, close);
                answer += '\n';
                // Erased only after Handle has returned, since Handle was given a view into this
                // buffer.
                s->input.erase(0, nl + 1);
                s->lastLine = clock_.NowMs();
                if (!s->stream.Write(answer.data(), answer.size())) close = true;
                s->closing = close;
            }
            // Checked after the whole lines are taken out, so it limits the unfinished line and
            // not the number of requests sent at once.
            if (s->input.size() > MaxLine) s->closing = true;
            if (s->closing) break;
        }
        if (!s->stream.Flush()) s->closing = true;
    }
    std::erase_if(sessions_, [](const std::unique_ptr<Session>& s) {
        if (!s->closing) return false;
        // A last try to send the queued answer, such as the reason for a refusal, before the
        // session is destroyed.
        s->stream.Flush();
        return true;
    });
}

void ControlChannel::Expire() {
    const int32_t now = clock_.NowMs();
    std::erase_if(sessions_, [&](const std::unique_ptr<Session>& s) {
        // Subtracting as unsigned keeps the span right when the millisecond clock wraps: from
        // 2147483647 to -2147483648 is 1 ms. Bytes without a line end do not move `lastLine`, so a
        // slow trickle does not hold a session open.
        const int32_t silent =
            static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(s->lastLine));
        if (silent <= (s->authenticated ? IdleTimeoutMs : AuthTimeoutMs)) return false;
        Debug::LogWarning("Control session from {} closed: {} for {} s.", s->peer.ToString(),
                          s->authenticated ? "no request" : "not authenticated",
                          (s->authenticated ? IdleTimeoutMs : AuthTimeoutMs) / 1000);
        s->stream.Flush();
        return true;
    });
}
