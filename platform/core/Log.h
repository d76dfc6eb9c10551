#pragma once
// Diagnostic log on spdlog. The game writes through Debug; tests read lines back through LogCapture.
#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Trace, Debug, Info, Warning, Error, Off };

struct Debug {
    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogDebug(std::string_view message);  // below the default level
    // Writes the warning the first time this exact text comes in the run, and never again: for faults
    // in data that code meets over and over (a short list of server values read every shot).
    static void LogWarningOnce(std::string_view message);

    template <class A0, class... A>
    static void Log(fmt::format_string<A0, A...> f, A0&& a0, A&&... a) {
        Write(LogLevel::Info, fmt::format(f, std::forward<A0>(a0), std::forward<A>(a)...));
    }
    template <class A0, class... A>
    static void LogWarning(fmt::format_string<A0, A...> f, A0&& a0, A&&... a) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<A0>(a0), std::forward<A>(a)...));
    }
    template <class A0, class... A>
    static void LogError(fmt::format_string<A0, A...> f, A0&& a0, A&&... a) {
        Write(LogLevel::Error, fmt::format(f, std::forward<A0>(a0), std::forward<A>(a)...));
    }
    template <class A0, class... A>
    static void LogDebug(fmt::format_string<A0, A...> f, A0&& a0, A&&... a) {
        Write(LogLevel::Debug, fmt::format(f, std::forward<A0>(a0), std::forward<A>(a)...));
    }

    static void Write(LogLevel level, std::string_view message);
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    // Parses "trace", "debug", "info", "warn", "error" or "off".
    static bool ParseLevel(std::string_view text, LogLevel& out);
};

struct LogLine {
    LogLevel level;
    std::string text;
};

// Collects every line written while it lives, whatever the console level. Lines may come from
// other threads (the WebSocket client's), so reads take a copy under the sink's lock.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    // Lines whose text equals `text` exactly.
    int Count(std::string_view text) const;
    int Count(LogLevel level, std::string_view text) const;
    // Lines whose text contains `part`.
    int CountContaining(std::string_view part) const;
    bool Has(std::string_view text) const { return Count(text) > 0; }
    void Clear();

    struct Sink;

private:
    std::shared_ptr<Sink> sink_;
};
