// brasmoria-relay as a process: flags, the printed ports, a client in a command-line room, a clean stop.
#include "relay_net/MyRelay.h"
#include "tests/e2e/Child.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Each process must end by itself within ten seconds, and its whole output is compared with one
// line, so a usage text or log line beside the message would fail the case.
TEST(RelayProgramTest, BadFlagsGiveOneLineAndExitCode2) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--bogus"}, "brasmoria-relay: The following argument was not expected: --bogus (see --help)\n"},
        {{"--room", "1:x:2"}, "brasmoria-relay: --room '1:x:2': expected TOKEN:SIZE:BOTS\n"},
        {{"--room", "1:4:4"}, "brasmoria-relay: --room '1:4:4': a room of 4 has 0 to 3 bots, not 4\n"},
        {{"--control-secret-file", "/nonexistent/secret"},
         "brasmoria-relay: cannot read the control secret file '/nonexistent/secret'\n"},
    };
    for (const Case& c : cases) {
        Child p(BRASMORIA_RELAY_EXE, c.args);
        ASSERT_TRUE(p.started());
        EXPECT_EQ(p.Wait(10s), 2);
        EXPECT_EQ(p.Output(), c.line);
    }
    // Help is no error: the exit code is 0, and just the room format is looked for, so the rest of
    // the text may change freely.
    Child help(BRASMORIA_RELAY_EXE, {"--help"});
    EXPECT_EQ(help.Wait(10s), 0);
    EXPECT_NE(help.Output().find("TOKEN:SIZE:BOTS"), std::string::npos);
}

TEST(RelayProgramTest, ServesACommandLineRoomOnAFreePortAndStopsOnSigterm) {
    Child relay(BRASMORIA_RELAY_EXE,
                {"--listen", "::", "--port", "0", "--room", "31337:2:1", "--log-level", "warn"});
    ASSERT_TRUE(relay.WaitFor("control port", 10s)) << relay.Output();
    const std::string banner = relay.Output();
    // Control starts at -1, so the 0 checked below can only have come from the banner; sscanf
    // returns 2 when both numbers were read.
    int port = 0, control = -1;
    ASSERT_EQ(std::sscanf(banner.substr(banner.find("relay port")).c_str(), "relay port %d control port %d",
                          &port, &control),
              2)
        << banner;
    EXPECT_GT(port, 0);
    EXPECT_EQ(control, 0);  // no secret, no control channel

    MyRelay client;
    int joined = 0;
    client.onPlayerJoined = [&](MyRelay&, const Player&) { ++joined; };
    client.connect("127.0.0.1", port, 31337);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // update() drives the client, so the handshake goes on only while it is called; the deadline
    // keeps a dead relay from hanging the test.
    while (!client.connected() && std::chrono::steady_clock::now() < deadline) {
        client.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(client.isServer());
    EXPECT_EQ(client.players_total(), 2);
    // The room 31337:2:1 has two slots and one bot: the client takes slot 0 and is host, slot 1 is
    // the bot, and both count in joined.
    EXPECT_EQ(client.players()[1].flags, Player::Bot);
    EXPECT_EQ(joined, 2);
    client.disconnect();

    relay.Signal(SIGTERM);
    EXPECT_EQ(relay.Wait(10s), 0);
}

}  // namespace
