// The program's start-up as a player meets it, headless, against the real brasmoria-backend on loopback
// and without one: the name entry, the stored name, the offline start, the account's deletion, the AR
// answer decided once, and a backend lost and regained while the main menu is open. The lobby's input
// comes from --name and --press, which type into and press the real screens.
#include "BackendProgram.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A loopback port that was free a moment ago, for a backend that must come back on the same port.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(a);
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

constexpr const char* kNameEntry = "lobby: name entry shown";
constexpr const char* kMainMenu = "lobby: main menu ready";

class LobbyStartupTest : public BackendProgramTest {
protected:
    std::vector<std::string> Args(const std::vector<std::string>& extra, double seconds, double speed) const {
        std::vector<std::string> args = {"--headless", "--seconds", std::to_string(seconds), "--speed",
                                         std::to_string(speed)};
        const std::vector<std::string> settings = ClientSettings();
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // One lobby run of `seconds` game seconds, paced so that the backend's round trips take a fraction of
    // a game second; its output.
    std::string Lobby(const std::vector<std::string>& extra = {}, double seconds = 10, double speed = 10) {
        Child game(BRASMORIA_BIN, Args(extra, seconds, speed));
        const auto status = game.Wait(120s);
        EXPECT_EQ(status, 0) << game.Output();
        return game.Output();
    }
};

TEST_F(LobbyStartupTest, AFirstStartAsksForANameStoresItAndAReturningPlayerGoesStraightOn) {
    StartBackend();
    const std::string first = Lobby({"--name", "Pilot7"});
    EXPECT_EQ(Count(first, kNameEntry), 1) << first;
    EXPECT_NE(first.find("\"method\":\"user.setname\",\"params\":{\"name\":\"Pilot7\"}"), std::string::npos);
    EXPECT_NE(first.find(kMainMenu), std::string::npos) << first;
    // The client pass never reaches the log.
    EXPECT_EQ(first.find(kClientPass), std::string::npos);

    const std::string again = Lobby();
    EXPECT_EQ(Count(again, kNameEntry), 0) << again;
    EXPECT_NE(again.find("\"username\":\"Pilot7\""), std::string::npos);
    EXPECT_NE(again.find(kMainMenu), std::string::npos) << again;
}

TEST_F(LobbyStartupTest, BadNamesAreRefusedAndTheNameEntryStays) {
    StartBackend();
    for (const char* bad : {"Noname", "ёжик", "two words", "dot."}) {
        const std::string out = Lobby({"--name", bad}, 5);
        EXPECT_EQ(Count(out, kNameEntry), 1) << bad;
        EXPECT_EQ(out.find("user.setname"), std::string::npos) << bad;
        EXPECT_EQ(out.find(kMainMenu), std::string::npos) << bad;
    }
    // A valid Cyrillic name goes through afterwards.
    const std::string good = Lobby({"--name", "Пилот"});
    EXPECT_NE(good.find(kMainMenu), std::string::npos) << good;
}

TEST_F(LobbyStartupTest, WithoutABackendAFirstStartKeepsTheNameAndAStoredProfileStartsOffline) {
    const std::string first = Lobby({"--name", "Solo1"});
    EXPECT_NE(first.find("Connection refused"), std::string::npos) << first;
    EXPECT_EQ(Count(first, kNameEntry), 1) << first;
    EXPECT_NE(first.find(kMainMenu), std::string::npos) << first;

    const std::string again = Lobby();
    EXPECT_EQ(Count(again, kNameEntry), 0) << again;
    EXPECT_NE(again.find(kMainMenu), std::string::npos) << again;
}

TEST_F(LobbyStartupTest, APlayerKnownOnlineStartsOfflineOnTheStoredProfileWhenTheBackendIsGone) {
    StartBackend();
    Lobby({"--name", "Pilot8"});
    backend.reset();
    const std::string offline = Lobby();
    EXPECT_EQ(Count(offline, kNameEntry), 0) << offline;
    EXPECT_NE(offline.find(kMainMenu), std::string::npos) << offline;
}

TEST_F(LobbyStartupTest, ADeletedAccountComesBackToTheNameEntry) {
    StartBackend();
    Lobby({"--name", "Pilot9"});
    const std::string out =
        Lobby({"--press", "OptionsButton", "--press", "DeleteAccButton", "--press", "ConfirmButton"}, 14);
    EXPECT_NE(out.find("\"method\":\"user.terminate\",\"params\":{\"pass\":\"***\"}"), std::string::npos)
        << out;
    EXPECT_EQ(out.find(kClientPass), std::string::npos);
    // The main menu first, then the name entry again once the new connection has signed in.
    const auto menu = out.find(kMainMenu);
    const auto entry = out.find(kNameEntry);
    ASSERT_NE(menu, std::string::npos) << out;
    ASSERT_NE(entry, std::string::npos) << out;
    EXPECT_LT(menu, entry);
    EXPECT_EQ(Count(out, "\"method\":\"auth.bind.device_id\""), 2) << out;
    EXPECT_NE(out.find("\"newly_created\":true"), std::string::npos) << out;
}

TEST_F(LobbyStartupTest, TheArAnswerIsDecidedOnTheFirstSignInOnly) {
    StartBackend();
    const std::string first = Lobby({"--name", "Arist", "--set", "ar.tracking=positional"}, 6);
    EXPECT_NE(first.find("\"ar_compatible\":true"), std::string::npos) << first;
    // The kit now answers camera-only; the stored answer stands.
    const std::string again = Lobby({}, 6);
    EXPECT_NE(again.find("\"ar_compatible\":true"), std::string::npos) << again;
    EXPECT_EQ(again.find("\"ar_compatible\":false"), std::string::npos) << again;
}

TEST_F(LobbyStartupTest, ABackendLostInTheMainMenuOpensTheDisconnectionWindowAndReconnectBringsItBack) {
    const int fixed = FreePort();
    ASSERT_GT(fixed, 0);
    StartBackend(fixed);
    Lobby({"--name", "Pilot10"});
    // Reconnect is pressed whenever the window shows, a second apart, until the backend is back.
    std::vector<std::string> presses;
    for (int i = 0; i < 12; ++i) presses.insert(presses.end(), {"--press", "MainButton"});
    Child game(BRASMORIA_BIN, Args(presses, 30, 1));
    ASSERT_TRUE(game.WaitFor(kMainMenu, 20s)) << game.Output();
    backend.reset();
    ASSERT_TRUE(game.WaitFor("the disconnection window opens", 10s)) << game.Output();
    std::this_thread::sleep_for(1500ms);
    StartBackend(fixed);
    const auto status = game.Wait(60s);
    ASSERT_EQ(status, 0) << game.Output();
    const std::string out = game.Output();
    EXPECT_GE(Count(out, "lobby: pressing MainButton"), 1) << out;
    // The sign-in of the start and the one after the reconnection both got their answer.
    EXPECT_EQ(Count(out, "\"username\":\"Pilot10\""), 2) << out;
    EXPECT_EQ(Count(out, kNameEntry), 0) << out;
}

TEST_F(LobbyStartupTest, APlayGamesSignInSendsItsCodeUnloggedAndARefusalLeavesTheLobbyOffline) {
    StartBackend();
    const std::string out = Lobby({"--name", "Gpg1", "--set", "play_games.installed=1", "--set",
                                   "play_games.auth_code=SECRET-CODE-93"});
    EXPECT_NE(out.find("\"method\":\"auth.bind.gpg\""), std::string::npos) << out;
    EXPECT_EQ(out.find("SECRET-CODE-93"), std::string::npos) << out;
    EXPECT_EQ(out.find("auth.bind.device_id"), std::string::npos) << out;
    // This backend takes no platform accounts: the sign-in fails, and the lobby goes on offline.
    EXPECT_NE(out.find("OfflineStatus"), std::string::npos) << out;
    EXPECT_NE(out.find(kMainMenu), std::string::npos) << out;
}

TEST_F(LobbyStartupTest, FromTheNameEntryThroughASinglePlayerBattleBackToTheMainMenu) {
    StartBackend();
    // The battle's robot plays itself; the result panel's button leads back through the transit scene.
    const std::string out = Lobby({"--scene", "0_Registration", "--autopilot", "--name", "Road1", "--press",
                                   "BattleButton", "--press", "MenuButton"},
                                  190, 40);
    EXPECT_EQ(Count(out, kMainMenu), 2) << out;
    EXPECT_NE(out.find("lobby: pressing MenuButton"), std::string::npos) << out;
    const auto match = out.find("\"method\":\"match.request\"");
    const auto finish = out.find("\"method\":\"game.finish\"");
    ASSERT_NE(match, std::string::npos) << out;
    ASSERT_NE(finish, std::string::npos) << out;
    EXPECT_LT(match, finish);
    EXPECT_EQ(Count(out, "\"method\":\"game.finish\""), 1) << out;
}

}  // namespace
