#pragma once
// One of the built programs running beside the test: its merged output is gathered as it comes, so that
// the test can wait for a line, signal the program and collect its exit status.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class Child {
public:
    // `environment`: "NAME=value" entries that replace the test's own NAME for the program ("NAME=" with
    // nothing after it leaves NAME out).
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::vector<std::string>& environment = {});
    ~Child();  // kills the program when it still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // True once the output holds `text`; false after `timeout`, or when the program closed its output first.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout);
    std::string Output() const;
    void Signal(int signal);
    // The exit status (128 + signal number when a signal ended it), or none after `timeout`. Once it has
    // one, Output() holds everything the program wrote.
    std::optional<int> Wait(std::chrono::milliseconds timeout);

private:
    void Pump();

    pid_t pid_ = -1;
    int out_ = -1;
    std::optional<int> status_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    bool closed_ = false;
    std::thread reader_;
};
