// brasmoria-relay as a process: flags, the printed ports, a client in a command-line room, a clean stop.
#include "relay_net/MyRelay.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Program {
    pid_t pid = -1;
    int out = -1;  // stdout and stderr, merged

    explicit Program(const std::vector<std::string>& args) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        std::string exe = BRASMORIA_RELAY_EXE;
        argv.push_back(exe.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        out = pipeFds[0];
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    // Output up to the first line containing `part` (or everything until exit / 10 s).
    std::string ReadUntil(const std::string& part) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (text.find(part) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[1024];
            ssize_t n = read(out, buffer, sizeof(buffer));
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }
    int Wait() {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
};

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
        Program p(c.args);
        ASSERT_GT(p.pid, 0);
        EXPECT_EQ(p.ReadUntil("\n"), c.line);
        EXPECT_EQ(p.Wait(), 2);
    }
    Program help({"--help"});
    EXPECT_NE(help.ReadUntil("--room").find("TOKEN:SIZE:BOTS"), std::string::npos);
    EXPECT_EQ(help.Wait(), 0);
}

TEST(RelayProgramTest, ServesACommandLineRoomOnAFreePortAndStopsOnSigterm) {
    Program relay({"--listen", "::", "--port", "0", "--room", "31337:2:1", "--log-level", "warn"});
    ASSERT_GT(relay.pid, 0);
    const std::string banner = relay.ReadUntil("control port");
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
    while (!client.connected() && std::chrono::steady_clock::now() < deadline) {
        client.update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(client.connected());
    EXPECT_TRUE(client.isServer());
    EXPECT_EQ(client.players_total(), 2);
    EXPECT_EQ(client.players()[1].flags, Player::Bot);
    EXPECT_EQ(joined, 2);
    client.disconnect();

    kill(relay.pid, SIGTERM);
    EXPECT_EQ(relay.Wait(), 0);
}

}  // namespace
