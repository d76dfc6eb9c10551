// The game in a real window (under a virtual display in CI): an autopiloted battle is pictured after ten
// game seconds, at two window sizes, and the picture is looked at.
#include "Picture.h"
#include "Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

namespace {

class ScreenshotTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(ScreenshotTest, ShowsTheFieldTheClockAndTheBars) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs the tests under xvfb-run)";
    const auto [width, height] = GetParam();
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string png = (std::filesystem::temp_directory_path() /
                             ("brasmoria-shot-" + size + "-" + std::to_string(getpid()) + ".png"))
                                .string();
    const auto r = RunProcess(BRASMORIA_BIN, {"--autopilot", "--arena", "0", "--seed", "5", "--frames", "600",
                                              "--window", size, "--mute", "--screenshot", png});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture shot;
    ASSERT_TRUE(shot.Load(png)) << png;
    std::filesystem::remove(png);
    EXPECT_EQ(shot.width, width);
    EXPECT_EQ(shot.height, height);

    EXPECT_GT(shot.DistinctColours(), 2000) << "a blank or flat picture";
    // The grass of the battlefield fills the middle of the picture.
    const double grass = shot.Share(0.25, 0.3, 0.75, 0.8, [](int r, int g, int b) { return g > r && g > b; });
    EXPECT_GT(grass, 0.3);
    // The match clock: white digits at the top centre.
    const double clock =
        shot.Share(0.44, 0.01, 0.56, 0.09, [](int r, int g, int b) { return r > 235 && g > 235 && b > 235; });
    EXPECT_GT(clock, 0.03);
    // Opponents' hit-point bars: saturated red, which nothing else on this battlefield is.
    const double bars =
        shot.Share(0, 0, 1, 1, [](int r, int g, int b) { return r > 180 && g < 70 && b < 70; });
    EXPECT_GT(bars, 0.0005);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScreenshotTest,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" +
                                    std::to_string(info.param.second);
                         });

}  // namespace
