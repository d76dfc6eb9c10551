#pragma once
// A client's frames against a real server: the network thread gets a moment between them.
#include "platform/core/Engine.h"

#include <chrono>
#include <thread>

// Runs frames until `done` holds or 5 s have passed; false on the timeout.
template <class P>
bool RunFramesUntil(Engine& engine, P done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        engine.RunFrame();
    }
    return true;
}
