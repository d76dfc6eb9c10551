/*
 * Runs the built game program as a child process with chosen arguments and judges it from outside,
 * by exit status and by what it wrote to stdout and stderr. Two parameterised suites feed it
 * command lines it must refuse, sharing one case type and one naming function; the single tests
 * cover accepted runs, from a few frames to whole battles. Determinism is checked by comparing the
 * state hash two separate runs print. No test depends on another, since each starts its own
 * processes.
 */
#include "Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

ProcessResult Brasmoria(const std::vector<std::string>& args) { return RunProcess(BRASMORIA_BIN, args); }

// Counts newline characters, so a last line without one is not counted. A result of 1 means one
// finished line.
int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

struct BadCommandLine {
    std::vector<std::string> args;
    // Text that must appear in stderr: the flag at fault, the refused value or part of the
    // message.
    const char* mentions;
};

// A readable test name from the arguments: "--speed -2" is speed_minus2.
std::string CaseName(const ::testing::TestParamInfo<BadCommandLine>& info) {
    // GoogleTest accepts only letters, digits and underscores here and needs names unique within a
    // suite, so the values are kept: "--window 100x50" gives window_100x50 and "--window wide"
    // gives window_wide.
    std::string name;
    for (const std::string& arg : info.param.args) {
        if (!name.empty()) name += '_';
        // Only a leading "--" is dropped. Later dashes are spelled out, so "--log-level loud"
        // becomes logminuslevel_loud.
        for (char c : arg.rfind("--", 0) == 0 ? arg.substr(2) : arg) {
            // The cast matters because std::isalnum is undefined for negative values other than
            // EOF, which a plain char can hold.
            if (std::isalnum(static_cast<unsigned char>(c)))
                name += c;
            else
                name += c == '-' ? "minus" : "_";
        }
    }
    return name;
}

