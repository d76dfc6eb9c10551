/*
 * Covers routines from start to end: how far they run at once, in which frame or phase each kind
 * of wait resumes, and what stops them. Host supplies small routines that leave a trace in its log
 * or in the resumed fields, and the tests advance the engine by frames and read that trace.
 * Calling a routine method only creates the routine; StartCoroutine hands it to the engine.
 */
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Host : public Component {
public:
    std::vector<std::string> log;
    // -1 means that WaitOnce has not resumed yet.
    int resumedFrame = -1;
    float resumedTime = -1;

    Routine WaitOnce(float seconds) {
        co_await WaitForSeconds{seconds};
        resumedFrame = Time::frameCount();
        resumedTime = Time::time();
    }
    Routine Ticker() {
        while (true) {
            log.push_back("tick");
            co_await NextFrame{};
        }
    }
    Routine Inner() {
        log.push_back("inner start");
        co_await NextFrame{};
        log.push_back("inner end");
    }
    Routine Outer() {
        log.push_back("outer start");
        co_await Inner();
        log.push_back("outer end");
    }
    Routine SwitchOffSelf() {
        log.push_back("before");
        gameObject()->SetActive(false);
        co_await NextFrame{};
        log.push_back("after");  // must never run
    }
    Routine Fixed() {
        for (int i = 0; i < 3; ++i) {
            co_await WaitForFixedUpdate{};
            log.push_back("fixed " + std::to_string(Engine::current().fixedStepCount()));
        }
    }
};

struct SecondsCase {
    int fps;
    int startFrames;  // frames run before the routine starts
    float seconds;
};

class RoutineSeconds : public ::testing::TestWithParam<SecondsCase> {};

// Runs frame by frame and checks the deadline from both sides: while the routine waits, the time
// must not have reached it, and once it resumes, the frame before must have been too early. The
// margin of 1e-9 absorbs rounding in the summed frame times.
TEST_P(RoutineSeconds, ResumesInTheFirstFrameWhoseTimeHasPassedTheDeadline) {
    const auto c = GetParam();
    Engine engine(std::make_unique<VirtualClock>(c.fps));
    auto* host = GameObject::Create("h")->AddComponent<Host>();
    engine.RunFrames(c.startFrames);
    const double start = Time::timeAsDouble();
    const int startFrame = Time::frameCount();
    host->StartCoroutine(host->WaitOnce(c.seconds));
    while (host->resumedFrame < 0) {
        const double before = Time::timeAsDouble();
        engine.RunFrame();
        if (host->resumedFrame < 0) {
            // Skipped when the routine resumes in the first frame after its start. With a wait of
            // 0 the time before that frame equals the deadline, and the strict comparison would
            // fail.
            EXPECT_LT(Time::timeAsDouble(), start + c.seconds + 1e-9) << "missed its deadline";
        } else if (Time::frameCount() - 1 > startFrame) {
            EXPECT_LT(before, start + c.seconds - 1e-9) << "the previous frame was already past the deadline";
        }
        // Ends the loop if the routine never resumes.
        ASSERT_LT(Time::frameCount(), 100000);
    }
    // resumedTime is a float, so it needs more slack than the double comparisons above.
    EXPECT_GE(host->resumedTime + 1e-6, start + c.seconds);
}

// In each case the deadline falls on a whole number of frames, such as 144 * 0.25 = 36, where a
// small rounding error would shift the resumption by one frame. Starting after some frames adds
// accumulated time to the sum.
INSTANTIATE_TEST_SUITE_P(FrameRates, RoutineSeconds,
                         ::testing::Values(SecondsCase{60, 0, 1.0f}, SecondsCase{60, 7, 1.0f},
                                           SecondsCase{7, 3, 1.0f}, SecondsCase{144, 11, 0.25f},
                                           SecondsCase{30, 1, 0.0f}, SecondsCase{1000, 5, 0.02f}));

