// The countdown display: its texts, the once-a-second count, hiding and the callback.
#include "battle/hud/MatchStartTimerManager.h"

#include "platform/core/Runtime.h"
#include "platform/render/Animator.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GamePlay;

namespace {

// Checks the countdown display on a small hand-built panel, without a battle scene. SetUp creates
// a carrier for the component and a child panel with the two texts and the animator, wires them
// into its fields and then runs one frame, so each test starts with a ready display. The tests
// move time through the engine and read the texts, the panel's active state and the callback
// counters.
class MatchStartTimerManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* carrier = GameObject::Create("Countdown");
        panel = GameObject::Create("Panel", &carrier->transform());
        GameObject* number = GameObject::Create("Timer", &panel->transform());
        timer = carrier->AddComponent<MatchStartTimerManager>();
        timer->matchStartTimerManager = panel;
        timer->infoText = GameObject::Create("Info", &panel->transform())->AddComponent<Text>();
        timer->timerText = number->AddComponent<Text>();
        timer->timerAnimation = number->AddComponent<Animator>();
        engine.RunFrames(1);
    }

    Engine engine;
    GameObject* panel = nullptr;
    MatchStartTimerManager* timer = nullptr;
};

TEST_F(MatchStartTimerManagerTest, ARespawnCountdownOfThreeSecondsShowsThreeTwoOneThenHides) {
    int called = 0;
    timer->StartTimer([&] { ++called; }, 3, "ВОЗРОЖДЕНИЕ ЧЕРЕЗ");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(timer->infoText->text, "ВОЗРОЖДЕНИЕ ЧЕРЕЗ");
    std::vector<std::string> shown;
    // Each text is read before its second runs: "3" at once, "2" after one second, "1" after two.
    for (int i = 0; i < 3; ++i) {
        shown.push_back(timer->timerText->text);
        engine.RunFor(1);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(timer->timerAnimation->TriggerCount(MatchStartTimerManager::kTimerAnimation), 3);
    engine.RunFrames(2);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(called, 1);
}

TEST_F(MatchStartTimerManagerTest, ANewCountdownReplacesTheRunningOneAndStopTimerHides) {
    int first = 0, second = 0;
    timer->StartTimer([&] { ++first; }, 3, "A");
    // The first countdown still has 1.5 s left when it is replaced. The 3 s run below would reach
    // its callback if it were still counting.
    engine.RunFor(1.5);
    timer->StartTimer([&] { ++second; }, 2, "B");
    EXPECT_EQ(timer->timerText->text, "2");
    EXPECT_EQ(timer->infoText->text, "B");
    engine.RunFor(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    timer->StartTimer({}, 5, "C");
    timer->StopTimer();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(MatchStartTimerManagerTest, TheFirstDisplayStays) {
    // Held as a Ref so that the test can ask after the frame whether the second object still
    // exists.
    Ref<GameObject> other = GameObject::Create("Other");
    other->AddComponent<MatchStartTimerManager>();
    engine.RunFrames(1);
    EXPECT_EQ(MatchStartTimerManager::Instance(), timer);
    EXPECT_FALSE(other);
}

}  // namespace
