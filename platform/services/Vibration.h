#pragma once
// Device vibration. A desktop has no motor: each request is counted and logged at debug level, so that
// the battle's calls are visible in tests and in a debug log. One per engine.
class Engine;

class Vibration {
public:
    explicit Vibration(Engine& engine);

    // One short vibration of the device.
    static void Vibrate();
    // Requests made with the current engine so far.
    static int RequestCount();

private:
    int requests_ = 0;
};
