/*
 * Gives each frame's time in nanoseconds since construction, by reading the steady clock or by
 * counting frames.
 */
#include "Clock.h"

#include <thread>

namespace {
constexpr int64_t kNanos = 1'000'000'000;
}

RealClock::RealClock() : start_(std::chrono::steady_clock::now()) {}

int64_t RealClock::NextFrame() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
        .count();
}

VirtualClock::VirtualClock(int framesPerSecond, double speed)
    : fps_(framesPerSecond > 0 ? framesPerSecond : 60),
      speed_(speed),
      start_(std::chrono::steady_clock::now()) {}

int64_t VirtualClock::NextFrame() {
    ++frame_;
    // Whole frames times the exact frame length, so that 60 frames make exactly one second.
    int64_t t = frame_ * kNanos / fps_;
    // At speed 2, frame 60 of a 60 fps clock has t = 1 s and is due 0.5 s after construction. A
    // frame already late does not sleep.
    if (speed_ > 0) {
        auto due = start_ + std::chrono::nanoseconds(static_cast<int64_t>(static_cast<double>(t) / speed_));
        std::this_thread::sleep_until(due);
    }
    return t;
}
