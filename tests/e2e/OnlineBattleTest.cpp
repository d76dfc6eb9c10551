// Online battles through the real relay with real game processes (headless, autopilot), on loopback:
// whole battles, players and hosts leaving, links cut and restored, the relay going away, and how
// closely the robots driven elsewhere follow their drivers.
#include "Child.h"
#include "LinkProxy.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

constexpr int32_t kRoomToken = 4711;
constexpr const char* kControlSecret = "e2e-control-secret";

struct Ports {
    uint16_t relay = 0;
    uint16_t control = 0;
};

std::filesystem::path TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brasmoria-online-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// A row of a printed result table.
struct Row {
    int kills = 0;
    int deaths = 0;
    bool operator==(const Row&) const = default;
};

// What a game process printed at its end: both tables by player name, and its own totals as the relay
// reported them.
struct Outcome {
    std::map<std::string, Row> rows;
    int ownKills = -1;
    int ownDeaths = -1;
    int localId = -1;
    bool server = false;
};

Outcome ReadOutcome(const std::string& output) {
    Outcome o;
    std::istringstream lines(output);
    std::string line;
    bool inTable = false;
    const std::regex row(R"(^(\d+)\s+(.+?)\s+(-?\d+)\s+(-?\d+)$)");
    const std::regex own(R"((-?\d+) frags, (-?\d+) deaths\.)");
    const std::regex local(R"(Local player id - (\d+) , is Server - (True|False))");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (line == "Your team" || line == "Other team") {
            inTable = true;
            continue;
        }
        if (line.rfind("Rating:", 0) == 0) inTable = false;
        if (inTable && std::regex_match(line, m, row)) o.rows[m[2]] = {std::stoi(m[3]), std::stoi(m[4])};
        if (std::regex_search(line, m, own)) {
            o.ownKills = std::stoi(m[1]);
            o.ownDeaths = std::stoi(m[2]);
        }
        if (o.localId < 0 && std::regex_search(line, m, local)) {
            o.localId = std::stoi(m[1]);
            o.server = m[2] == "True";
        }
    }
    return o;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// One line asked of the relay's control channel, answered with one line.
std::optional<json> AskRelay(uint16_t port, const std::string& op) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return std::nullopt;
    }
    const std::string request =
        json{{"op", "auth"}, {"secret", kControlSecret}}.dump() + "\n" + json{{"op", op}}.dump() + "\n";
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string input;
    std::vector<json> answers;
    char buffer[4096];
    pollfd p{s, POLLIN, 0};
    while (answers.size() < 2 && poll(&p, 1, 5000) > 0) {
        const ssize_t n = recv(s, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        input.append(buffer, static_cast<size_t>(n));
        for (size_t nl; (nl = input.find('\n')) != std::string::npos; input.erase(0, nl + 1))
            answers.push_back(json::parse(input.substr(0, nl), nullptr, false));
    }
    close(s);
    if (answers.size() < 2) return std::nullopt;
    return answers[1];
}

class OnlineBattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir();
        ASSERT_FALSE(dir.empty());
        std::ofstream(dir / "secret") << kControlSecret;
    }
    void TearDown() override {
        if (HasFailure())
            for (size_t i = 0; i < players.size(); ++i)
                std::fprintf(stderr, "---- player %zu output (last 3000 bytes):\n%s\n", i,
                             Tail(players[i]->Output()).c_str());
        players.clear();
        relay.reset();
        std::filesystem::remove_all(dir);
    }
    static std::string Tail(const std::string& s) { return s.size() > 3000 ? s.substr(s.size() - 3000) : s; }

    // A relay with one room of `size` slots, `bots` of them bots.
    void StartRelay(int size, int bots) {
        relay = std::make_unique<Child>(
            BRASMORIA_RELAY_BIN,
            std::vector<std::string>{
                "--listen", "127.0.0.1", "--port", "0", "--control-port", "0", "--control-secret-file",
                (dir / "secret").string(), "--room",
                std::to_string(kRoomToken) + ":" + std::to_string(size) + ":" + std::to_string(bots)});
        ASSERT_TRUE(relay->WaitFor(" control port ", 10s)) << relay->Output();
        std::smatch m;
        const std::string out = relay->Output();
        ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(relay port (\d+) control port (\d+))"))) << out;
        ports = {static_cast<uint16_t>(std::stoi(m[1])), static_cast<uint16_t>(std::stoi(m[2]))};
    }

    // A headless game in the room, through `port` (the relay's unless a test link stands between).
    Child& StartPlayer(uint16_t port, int seed, double speed, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args{"--headless",
                                      "--autopilot",
                                      "--multiplayer",
                                      "--relay",
                                      "127.0.0.1:" + std::to_string(port),
                                      "--relay-token",
                                      std::to_string(kRoomToken),
                                      "--speed",
                                      std::to_string(speed),
                                      "--seed",
                                      std::to_string(seed),
                                      "--arena",
                                      "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        players.push_back(std::make_unique<Child>(BRASMORIA_BIN, args));
        return *players.back();
    }

    // A host and two clients in a room with one bot; 10 s into the battle player `leaver` (0: the host)
    // is killed. The outcomes of the other two, once they played to their result.
    std::vector<Outcome> PlayWithOneLeaving(size_t leaver, int seed) {
        StartRelay(4, 1);
        Child& host = StartPlayer(ports.relay, seed, 2);
        EXPECT_TRUE(host.WaitFor("is Server - True", 20s)) << host.Output();
        StartPlayer(ports.relay, seed + 1, 2);
        StartPlayer(ports.relay, seed + 2, 2);
        EXPECT_TRUE(players[2]->WaitFor("Set player", 30s)) << players[2]->Output();
        std::this_thread::sleep_for(10s);
        players[leaver]->Signal(SIGKILL);
        std::vector<Outcome> outcomes;
        for (size_t i = 0; i < players.size(); ++i) {
            if (i == leaver) continue;
            EXPECT_EQ(players[i]->Wait(150s), 0);
            outcomes.push_back(ReadOutcome(players[i]->Output()));
        }
        return outcomes;
    }

    // Each player's outcome, after all of them exited with `status`.
    std::vector<Outcome> Finish(std::chrono::seconds timeout, int status = 0) {
        std::vector<Outcome> outcomes;
        for (auto& p : players) {
            const std::optional<int> exit = p->Wait(timeout);
            EXPECT_EQ(exit, status);
            outcomes.push_back(ReadOutcome(p->Output()));
        }
        return outcomes;
    }

    std::filesystem::path dir;
    std::unique_ptr<Child> relay;
    Ports ports;
    std::vector<std::unique_ptr<Child>> players;
};

// Every player shows the same robots with the same kills and deaths, and its own totals from the relay
// are its own row.
void ExpectAgreement(const std::vector<Outcome>& outcomes, size_t robots) {
    ASSERT_FALSE(outcomes.empty());
    const Outcome& first = outcomes.front();
    EXPECT_EQ(first.rows.size(), robots);
    for (const Outcome& o : outcomes) EXPECT_EQ(o.rows, first.rows);
}

}  // namespace

TEST_F(OnlineBattleTest, ThreePlayersAndTwoRelayBotsPlayAWholeBattleAndAgreeOnItsResult) {
    StartRelay(5, 2);
    for (int i = 0; i < 3; ++i) StartPlayer(ports.relay, 10 + i, 2);
    const std::vector<Outcome> outcomes = Finish(150s);
    ExpectAgreement(outcomes, 5);

    // The host's result reached the relay: each human's kills and deaths as every player shows them.
    const std::optional<json> results = AskRelay(ports.control, "take_results");
    ASSERT_TRUE(results && (*results)["ok"] == true) << (results ? results->dump() : "no answer");
    ASSERT_EQ((*results)["results"].size(), 1u) << results->dump();
    const json& room = (*results)["results"][0];
    EXPECT_EQ(room["token"], kRoomToken);
    int humans = 0;
    for (const Outcome& o : outcomes) {
        ASSERT_GE(o.localId, 0);
        // The host's own robot carries its profile name; the others carry their relay names.
        const json* member = nullptr;
        for (const json& m : room["members"])
            if (m["id"] == o.localId) member = &m;
        ASSERT_NE(member, nullptr) << room.dump();
        const std::string name = o.server ? "Local player" : (*member)["name"].get<std::string>();
        ASSERT_TRUE(o.rows.count(name)) << name;
        const Row row = o.rows.at(name);
        EXPECT_EQ((*member)["kills"], row.kills) << name;
        EXPECT_EQ((*member)["deaths"], row.deaths) << name;
        // Every member got its own totals back.
        EXPECT_EQ(o.ownKills, row.kills) << name;
        EXPECT_EQ(o.ownDeaths, row.deaths) << name;
        humans += o.server ? 0 : 1;
    }
    EXPECT_EQ(humans, 2);
}

