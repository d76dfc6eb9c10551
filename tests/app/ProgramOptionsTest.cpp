// The online flags of the brasmoria program: what a good command line fills in (down to what the battle
// reads through GameInfo), and that a bad one is refused with one line and status 2, never echoing the
// room ticket.
#include "app/ProgramOptions.h"
#include "battle/match/GameInfo.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What one run of the parser gave back. An empty status means the command line was accepted; a
// value is the exit status for a refused one. err holds what reached stderr during that run.
struct Parsed {
    std::optional<int> status;
    ProgramOptions options;
    std::string err;
};

// Builds an argv the way main would get it. The arguments are taken by value because argv points
// into the strings' own buffers, so the copies have to live until the parser returns. The program
// name is inserted before the pointers are taken, since an insertion can move the strings and
// leave earlier pointers dangling.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "brasmoria");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    testing::internal::CaptureStderr();
    p.status = ParseProgramOptions(static_cast<int>(argv.size()), argv.data(), p.options);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

// The profile store of a fresh engine, as the program starts with it.
class ProgramOptionsTest : public ::testing::Test {
protected:
    // The settings are static and outlast a single test, so values stored by an earlier one are
    // dropped before the profile is read.
    void SetUp() override { Settings::Clear(); }
    // Puts back the two profile fields that decide between a local and a relay battle. The manager
    // is shared, so without this the address and ticket of one case could answer for the next. The
    // arena and the robot are not reset here.
    PlayerInfoManager& FreshProfile() {
        PlayerInfoManager& profile = *PlayerInfoManager::inst();
        profile.singlePlayer = true;
        profile.gameStartedEventData.reset();
        return profile;
    }
    Engine engine;
};

// An accepted command line and what must come out of it. An empty ip stands for a host name whose
// loopback address may be either IPv4 or IPv6.
struct GoodCase {
    std::vector<std::string> args;
    std::string ip;
    int port;
    int32_t token;
};

TEST_F(ProgramOptionsTest, ARelayAddressAndTicketAreReadAsTheBattleWillAskForThem) {
    // An IPv4 address comes out in its IPv6-mapped form, and an IPv6 one loses its brackets. Ports
    // 1 and 65535 and the two int32 limits are accepted as the ends of their ranges; the negative
    // ticket also shows that a value starting with a dash is not taken for another flag.
    const std::vector<GoodCase> cases = {
        {{"--relay", "127.0.0.1:25357", "--relay-token", "5"}, "::ffff:127.0.0.1", 25357, 5},
        {{"--relay", "192.0.2.7:1", "--relay-token", "-2147483648"}, "::ffff:192.0.2.7", 1, INT32_MIN},
        {{"--relay", "[::1]:65535", "--relay-token", "2147483647"}, "::1", 65535, INT32_MAX},
        {{"--relay", "[2001:db8::5]:4000", "--relay-token", "0"}, "2001:db8::5", 4000, 0},
        {{"--relay", "localhost:4000", "--relay-token", "777"}, "", 4000, 777},  // whichever loopback
    };
    for (const GoodCase& c : cases) {
        std::vector<std::string> args = {"--multiplayer"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.args[1]);
        Parsed p = Parse(args);
        // This asks whether a status is present, not whether it is zero: an optional holding 0
        // would fail here too.
        ASSERT_FALSE(p.status) << p.err;
        EXPECT_TRUE(p.err.empty()) << p.err;
        EXPECT_TRUE(p.options.multiplayer);
        // Which loopback the name resolves to depends on the machine, so both spellings pass.
        if (c.ip.empty())
            EXPECT_TRUE(p.options.relayIp == "::ffff:127.0.0.1" || p.options.relayIp == "::1")
                << p.options.relayIp;
        else
            EXPECT_EQ(p.options.relayIp, c.ip);
        EXPECT_EQ(p.options.relayPort, c.port);
        EXPECT_EQ(p.options.relayToken, c.token);

        // The second half carries the same values through the profile to GameInfo, so a field that
        // is parsed well but not handed over is noticed as well.
        ApplyBattleChoice(p.options, FreshProfile());
        EXPECT_FALSE(GamePlay::GameInfo::IsSinglePlayer());
        EXPECT_EQ(GamePlay::GameInfo::GetIp(), p.options.relayIp);
        EXPECT_EQ(GamePlay::GameInfo::GetPort(), c.port);
        EXPECT_EQ(GamePlay::GameInfo::GetToken(), c.token);
    }
}

