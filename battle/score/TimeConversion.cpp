#include "TimeConversion.h"

#include <cmath>

#include <string>

namespace GamePlay {

std::string TimeConversion::Conversion(float timer) {
    if (!(timer > 0)) timer = 0;
    const int seconds = static_cast<int>(timer) % 60;
    // The minutes keep the partial second; it is under 1/60 of a minute, so rounding drops it.
    const long minutes = std::lround((static_cast<double>(timer) - seconds) / 60.0);
    // Written by hand: the clock is written every frame, and a formatting call cost ten times as much.
    std::string out = minutes < 10 ? "0" + std::to_string(minutes) : std::to_string(minutes);
    out += ':';
    out += static_cast<char>('0' + seconds / 10);
    out += static_cast<char>('0' + seconds % 10);
    return out;
}

}  // namespace GamePlay