class ProgramRejects : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(ProgramRejects, WithOneClearLineAndStatusTwo) {
    auto r = Brasmoria(GetParam().args);
    EXPECT_EQ(r.status, 2);
    // Exactly one line also rules out log output or a usage text printed beside the message.
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

INSTANTIATE_TEST_SUITE_P(
    BadFlags, ProgramRejects,
    ::testing::Values(
        BadCommandLine{{"--bogus"}, "--bogus"}, BadCommandLine{{"--speed", "fast"}, "--speed"},
        BadCommandLine{{"--speed", "-2"}, "--speed"}, BadCommandLine{{"--frames", "0"}, "--frames"},
        BadCommandLine{{"--seconds", "soon"}, "--seconds"},
        BadCommandLine{{"--log-level", "loud"}, "--log-level"}, BadCommandLine{{"--seed", "-1"}, "--seed"},
        BadCommandLine{{"--frames", "2", "--seconds", "1"}, "excludes"},
        BadCommandLine{{"--headless", "--scene", "NoSuchScene"}, "NoSuchScene"},
        BadCommandLine{{"--window", "100x50"}, "--window"}, BadCommandLine{{"--window", "wide"}, "--window"},
        BadCommandLine{{"--headless", "--screenshot", "x.png"}, "--screenshot"},
        BadCommandLine{{"--headless", "--multiplayer", "--relay", "127.0.0.1:0", "--relay-token", "5"},
                       "--relay: the port must be a number from 1 to 65535"},
        BadCommandLine{{"--headless", "--multiplayer", "--relay", "::1:25357", "--relay-token", "5"},
                       "--relay: an IPv6 address goes in brackets"},
        BadCommandLine{{"--headless", "--multiplayer", "--relay", "127.0.0.1:25357", "--relay-token", "1e3"},
                       "--relay-token: must be a whole number"},
        BadCommandLine{{"--headless", "--relay", "127.0.0.1:25357", "--relay-token", "5"},
                       "--relay requires --multiplayer"}),
    CaseName);

TEST(ProgramTest, HelpListsTheFlagsAndExitsZero) {
    auto r = Brasmoria({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--headless", "--seed", "--seconds", "--frames", "--speed", "--scene",
                             "--log-level", "--arena", "--robot", "--autopilot", "--window", "--fullscreen",
                             "--screenshot", "--mute", "--multiplayer", "--relay", "--relay-token"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

// Takes the 16 characters after the marker, or an empty string when the log has none. Two missing
// hashes would compare equal, so callers also check that a hash is not empty.
std::string StateHash(const std::string& log) {
    const std::string marker = "state hash: ";
    auto at = log.find(marker);
    return at == std::string::npos ? "" : log.substr(at + marker.size(), 16);
}

TEST(ProgramTest, AHeadlessRunLoadsTheSceneRunsItsTimeAndExitsZero) {
    // Two game seconds must come out as 120 frames, which is 60 frames per game second.
    auto r = Brasmoria({"--headless", "--scene", "Map1", "--seconds", "2", "--seed", "9"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("frames: 120, game time: 2.00 s"), std::string::npos) << r.err;
    auto frames = Brasmoria({"--headless", "--scene", "Map1", "--frames", "7", "--seed", "9"});
    // The comma ends the number, so a count such as 70 would not pass for 7.
    EXPECT_NE(frames.err.find("frames: 7,"), std::string::npos) << frames.err;
}

TEST(ProgramTest, TheSameSeedGivesTheSameStateInEveryProcess) {
    const std::vector<std::string> args = {"--headless", "--scene", "Map3", "--seconds", "3", "--seed", "42"};
    const std::string first = StateHash(Brasmoria(args).err);
    // Without this stop, two runs that both printed no hash would pass the comparison below.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(StateHash(Brasmoria(args).err), first);
}

TEST(ProgramTest, SpeedPacesTheVirtualClockAgainstTheWallClock) {
    // Half a game second at speed 2 cannot end sooner than a quarter of a wall second.
    const auto start = std::chrono::steady_clock::now();
    auto r = Brasmoria({"--headless", "--scene", "Map0", "--seconds", "0.5", "--speed", "2"});
    // The measured time includes starting and loading the program, so only a lower bound is
    // checked; an upper one would depend on the machine.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GE(wall, 0.25);
}

TEST(ProgramTest, OpeningTheSoundDeviceWritesNoLinesOfTheSoundLibrarysOwn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs the tests under xvfb-run)";
    // This run leaves out --headless, which is why the test needs a display.
    auto r = Brasmoria({"--frames", "2", "--window", "320x240"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
}

TEST(ProgramTest, SettingsComeFromAFileAndTheCommandLine) {
    // The value has no equals sign, so it cannot be split into a key and a value.
    auto bad = Brasmoria({"--headless", "--frames", "1", "--set", "nokey"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--set"), std::string::npos);
    auto missing = Brasmoria({"--headless", "--frames", "1", "--config", "/nonexistent/brasmoria.conf"});
    EXPECT_EQ(missing.status, 2);
    // One letter short of the key accepted below: a misspelt setting must stop the program, not be
    // ignored.
    auto unknown = Brasmoria({"--headless", "--frames", "1", "--set", "relay.fallback_tokn=321"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(Lines(unknown.err), 1) << unknown.err;
    EXPECT_NE(unknown.err.find("unknown setting 'relay.fallback_tokn'"), std::string::npos) << unknown.err;
    auto good = Brasmoria({"--headless", "--frames", "1", "--set", "relay.fallback_token=321"});
    EXPECT_EQ(good.status, 0) << good.err;
}

// The steps add up to 155 s, so 170 s leaves 15 s after the match in which a second ending would
// show. At 60 frames per second that is 10200 frames.
TEST(ProgramTest, TheBattleScreenPlaysAMatchToItsEndAndExitsZero) {
    // 0.5 + 0.5 + 1 s to the battle's creation, 3 s of countdown, 150 s of match.
    auto r = Brasmoria({"--headless", "--scene", "2_GameSceneMain", "--seconds", "170", "--seed", "4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
    const auto end = r.err.find("End game!");
    EXPECT_NE(end, std::string::npos) << r.err;
    // Searching on from one past the first hit proves the match ended only once.
    EXPECT_EQ(r.err.find("End game!", end + 1), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("frames: 10200, game time: 170.00 s"), std::string::npos) << r.err;
    auto again = Brasmoria({"--headless", "--scene", "2_GameSceneMain", "--seconds", "170", "--seed", "4"});
    EXPECT_EQ(StateHash(again.err), StateHash(r.err));
    EXPECT_FALSE(StateHash(r.err).empty());
}

}  // namespace

class BattleChoiceRejected : public ::testing::TestWithParam<BadCommandLine> {};

TEST_P(BattleChoiceRejected, WithOneClearLineAndStatusTwo) {
    // A fixed battle scene comes first, so each case adds only the choice under test.
    std::vector<std::string> args = {"--headless", "--scene", "2_GameSceneMain"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    auto r = Brasmoria(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

// Numbers that name no arena are refused by id, while a word that is no number is refused by flag.
INSTANTIATE_TEST_SUITE_P(UnknownIds, BattleChoiceRejected,
                         ::testing::Values(BadCommandLine{{"--arena", "9"}, "no arena 9"},
                                           BadCommandLine{{"--arena", "-1"}, "no arena -1"},
                                           BadCommandLine{{"--arena", "two"}, "--arena"},
                                           BadCommandLine{{"--robot", "UNIT_77"}, "UNIT_77"},
                                           BadCommandLine{{"--robot", "BOT_1"}, "BOT_1"}),
                         CaseName);

// A loopback port nothing listens on: one the kernel hands out, closed again.
int UnusedPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    // Stays 0 if bind or getsockname fails, which the caller checks before using it.
    int port = 0;
    // The address was zeroed, so it asks for port 0 and the kernel picks a free one; getsockname
    // then reads back which.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

TEST(ProgramTest, AHeadlessOnlineBattleWithNoRelayEndsWithStatusOneAndNeverLogsTheTicket) {
    const int port = UnusedPort();
    ASSERT_GT(port, 0);
    const std::string ticket = "48151623";
    auto r = Brasmoria({"--headless", "--multiplayer", "--relay", "127.0.0.1:" + std::to_string(port),
                        "--relay-token", ticket, "--seed", "2", "--speed", "max"});
    // Status 1 marks a battle that failed while running, as opposed to 2 for a refused command
    // line.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Log lines share stderr here, so the program's own messages are counted by their prefix
    // instead of by Lines.
    int programLines = 0;
    for (size_t at = r.err.find("brasmoria: "); at != std::string::npos;
         at = r.err.find("brasmoria: ", at + 1))
        ++programLines;
    EXPECT_EQ(programLines, 1) << r.err;
    EXPECT_NE(r.err.find("brasmoria: the connection to the relay was lost"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Connection lost"), std::string::npos) << r.err;
    // The IPv4 address is expected in its IPv6-mapped form.
    EXPECT_NE(r.err.find("relay at ::ffff:127.0.0.1 port " + std::to_string(port)), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find(ticket), std::string::npos) << r.err;
    // Given up within the connection watchdog's 10 s, not at the battle's end.
    std::smatch time;
    ASSERT_TRUE(std::regex_search(r.err, time, std::regex(R"(lost after ([0-9.]+) game seconds)"))) << r.err;
    // The limit is in game seconds, so it holds at any --speed; 11 leaves one second over the
    // watchdog's 10.
    EXPECT_LT(std::stod(time[1]), 11);
}

TEST(ProgramTest, AnAutopilotBattlePrintsTheRankedTableOfSixAndExitsZero) {
    auto r = Brasmoria({"--headless", "--scene", "2_GameSceneMain", "--arena", "2", "--robot", "UNIT_1",
                        "--autopilot", "--seed", "11", "--speed", "max"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Rank  Name", 0), 0u) << r.out;
    // The newline before and the space after tie each number to the start of a row, so a score or
    // a rank like 10 cannot match.
    for (const char* rank : {"\n1 ", "\n2 ", "\n3 ", "\n4 ", "\n5 ", "\n6 "})
        EXPECT_NE(r.out.find(rank), std::string::npos) << rank << "\n" << r.out;
    EXPECT_EQ(r.out.find("\n7 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Local player"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("<- you"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nGears: "), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("End game!"), std::string::npos);
}