// With no relay given, gameStartedEventData stays empty and GameInfo answers with its fallback
// address, port and token, although the battle is still a multiplayer one.
TEST_F(ProgramOptionsTest, MultiplayerWithoutARelayTakesTheFallbacksAndArenaAndRobotGoToTheProfile) {
    Parsed p = Parse({"--multiplayer", "--arena", "2", "--robot", "UNIT_1"});
    ASSERT_FALSE(p.status) << p.err;
    PlayerInfoManager& profile = FreshProfile();
    ApplyBattleChoice(p.options, profile);
    EXPECT_FALSE(profile.singlePlayer);
    EXPECT_FALSE(profile.gameStartedEventData);
    EXPECT_EQ(GamePlay::GameInfo::GetIp(), GamePlay::GameInfo::kFallbackIp);
    EXPECT_EQ(GamePlay::GameInfo::GetPort(), GamePlay::GameInfo::kFallbackPort);
    EXPECT_EQ(GamePlay::GameInfo::GetToken(), GamePlay::GameInfo::kFallbackToken);
    EXPECT_EQ(GamePlay::GameInfo::GetMapId(), 2);
    EXPECT_EQ(GamePlay::GameInfo::GetPlayerRobotId(), "UNIT_1");

    // The profile still holds arena 2 from the first half, so reading 1 proves that the new choice
    // replaced it. FreshProfile has turned singlePlayer back on, and a line without --multiplayer
    // must leave it so.
    Parsed single = Parse({"--arena", "1"});
    ASSERT_FALSE(single.status);
    ApplyBattleChoice(single.options, FreshProfile());
    EXPECT_TRUE(GamePlay::GameInfo::IsSinglePlayer());
    EXPECT_EQ(GamePlay::GameInfo::GetMapId(), 1);
}

// A refused command line and a fragment its message must contain, enough to tell which check
// refused it.
struct BadCase {
    std::vector<std::string> args;
    const char* mentions;
};

TEST_F(ProgramOptionsTest, ABadAddressPortOrTicketIsOneLineAndStatusTwo) {
    const std::string ticket = "987654321987";  // not an int32, and must not be echoed
    // The rows go from the shape of the address, through the port range (0 and 65536 lie just
    // outside it) and the bracket rules, to the ticket and the flags that need one another. An
    // IPv6 address without brackets is refused because its last colon could belong to the address
    // or to the port.
    const std::vector<BadCase> cases = {
        {{"--multiplayer", "--relay", "127.0.0.1", "--relay-token", "5"}, "ADDRESS:PORT"},
        {{"--multiplayer", "--relay", "127.0.0.1:", "--relay-token", "5"}, "1 to 65535"},
        {{"--multiplayer", "--relay", "127.0.0.1:0", "--relay-token", "5"}, "1 to 65535"},
        {{"--multiplayer", "--relay", "127.0.0.1:65536", "--relay-token", "5"}, "1 to 65535"},
        {{"--multiplayer", "--relay", "127.0.0.1:-5", "--relay-token", "5"}, "1 to 65535"},
        {{"--multiplayer", "--relay", "127.0.0.1:80x", "--relay-token", "5"}, "1 to 65535"},
        {{"--multiplayer", "--relay", ":25357", "--relay-token", "5"}, "IPv4 address or a host name"},
        {{"--multiplayer", "--relay", "bad_host!:25357", "--relay-token", "5"},
         "IPv4 address or a host name"},
        {{"--multiplayer", "--relay", "::1:25357", "--relay-token", "5"}, "brackets"},
        {{"--multiplayer", "--relay", "[::1]25357", "--relay-token", "5"}, "brackets"},
        {{"--multiplayer", "--relay", "[::1", "--relay-token", "5"}, "brackets"},
        {{"--multiplayer", "--relay", "[127.0.0.1]:5", "--relay-token", "5"}, "only an IPv6"},
        {{"--multiplayer", "--relay", "[::zz]:5", "--relay-token", "5"}, "cannot resolve '::zz'"},
        {{"--multiplayer", "--relay", "127.0.0.1:5", "--relay-token", ticket}, "--relay-token"},
        {{"--multiplayer", "--relay", "127.0.0.1:5", "--relay-token", "12ab"}, "--relay-token"},
        {{"--multiplayer", "--relay", "127.0.0.1:5", "--relay-token", ""}, "--relay-token"},
        {{"--multiplayer", "--relay", "127.0.0.1:5", "--relay-token", "+5"}, "--relay-token"},
        {{"--relay", "127.0.0.1:5", "--relay-token", "5"}, "--relay requires --multiplayer"},
        {{"--multiplayer", "--relay", "127.0.0.1:5"}, "--relay requires --relay-token"},
        {{"--multiplayer", "--relay-token", "5"}, "--relay-token requires --relay"},
    };
    for (const BadCase& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.status, 2);
        // One newline means one line of output: a second message or a usage text after the first
        // would raise the count.
        EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
        // A search that may start no later than position 0 succeeds only if the text begins with
        // the program's name.
        EXPECT_EQ(p.err.rfind("brasmoria: ", 0), 0u) << p.err;
        EXPECT_NE(p.err.find(c.mentions), std::string::npos) << p.err;
        EXPECT_EQ(p.err.find(ticket), std::string::npos) << p.err;
    }
}

}  // namespace