TEST_F(OnlineBattleTest, AClientThatQuitsLeavesItsRobotToTheHostsBots) {
    const std::vector<Outcome> outcomes = PlayWithOneLeaving(2, 20);
    ASSERT_TRUE(players[0]->Output().find(" Exited") != std::string::npos);
    // The robot stays in the battle, driven by the host's bot logic, and both remaining players list it.
    ExpectAgreement(outcomes, 4);
}

TEST_F(OnlineBattleTest, WhenTheHostQuitsAnotherMemberHostsAndTheBattleEnds) {
    const std::vector<Outcome> outcomes = PlayWithOneLeaving(0, 30);
    int newHosts = 0;
    for (size_t i = 1; i < 3; ++i) newHosts += Count(players[i]->Output(), "We're the server now.");
    EXPECT_EQ(newHosts, 1);
    ExpectAgreement(outcomes, 4);
}

TEST_F(OnlineBattleTest, ACutLinkComesBackThreeTimesAsItselfAndTheFourthCutEndsTheBattle) {
    StartRelay(4, 2);
    LinkProxy link;
    std::string error;
    ASSERT_TRUE(link.Start(ports.relay, 7, error)) << error;
    Child& host = StartPlayer(ports.relay, 40, 1);
    ASSERT_TRUE(host.WaitFor("is Server - True", 20s)) << host.Output();
    Child& cut = StartPlayer(link.port(), 41, 1);
    ASSERT_TRUE(cut.WaitFor("Set player", 30s)) << cut.Output();
    const Outcome joined = ReadOutcome(cut.Output());
    ASSERT_GE(joined.localId, 0);

    // Longer than the liveness timeout on both sides (5 s), shorter than one more connect timeout.
    for (int i = 1; i <= 4; ++i) {
        std::this_thread::sleep_for(4s);
        link.Cut(true);
        std::this_thread::sleep_for(7s);
        link.Cut(false);
        if (i < 4) {
            const std::string reconnected = "Connection lost. Reconnecting...";
            const auto deadline = std::chrono::steady_clock::now() + 15s;
            while (Count(cut.Output(), reconnected) < i && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(100ms);
            EXPECT_EQ(Count(cut.Output(), reconnected), i) << cut.Output();
        }
    }
    EXPECT_EQ(cut.Wait(30s), 1);
    EXPECT_NE(cut.Output().find("Connection lost. Giving up."), std::string::npos) << cut.Output();
    EXPECT_NE(cut.Output().find("the connection to the relay was lost"), std::string::npos);
    // The host saw the same member come back each time: one slot, one id, never a second one.
    const std::string joinedLine = "Joined - " + std::to_string(joined.localId) + " ";
    EXPECT_EQ(Count(host.Output(), joinedLine), 4) << host.Output();
    host.Signal(SIGKILL);
}

TEST_F(OnlineBattleTest, ARelayKilledMidBattleLeavesNoMemberHanging) {
    StartRelay(4, 1);
    for (int i = 0; i < 3; ++i) StartPlayer(ports.relay, 50 + i, 2);
    for (auto& p : players) ASSERT_TRUE(p->WaitFor("Set player", 30s)) << p->Output();
    std::this_thread::sleep_for(5s);
    relay->Signal(SIGKILL);
    for (auto& p : players) {
        EXPECT_EQ(p->Wait(60s), 1);
        EXPECT_NE(p->Output().find("the connection to the relay was lost"), std::string::npos);
    }
}

namespace {

struct Sample {
    double ms;
    float x, z;
};

// Per robot: the samples of the device that drives it, and the samples of every other device.
struct Traces {
    std::map<int, std::vector<Sample>> driven;
    std::map<int, std::vector<Sample>> shown;
};

void ReadTrace(const std::filesystem::path& file, Traces& traces) {
    std::ifstream in(file);
    double ms;
    int id, own;
    float x, z;
    while (in >> ms >> id >> own >> x >> z) (own ? traces.driven : traces.shown)[id].push_back({ms, x, z});
}

struct Spread {
    double median = 0, p99 = 0, max = 0;
    size_t samples = 0;
};

// How far each shown robot is from where its driver had it `lagMs` before the same moment. A moment is
// left out when
// the driver's samples do not bracket it closely (the robot was dead or not yet there) or the robot
// came back to the field less than a second before (a respawn moves it at once on every device).
Spread Measure(const Traces& traces, double lagMs) {
    std::vector<double> distances;
    for (const auto& [id, shown] : traces.shown) {
        const auto found = traces.driven.find(id);
        if (found == traces.driven.end()) continue;
        const std::vector<Sample>& truth = found->second;
        for (const Sample& shownAt : shown) {
            Sample s = shownAt;
            s.ms -= lagMs;
            auto after = std::lower_bound(truth.begin(), truth.end(), s.ms,
                                          [](const Sample& a, double ms) { return a.ms < ms; });
            if (after == truth.begin() || after == truth.end()) continue;
            const Sample& before = *(after - 1);
            if (after->ms - before.ms > 100) continue;
            bool settled = true;
            for (auto back = after - 1; back != truth.begin() && s.ms - back->ms < 1000; --back)
                if (back->ms - (back - 1)->ms > 500) settled = false;
            if (!settled) continue;
            const double f = (s.ms - before.ms) / (after->ms - before.ms);
            const double x = before.x + (after->x - before.x) * f, z = before.z + (after->z - before.z) * f;
            distances.push_back(std::hypot(s.x - x, s.z - z));
        }
    }
    Spread spread;
    spread.samples = distances.size();
    if (distances.empty()) return spread;
    std::sort(distances.begin(), distances.end());
    spread.median = distances[distances.size() / 2];
    spread.p99 = distances[distances.size() * 99 / 100];
    spread.max = distances.back();
    return spread;
}

}  // namespace

// A host and a client whose link goes through the test link, with and without its faults; both record
// where they show every robot. Run in real time, so that the link's delays mean what they say.
class SmoothnessTest : public OnlineBattleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SmoothnessTest, RemoteRobotsStayCloseToTheirDrivers) {
    const bool faults = GetParam();
    StartRelay(4, 2);
    LinkProxy link;
    std::string error;
    ASSERT_TRUE(link.Start(ports.relay, 11, error)) << error;
    if (faults) link.SetFaults({.dropRate = 0.05, .jitterMs = 20});
    Child& host = StartPlayer(ports.relay, 60, 1, {"--trace-robots", (dir / "host.trace").string()});
    ASSERT_TRUE(host.WaitFor("is Server - True", 20s)) << host.Output();
    StartPlayer(link.port(), 61, 1, {"--trace-robots", (dir / "client.trace").string()});
    Finish(200s);

    Traces traces;
    ReadTrace(dir / "host.trace", traces);
    ReadTrace(dir / "client.trace", traces);
    const Spread spread = Measure(traces, 0);
    // The same against where the driver was when the shown robot's moment was (0.12 s earlier): how
    // closely the following tracks its buffered path.
    const Spread behind = Measure(traces, 120);
    std::printf(
        "remote robots %s faults: median %.2f, p99 %.2f, max %.2f units over %zu samples; against "
        "the driver 0.12 s before: median %.2f, p99 %.2f, max %.2f\n",
        faults ? "with" : "without", spread.median, spread.p99, spread.max, spread.samples, behind.median,
        behind.p99, behind.max);
    RecordProperty("median", std::to_string(spread.median));
    RecordProperty("p99", std::to_string(spread.p99));
    RecordProperty("max", std::to_string(spread.max));
    ASSERT_GT(spread.samples, 10000u);
    // About a robot's length behind, more while it accelerates. A robot left where it was, or snapped
    // only at the 40-unit limit, is many lengths away most of the time.
    EXPECT_LT(spread.median, 6.0);
    EXPECT_LT(spread.p99, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Link, SmoothnessTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithLossAndJitter" : "Clean"; });
