#pragma once
// Where frame times come from. The real clock reads the wall clock; the virtual clock advances a fixed
// amount per frame, optionally paced against the wall clock, so that headless runs are repeatable.
#include <chrono>
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since the clock started, for the frame about to run.
    virtual int64_t NextFrame() = 0;
};

class RealClock final : public Clock {
public:
    RealClock();
    int64_t NextFrame() override;

private:
    std::chrono::steady_clock::time_point start_;
};

class VirtualClock final : public Clock {
public:
    // `speed`: virtual seconds per wall second; 0 runs frames back to back.
    explicit VirtualClock(int framesPerSecond = 60, double speed = 0);
    int64_t NextFrame() override;

private:
    int fps_;
    double speed_;
    int64_t frame_ = 0;
    std::chrono::steady_clock::time_point start_;
};
