/*
 * Checks the engine's clock, its fixed steps and the random generator. A VirtualClock or a custom
 * Clock replaces real time, so results depend only on the frames run and not on the machine. Fixed
 * steps are 0.02 s of game time, and a frame longer than a third of a second is cut before steps
 * are taken from it.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

class FixedCounter : public Component {
public:
    int fixed = 0;
    float fixedDelta = 0;
    void FixedUpdate() override {
        ++fixed;
        // Read inside the fixed step, where deltaTime() must give the step length and not the
        // frame's length.
        fixedDelta = Time::deltaTime();
    }
};

// The parameter is the frame rate given to the virtual clock.
class FixedStepRate : public ::testing::TestWithParam<int> {};

TEST_P(FixedStepRate, FiftyFixedStepsPerSimulatedSecond) {
    Engine engine(std::make_unique<VirtualClock>(GetParam()));
    auto* c = GameObject::Create("c")->AddComponent<FixedCounter>();
    for (int second = 1; second <= 3; ++second) {
        engine.RunFor(1.0);
        // Frames longer than the cap slow the game clock down, but never the step rate within it.
        const double simulated = Time::timeAsDouble();
        // The cast truncates, so the small addition keeps a product such as 149.9999999999 from
        // counting as 149.
        EXPECT_EQ(engine.fixedStepCount(), static_cast<int64_t>(simulated * 50 + 1e-9));
    }
    // At 3 frames per second a frame lasts exactly the maximum, so no time is lost and 3 s give
    // 150 steps. At 1 per second the frames are cut and fewer steps run.
    if (GetParam() >= 3) {
        EXPECT_EQ(c->fixed, 150);
    }
    EXPECT_FLOAT_EQ(c->fixedDelta, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, FixedStepRate,
                         ::testing::Values(1, 3, 7, 24, 30, 50, 60, 75, 144, 1000));

TEST(TimeTest, DeltaTimeAndFrameCountFollowTheVirtualClock) {
    Engine engine(std::make_unique<VirtualClock>(60));
    engine.RunFrames(60);
    EXPECT_EQ(Time::frameCount(), 60);
    EXPECT_FLOAT_EQ(Time::time(), 1.0f);
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 60, 1e-6f);
    EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.02f);
    EXPECT_FALSE(Time::inFixedTimeStep());
}

TEST(TimeTest, ALongStallIsCutToTheMaximumFrame) {
    // Reports each frame as five seconds after the previous one.
    struct Stall : Clock {
        int64_t t = 0;
        int64_t NextFrame() override { return t += 5 * Engine::kNanos; }
    };
    Engine engine(std::make_unique<Stall>());
    engine.RunFrame();
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 3, 1e-6f);
    // One third of a second holds 16.67 steps of 0.02 s, and only the 16 whole ones run.
    EXPECT_EQ(engine.fixedStepCount(), 16);
}

TEST(RandomTest, RangesAndSeeds) {
    Engine engine;
    Random::InitState(42);
    // Integer ranges exclude the upper bound, so 3 is the largest result of Range(0, 4); float
    // ranges may include it. The fixed seed makes the 2000 draws repeatable.
    bool sawMin = false, sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(0, 4);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 4);
        sawMin |= v == 0;
        sawMax |= v == 3;
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_TRUE(sawMin && sawMax);
    // An empty or reversed range returns its first argument instead of failing.
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 2), 5);
    EXPECT_EQ(Random::Range(-3, -2), -3);

    // Seeding again with the same value must restart the same sequence.
    Random::InitState(7);
    std::vector<int> a, b;
    for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0, 1000));
    Random::InitState(7);
    for (int i = 0; i < 10; ++i) b.push_back(Random::Range(0, 1000));
    EXPECT_EQ(a, b);
}

}  // namespace
