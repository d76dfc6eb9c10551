// A headless single-player battle reporting to the real brasmoria-backend on loopback: the battle keeps
// its backend session alive every 5 game seconds and reports its result once; the same device comes back
// to the same account, whose counters hold both battles.
#include "BackendProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

class BackendBattleTest : public BackendProgramTest {
protected:
    void SetUp() override {
        BackendProgramTest::SetUp();
        StartBackend();
    }

    // One whole battle on this machine's device (its id kept in the test's data folder); the output. Paced,
    // so that the sign-in's round trip takes a fraction of a game second even on a loaded machine.
    std::string Battle(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {"--headless", "--autopilot", "--speed", "40",       "--arena",
                                         "0",          "--seed",      "1",       "--backend"};
        const std::vector<std::string> settings = ClientSettings();
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), extra.begin(), extra.end());
        Child game(BRASMORIA_BIN, args);
        const auto status = game.Wait(120s);
        EXPECT_EQ(status, 0) << game.Output();
        return game.Output();
    }
};

TEST_F(BackendBattleTest, ASinglePlayerBattleKeepsItsSessionAliveAndReportsItsResultOnce) {
    const std::string first = Battle();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first, m, std::regex("game time: ([0-9.]+) s")));
    const double gameSeconds = std::stod(m[1]);
    const int keepAlives = Count(first, R"("method":"game.keepalive")");
    // One every 5 game seconds from the start; the first frames may pass before the connection is open.
    EXPECT_LE(keepAlives, static_cast<int>(gameSeconds / 5) + 1);
    EXPECT_GE(keepAlives, static_cast<int>(gameSeconds / 5) - 2);
    EXPECT_EQ(Count(first, R"("method":"game.finish")"), 1);
    ASSERT_TRUE(std::regex_search(first, m, std::regex("Kills - (\\d+), deaths - (\\d+), team won - (\\d)")));
    const std::string kills = m[1];
    EXPECT_NE(first.find("Send score - {\"result\":true,\"error\":null}"), std::string::npos)
        << "the backend took the result";
    EXPECT_NE(first.find("\"kill_count\":" + kills), std::string::npos) << "user.updated carries the kills";
    EXPECT_EQ(Count(first, kClientPass), 0) << "the pass never reaches the log";

    const std::string second = Battle();
    EXPECT_EQ(Count(second, R"("method":"game.finish")"), 1);
    EXPECT_NE(second.find("Send score - {\"result\":true,\"error\":null}"), std::string::npos);
    EXPECT_NE(second.find("\"newly_created\":false"), std::string::npos) << "the device's account came back";
    EXPECT_EQ(Count(backend->Output(), "signed in (new account)"), 1);
}

TEST_F(BackendBattleTest, AWrongClientPassLeavesTheBattleUnreported) {
    const std::string out = Battle({"--set", "backend.client_pass=wrong"});
    EXPECT_NE(out.find("Sign-in for the battle failed: BAD_CREDENTIALS"), std::string::npos) << out;
    EXPECT_EQ(Count(out, R"("method":"game.finish")"), 1) << "the battle still reports";
    EXPECT_NE(out.find("NO_PERMISSION"), std::string::npos) << "and the backend refuses it";
    EXPECT_NE(out.find("state hash"), std::string::npos);
}

TEST_F(BackendBattleTest, AProgramEndingMidBattleEndsCleanly) {
    // The scene, and with it the battle's report, goes after the program's own end.
    const std::string out = Battle({"--seconds", "20"});
    EXPECT_GE(Count(out, R"("method":"game.keepalive")"), 2);
    EXPECT_NE(out.find("state hash"), std::string::npos);
}

TEST_F(BackendBattleTest, WithoutTheFlagTheProgramNeverConnects) {
    Child game(BRASMORIA_BIN, {"--headless", "--autopilot", "--speed", "max", "--seconds", "20", "--set",
                               "backend.uri_main=ws://127.0.0.1:" + port});
    EXPECT_EQ(game.Wait(60s), 0) << game.Output();
    EXPECT_EQ(game.Output().find("[ws]:"), std::string::npos);
    EXPECT_EQ(game.Output().find("Start new connect"), std::string::npos);
}

}  // namespace
