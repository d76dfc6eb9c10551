#pragma once
// The match clock's text: minutes and seconds, each at least two digits, joined by ":" (149.7 s is
// "02:29"). Seconds are the whole seconds modulo 60; a partial second is never rounded up.
#include <string>

namespace GamePlay {

struct TimeConversion {
    // `timer` in seconds; a negative timer (the last frame before the clock is clamped) reads "00:00".
    static std::string Conversion(float timer);
};

}  // namespace GamePlay
