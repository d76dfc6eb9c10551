#pragma once
// Milliseconds for the relay's liveness and resend timers. The game and the relay server use the
// steady clock; tests drive a manual clock to reach timeouts without waiting.
#include <atomic>
#include <chrono>
#include <cstdint>

class RelayClock {
public:
    virtual ~RelayClock() = default;
    // Milliseconds since the clock's start, truncated to int32 as the protocol's client clock is.
    virtual int32_t NowMs() const = 0;
};

class SteadyRelayClock final : public RelayClock {
public:
    int32_t NowMs() const override {
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
        return static_cast<int32_t>(ms.count());
    }
    // One shared instance for everyone who does not inject a clock.
    static const SteadyRelayClock& Shared() {
        static const SteadyRelayClock clock;
        return clock;
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Time moves only when told; safe to read from a server thread while a test advances it.
class ManualRelayClock final : public RelayClock {
public:
    explicit ManualRelayClock(int32_t startMs = 10000) : now_(startMs) {}
    int32_t NowMs() const override { return now_.load(std::memory_order_relaxed); }
    void Advance(int32_t ms) { now_.fetch_add(ms, std::memory_order_relaxed); }
    void Set(int32_t ms) { now_.store(ms, std::memory_order_relaxed); }

private:
    std::atomic<int32_t> now_;
};
