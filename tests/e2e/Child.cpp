/*
 * Runs one program with its stdout and stderr joined in a single pipe and collects what it writes.
 * A reader thread moves bytes from the pipe into a shared buffer under a mutex and wakes waiters
 * through a condition variable. The exit status is stored once the process is reaped; after that
 * its process id is not used again.
 */
#include "Child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>

extern char** environ;

Child::Child(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& environment) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    std::string exe = program;
    argv.push_back(exe.data());
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    // Compares names up to and including the equals sign, so an entry for PATH does not replace
    // PATHEXT.
    auto overridden = [&](std::string_view entry) {
        for (const std::string& e : environment)
            if (entry.substr(0, entry.find('=') + 1) == std::string_view(e).substr(0, e.find('=') + 1))
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.push_back(*e);
    // An entry with nothing after the equals sign only removes: for "HOME=" the sum is 5, equal to
    // the size, so it is not added.
    for (const std::string& e : environment)
        if (e.find('=') + 1 < e.size()) env.push_back(e);
    // Pointers are taken only once env is complete, because a growing vector would move its
    // strings.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held this write end, the reader would never see the end of the output.
    close(pipeFds[1]);
    out_ = pipeFds[0];
    reader_ = std::thread([this] { Pump(); });
}

Child::~Child() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The reader ends when the pipe closes, so the kill has to come before this join, and the
    // descriptor is closed last.
    if (reader_.joinable()) reader_.join();
    if (out_ >= 0) close(out_);
}

void Child::Pump() {
    char buffer[4096];
    for (;;) {
        // Read without the lock, so that waiters and Output() are not blocked while the program is
        // silent.
        const ssize_t n = read(out_, buffer, sizeof buffer);
        std::lock_guard lock(mutex_);
        if (n <= 0) {
            closed_ = true;
            changed_.notify_all();
            return;
        }
        output_.append(buffer, static_cast<size_t>(n));
        changed_.notify_all();
    }
}

bool Child::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The whole output since the start is searched, so text that came before the call counts.
    // Closing also ends the wait, hence the second search.
    return changed_.wait_for(lock, timeout, [&] {
        return closed_ || output_.find(text) != std::string::npos;
    }) && output_.find(text) != std::string::npos;
}

std::string Child::Output() const {
    std::lock_guard lock(mutex_);
    return output_;
}

void Child::Signal(int signal) {
    if (pid_ > 0 && !status_) kill(pid_, signal);
}

std::optional<int> Child::Wait(std::chrono::milliseconds timeout) {
    if (status_ || pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polls at least once, even with a zero timeout.
    do {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // For example, an end by SIGKILL (9) gives 137.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    // What the program wrote before it ended may still be in the pipe; its end of the pipe is closed now.
    if (status_) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(2), [&] { return closed_; });
    }
    return status_;
}
