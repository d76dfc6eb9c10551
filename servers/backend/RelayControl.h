#pragma once
// The backend's end of the relay's control channel: one JSON object per line over TCP, authenticated
// with the relay's secret (servers/relay/ControlChannel.h). Blocking, one request at a time; the session
// is opened on first use and again after a failure.
#include <boost/system/error_code.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct RelayMemberResult {
    int id = 0;
    int32_t ticket = 0;  // the ticket its human joined with; 0: none
    std::string name;
    bool bot = false;
    int team = -1;
    int32_t kills = 0;
    int32_t deaths = 0;
};

struct RelayRoomResult {
    int32_t token = 0;
    int team_won = -1;  // -1: no winner
    std::vector<RelayMemberResult> members;
};

class RelayControl {
public:
    // `host`:`port` of the control channel; the secret is never logged.
    RelayControl(std::string host, int port, std::string secret);
    ~RelayControl();

    // `tickets`: one per player, each that player's token for the room.
    bool CreateRoom(int32_t token, int size, int bots, const std::vector<std::string>& names,
                    const std::vector<int32_t>& tickets, std::string& error);
    bool CloseRoom(int32_t token, std::string& error);
    enum class Answer { Ok, Refused, Unreachable };
    // The purchase of the member that joined with `ticket`; Refused when no member of the room holds it.
    Answer Transaction(int32_t ticket, const std::string& item, std::string& error);
    // The results of the rooms whose match ended since the last call.
    bool TakeResults(std::vector<RelayRoomResult>& results, std::string& error);

private:
    // Sends one request and reads its answer; {"ok":false} is a failure with the relay's error.
    bool Request(const nlohmann::json& request, nlohmann::json& answer, std::string& error,
                 bool* refused = nullptr);
    bool Exchange(const std::string& line, nlohmann::json& answer, std::string& error);
    bool Connect(std::string& error);
    struct Socket;
    static bool Wait(Socket& socket, boost::system::error_code& ec);

    std::string host_;
    int port_;
    std::string secret_;
    std::mutex mutex_;
    std::unique_ptr<Socket> socket_;
    std::chrono::steady_clock::time_point lastFailure_{};
    std::string lastError_;
};
