/*
 * Answers each clock query from the current engine, converting its nanosecond counts to seconds;
 * nothing is stored here.
 */
#include "Time.h"

#include "Engine.h"

namespace {
constexpr double kToSeconds = 1.0 / Engine::kNanos;
}

// A float carries about seven digits, so late in a long run this loses small steps that
// timeAsDouble() still shows.
float Time::time() { return static_cast<float>(timeAsDouble()); }
double Time::timeAsDouble() { return static_cast<double>(Engine::current().timeNs()) * kToSeconds; }
float Time::deltaTime() {
    return static_cast<float>(static_cast<double>(Engine::current().deltaNs()) * kToSeconds);
}
// No time scale is applied, so this equals deltaTime().
float Time::unscaledDeltaTime() { return deltaTime(); }
float Time::fixedDeltaTime() {
    return static_cast<float>(static_cast<double>(Engine::current().fixedStepNs()) * kToSeconds);
}
float Time::fixedTime() {
    return static_cast<float>(static_cast<double>(Engine::current().fixedTimeNs()) * kToSeconds);
}
int Time::frameCount() { return static_cast<int>(Engine::current().frameCount()); }
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::current().realtimeSinceStartup()); }
bool Time::inFixedTimeStep() { return Engine::current().inFixedStep(); }