class RoutineTest : public ::testing::Test {
protected:
    Engine engine;
    // Declared after engine, because creating an object needs a running one.
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

TEST_F(RoutineTest, WaitForOneSecondAtSixtyFramesResumesOnFrameSixty) {
    host->StartCoroutine(host->WaitOnce(1.0f));
    engine.RunFrames(59);
    EXPECT_EQ(host->resumedFrame, -1);
    engine.RunFrame();
    EXPECT_EQ(host->resumedFrame, 60);
    EXPECT_FLOAT_EQ(host->resumedTime, 1.0f);
}

TEST_F(RoutineTest, RunsToItsFirstWaitAtOnceThenOncePerFrame) {
    host->StartCoroutine(host->Ticker());
    EXPECT_EQ(host->log.size(), 1u);
    engine.RunFrames(3);
    EXPECT_EQ(host->log.size(), 4u);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesForGood) {
    host->StartCoroutine(host->Ticker());
    host->StartCoroutine(host->WaitOnce(0.1f));
    engine.RunFrames(2);
    host->gameObject()->SetActive(false);
    engine.RunFrames(3);
    host->gameObject()->SetActive(true);
    engine.RunFor(1.0);
    // One tick at the start and two from the frames before deactivation; switching the object on
    // again adds none.
    EXPECT_EQ(host->log.size(), 3u);
    EXPECT_EQ(host->resumedFrame, -1);
    EXPECT_EQ(engine.scheduler().Count(), 0);
}

TEST_F(RoutineTest, DeactivatingTheParentStopsAChildsRoutines) {
    GameObject* parent = GameObject::Create("parent");
    host->transform()->SetParent(&parent->transform());
    host->StartCoroutine(host->Ticker());
    parent->SetActive(false);
    parent->SetActive(true);
    engine.RunFrames(3);
    // Off and on again without a frame in between is still enough to end the routine, leaving only
    // its first tick.
    EXPECT_EQ(host->log.size(), 1u);
}

TEST_F(RoutineTest, DestroyStopsRoutinesAndAnInactiveObjectCannotStartOne) {
    host->StartCoroutine(host->Ticker());
    Object::Destroy(host->gameObject());
    engine.RunFrames(3);
    EXPECT_EQ(engine.scheduler().Count(), 0);

    auto* idle = GameObject::Create("idle")->AddComponent<Host>();
    idle->gameObject()->SetActive(false);
    LogCapture log;
    Coroutine c = idle->StartCoroutine(idle->Ticker());
    // The caller still gets a handle, but it is not running, and the body has not executed even up
    // to its first wait.
    EXPECT_FALSE(c.running());
    EXPECT_TRUE(idle->log.empty());
    EXPECT_EQ(log.CountContaining("Coroutine couldn't be started"), 1);
}

TEST_F(RoutineTest, ARoutineThatDeactivatesItsObjectEndsAtItsNextWait) {
    host->StartCoroutine(host->SwitchOffSelf());
    // The routine has already reached its wait with the object inactive, so reactivating it now
    // comes too late.
    host->gameObject()->SetActive(true);
    engine.RunFrames(3);
    EXPECT_EQ(host->log, (std::vector<std::string>{"before"}));
}

TEST_F(RoutineTest, AwaitingARoutineRunsItInside) {
    host->StartCoroutine(host->Outer());
    EXPECT_EQ(host->log, (std::vector<std::string>{"outer start", "inner start"}));
    engine.RunFrame();
    // Outer goes on in the same frame in which Inner ends; awaiting a routine costs no extra
    // frame.
    EXPECT_EQ(host->log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST_F(RoutineTest, StopCoroutineStopsOnlyThatOne) {
    Coroutine ticker = host->StartCoroutine(host->Ticker());
    host->StartCoroutine(host->WaitOnce(0.05f));
    EXPECT_TRUE(ticker.running());
    host->StopCoroutine(ticker);
    EXPECT_FALSE(ticker.running());
    engine.RunFor(0.1);
    EXPECT_EQ(host->log.size(), 1u);
    EXPECT_GT(host->resumedFrame, 0);
}

TEST_F(RoutineTest, ConditionsAreCheckedFromTheNextFrameOn) {
    bool flag = true;
    int frame = -1;
    struct Local : Component {
        // Both references are used again after the waits, so the caller's variables have to
        // outlive the routine.
        Routine Run(bool& f, int& out) {
            co_await WaitUntil{[&] { return f; }};
            out = Time::frameCount();
            co_await WaitWhile{[&] { return f; }};
            out = -2;
        }
    };
    auto* l = host->gameObject()->AddComponent<Local>();
    l->StartCoroutine(l->Run(flag, frame));
    EXPECT_EQ(frame, -1);  // true already, but not in the frame it was asked
    engine.RunFrame();
    EXPECT_EQ(frame, 1);
    engine.RunFrames(3);
    // The second wait began in frame 1 and holds as long as flag is true, so three more frames
    // change nothing.
    EXPECT_EQ(frame, 1);
    flag = false;
    engine.RunFrame();
    EXPECT_EQ(frame, -2);
}

TEST_F(RoutineTest, FixedUpdateWaitsResumeOncePerFixedStep) {
    host->StartCoroutine(host->Fixed());
    // 0.1 s holds more than the three fixed steps that the routine waits for.
    engine.RunFor(0.1);
    EXPECT_EQ(host->log, (std::vector<std::string>{"fixed 1", "fixed 2", "fixed 3"}));
}

TEST_F(RoutineTest, EndOfFrameWaitsRunAfterLateUpdate) {
    struct Order : Component {
        std::vector<std::string>* out = nullptr;
        void LateUpdate() override { out->push_back("late"); }
        Routine Run() {
            co_await WaitForEndOfFrame{};
            out->push_back("end");
            co_await WaitForEndOfFrame{};
            out->push_back("end 2");
        }
    };
    std::vector<std::string> calls;
    auto* o = host->gameObject()->AddComponent<Order>();
    // Set before a frame runs, since LateUpdate writes through it unchecked.
    o->out = &calls;
    o->StartCoroutine(o->Run());
    engine.RunFrames(2);
    // A wait begun in the end-of-frame phase lasts until the end of the following frame, so "end
    // 2" comes after the second "late".
    EXPECT_EQ(calls, (std::vector<std::string>{"late", "end", "late", "end 2"}));
}

}  // namespace
