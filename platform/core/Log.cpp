/*
 * Sends log lines through one spdlog logger to a console sink and to a hub that copies them into
 * the live captures. The logger, the sinks and the hub sit in one State built on first use. Level
 * filtering happens at the console sink alone, so SetLevel changes what is printed and not what a
 * capture collects. A capture joins the hub when constructed and leaves it when destroyed.
 */
#include "Log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>

namespace {

spdlog::level::level_enum ToSpd(LogLevel l) {
    switch (l) {
        case LogLevel::Trace:
            return spdlog::level::trace;
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
        case LogLevel::Off:
            return spdlog::level::off;
    }
    // Reached only by a value outside the enumerators, which is then logged as info.
    return spdlog::level::info;
}

LogLevel FromSpd(spdlog::level::level_enum l) {
    switch (l) {
        case spdlog::level::trace:
            return LogLevel::Trace;
        case spdlog::level::debug:
            return LogLevel::Debug;
        case spdlog::level::info:
            return LogLevel::Info;
        case spdlog::level::warn:
            return LogLevel::Warning;
        case spdlog::level::err:
        // LogLevel has no critical, so such lines are captured as errors.
        case spdlog::level::critical:
            return LogLevel::Error;
        default:
            return LogLevel::Off;
    }
}

}  // namespace

// Shared by a capture and the hub. Its own mutex lets a reader copy the lines without holding up
// the whole logger.
struct LogCapture::Sink {
    std::mutex mutex;
    std::vector<LogLine> lines;
};

namespace {

// Hands each line to the live captures. It stays in the logger for the whole run, so that a capture
// coming or going never changes the logger's sinks while another thread writes.
class CaptureHub : public spdlog::sinks::base_sink<std::mutex> {
public:
    void Add(std::shared_ptr<LogCapture::Sink> s) {
        // This is the base sink's mutex, which spdlog holds while it calls sink_it_, so the list
        // cannot change during the loop there.
        std::lock_guard<std::mutex> lock(mutex_);
        captures_.push_back(std::move(s));
    }
    void Remove(const std::shared_ptr<LogCapture::Sink>& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        captures_.erase(std::remove(captures_.begin(), captures_.end(), s), captures_.end());
    }

protected:
    void sink_it_(const spdlog::details::log_msg& msg) override {
        for (auto& c : captures_) {
            std::lock_guard<std::mutex> lock(c->mutex);
            // The payload is only a view of the message being logged, so the text is copied to
            // outlive the call.
            c->lines.push_back({FromSpd(msg.level), std::string(msg.payload.data(), msg.payload.size())});
        }
    }
    void flush_() override {}

private:
    std::vector<std::shared_ptr<LogCapture::Sink>> captures_;
};

// The logger passes everything; the console sink carries the chosen level, so that captures see every line.
struct State {
    std::shared_ptr<spdlog::sinks::stderr_color_sink_mt> console;
    std::shared_ptr<CaptureHub> hub;
    std::shared_ptr<spdlog::logger> logger;

    State() {
        console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        console->set_pattern("[%^%l%$] %v");
        console->set_level(spdlog::level::info);
        hub = std::make_shared<CaptureHub>();
        logger = std::make_shared<spdlog::logger>("brasmoria", spdlog::sinks_init_list{console, hub});
        // A new spdlog logger starts at info, which would drop debug and trace lines before they
        // reached the hub.
        logger->set_level(spdlog::level::trace);
        // Warnings and errors are flushed at once; lower levels may stay buffered for a while.
        logger->flush_on(spdlog::level::warn);
    }
};

State& state() {
    static State s;
    return s;
}

}  // namespace

// The message goes in as finished text, not as a format string, so braces in it are printed as
// they are.
void Debug::Write(LogLevel level, std::string_view message) { state().logger->log(ToSpd(level), message); }
void Debug::Log(std::string_view message) { Write(LogLevel::Info, message); }
void Debug::LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
void Debug::LogError(std::string_view message) { Write(LogLevel::Error, message); }
void Debug::LogDebug(std::string_view message) { Write(LogLevel::Debug, message); }

void Debug::LogWarningOnce(std::string_view message) {
    static std::mutex mutex;
    // The transparent comparator lets find take the view directly; a string is built only for a
    // new text.
    static std::set<std::string, std::less<>> seen;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (seen.find(message) != seen.end()) return;
        seen.emplace(message);
    }
    // Written after the lock is released, so other threads are not kept waiting on the sinks.
    Write(LogLevel::Warning, message);
}

void Debug::SetLevel(LogLevel level) { state().console->set_level(ToSpd(level)); }
// Asks the console sink, because the logger itself stays at trace.
LogLevel Debug::Level() { return FromSpd(state().console->level()); }

// Matches exactly, case included: "warn" is accepted, "WARN" is not. On failure the output keeps
// its old value.
bool Debug::ParseLevel(std::string_view text, LogLevel& out) {
    static constexpr std::pair<std::string_view, LogLevel> kNames[] = {
        {"trace", LogLevel::Trace},  {"debug", LogLevel::Debug}, {"info", LogLevel::Info},
        {"warn", LogLevel::Warning}, {"error", LogLevel::Error}, {"off", LogLevel::Off}};
    for (auto& [name, level] : kNames) {
        if (name == text) {
            out = level;
            return true;
        }
    }
    return false;
}

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { state().hub->Add(sink_); }

// Remove waits for a line being handed out to finish; after it no more lines arrive here.
LogCapture::~LogCapture() { state().hub->Remove(sink_); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(sink_->mutex);
    return sink_->lines;
}

int LogCapture::Count(std::string_view text) const {
    // Counts on a copy, so lines logged meanwhile are not included and the lock is not held during
    // the comparison.
    auto lines = Lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&](auto& l) { return l.text == text; }));
}

int LogCapture::Count(LogLevel level, std::string_view text) const {
    auto lines = Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](auto& l) { return l.level == level && l.text == text; }));
}

int LogCapture::CountContaining(std::string_view part) const {
    auto lines = Lines();
    // An empty part is found at position 0 of every text and so counts all lines.
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](auto& l) { return l.text.find(part) != std::string::npos; }));
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(sink_->mutex);
    sink_->lines.clear();
}
