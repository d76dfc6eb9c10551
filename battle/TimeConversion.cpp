#include "TimeConversion.h"

#include <cmath>

#include <fmt/format.h>

namespace GamePlay {

std::string TimeConversion::Conversion(float timer) {
    if (!(timer > 0)) timer = 0;
    const int seconds = static_cast<int>(timer) % 60;
    // The minutes keep the partial second; it is under 1/60 of a minute, so rounding drops it.
    const long minutes = std::lround((static_cast<double>(timer) - seconds) / 60.0);
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

}  // namespace GamePlay
