#pragma once
// Tells when a robot has made no progress for a while, so that it gives up what it is doing: a bot its
// goal point, the autopilot the way it is pushing. Progress is sampled every `window` seconds (0: every
// frame). A sample below `least` adds the seconds since the previous one to the time without progress,
// any other starts it again; reaching `time` makes the robot stuck.
namespace BotAi {

class StuckWatch {
public:
    StuckWatch(float time, float least, float window = 0) : time_(time), least_(least), window_(window) {}

    // `dt` seconds went by. When a sample is due, `progress()` gives it: a speed, or the ground covered
    // since the last sample. True when the robot is stuck; the watch then starts again.
    template <class Progress>
    bool Watch(float dt, Progress&& progress) {
        sinceSample_ += dt;
        if (sinceSample_ < window_) return false;
        const float elapsed = sinceSample_;
        sinceSample_ = 0;
        still_ = progress() < least_ ? still_ + elapsed : 0;
        const bool stuck = still_ >= time_;
        if (stuck) still_ = 0;
        return stuck;
    }

    // Starts the time without progress, and the sample window, again.
    void Reset() {
        sinceSample_ = 0;
        still_ = 0;
    }

private:
    float time_;    // seconds
    float least_;   // in the samples' unit
    float window_;  // seconds
    float sinceSample_ = 0;
    float still_ = 0;
};

}  // namespace BotAi
