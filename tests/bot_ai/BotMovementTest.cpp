// The movement both the bots and the autopilot use: the patrol's choice of waypoints, the stuck watch
// and the path follower's rule for asking a new path.
#include "bot_ai/PathFollower.h"
#include "bot_ai/Patrol.h"
#include "bot_ai/StuckWatch.h"

#include "tests/platform/navigation/NavFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace BotAi;

// Checks three movement helpers apart from any bot. Patrol is given a route and a "reached" test
// on each call and returns the waypoint to head for; StuckWatch is fed frame times and a progress
// callback and tells when too little was covered for too long; PathFollower runs on a nav mesh
// built for the test and returns the next corner to steer for. All three carry state from call to
// call, so the order of the calls within each test is part of what it checks.
class PatrolTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 4; ++i) {
            route.push_back(&GameObject::Create("W" + std::to_string(i))->transform());
            // The waypoints stand at x = 0, 10, 20 and 30, so a position identifies its waypoint.
            route.back()->SetPosition({10.0f * i, 0, 0});
        }
    }
    // Compares addresses, not positions; null or a waypoint outside the route gives -1.
    int IndexOf(const Transform* waypoint) const {
        for (size_t i = 0; i < route.size(); ++i)
            if (route[i] == waypoint) return static_cast<int>(i);
        return -1;
    }

    Engine engine;
    std::vector<Transform*> route;
};

TEST_F(PatrolTest, InTurnStartsAtTheFirstAndGoesRoundOnceEachIsReached) {
    Patrol patrol(Patrol::Order::InTurn);
    auto never = [](Vector3) { return false; };
    auto always = [](Vector3) { return true; };
    EXPECT_EQ(patrol.Goal(route, never), route[0]);
    // Asking again without having reached the waypoint must not move the patrol on.
    EXPECT_EQ(patrol.Goal(route, never), route[0]);
    std::vector<int> visited;
    // Each call reports the current waypoint as reached and so moves one step: from 0 to 1, 2, 3,
    // then round to 0 and 1.
    for (int i = 0; i < 5; ++i) visited.push_back(IndexOf(patrol.Goal(route, always)));
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 0, 1}));
    // `reached` is asked about the waypoint headed for.
    Vector3 asked;
    patrol.Goal(route, [&](Vector3 p) {
        asked = p;
        return false;
    });
    EXPECT_EQ(asked, route[1]->position());
}

TEST_F(PatrolTest, AtRandomNeverHeadsForTheWaypointItReachedAndComesToEveryOne) {
    // A fixed seed makes the picks the same on every run, so the check that 40 picks cover all
    // four waypoints cannot fail by chance.
    Random::InitState(7);
    Patrol patrol(Patrol::Order::AtRandom);
    auto always = [](Vector3) { return true; };
    std::vector<int> seen(route.size());
    // No waypoint has index -1, so the first pick is compared with nothing; after that each pick
    // is compared with the one before.
    int last = -1;
    for (int i = 0; i < 40; ++i) {
        const int index = IndexOf(patrol.Goal(route, always));
        EXPECT_NE(index, last);
        ++seen[static_cast<size_t>(index)];
        last = index;
    }
    for (int count : seen) EXPECT_GT(count, 0);
}

TEST_F(PatrolTest, ChoosesAfreshAfterARestartOrWhenTheRouteNoLongerHoldsItsWaypoint) {
    Patrol patrol(Patrol::Order::InTurn);
    auto always = [](Vector3) { return true; };
    auto never = [](Vector3) { return false; };
    patrol.Goal(route, always);
    patrol.Goal(route, always);
    // The first call on a fresh patrol already steps past route[0] when that counts as reached, so
    // two calls end at 2.
    EXPECT_EQ(patrol.index(), 2);
    patrol.Restart();
    EXPECT_EQ(patrol.Goal(route, never), route[0]);
    patrol.Goal(route, always);
    patrol.Goal(route, always);
    // Three steps from route[0] lead to route[3], which the shortened route of two no longer
    // holds; the patrol must then begin at the first waypoint.
    patrol.Goal(route, always);
    const std::vector<Transform*> shorter(route.begin(), route.begin() + 2);
    EXPECT_EQ(patrol.Goal(shorter, never), route[0]);
    EXPECT_EQ(patrol.Goal({}, always), nullptr);
    Patrol single(Patrol::Order::AtRandom);
    // With a single waypoint there is no other to pick, so the reached one is returned again even
    // at random.
    EXPECT_EQ(single.Goal(std::vector<Transform*>{route[3]}, always), route[3]);
}

struct WatchCase {
    const char* what;
    // With 0 progress is sampled every frame, otherwise once the frame times add up to this many
    // seconds.
    float window;
    std::vector<std::pair<float, float>> frames;  // dt, progress
    std::vector<bool> stuck;                      // per frame
    int samples;                                  // times progress was asked
};

TEST(StuckWatchTest, AddsUpTheTimeWithoutProgressSampleBySample) {
    // All cases use a time of 1.5 s and a least progress of 0.5. In the first, three frames of 0.5
    // s below 0.5 reach 1.5 s and report stuck, after which the count starts over, so the fourth
    // is false. In the second, progress of exactly 0.5 counts as moving. In the third only frames
    // 3 and 6 are sampled: 3 is movement, 0.2 is not, and that one window adds the full 1.5 s.
    const std::vector<WatchCase> cases = {
        {"every frame: standing adds up to the time",
         0,
         {{0.5f, 0.1f}, {0.5f, 0.4f}, {0.5f, 0}, {0.5f, 0}},
         {false, false, true, false},
         4},
        {"every frame: a moving sample starts again",
         0,
         {{0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}},
         {false, false, false, false, false, true},
         6},
        {"windows: judged once a window, by what it covered",
         1.5f,
         {{0.5f, 0}, {0.5f, 0}, {0.5f, 3}, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.2f}},
         {false, false, false, false, false, true},
         2},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        StuckWatch watch(1.5f, 0.5f, tc.window);
        int samples = 0;
        std::vector<bool> stuck;
        // The callback counts its own calls, which shows how often Watch really asks for progress.
        for (auto [dt, progress] : tc.frames)
            stuck.push_back(watch.Watch(dt, [&, p = progress] {
                ++samples;
                return p;
            }));
        EXPECT_EQ(stuck, tc.stuck);
        EXPECT_EQ(samples, tc.samples);
    }
}

TEST(StuckWatchTest, AResetStartsTheTimeAndTheWindowAgain) {
    StuckWatch watch(1, 0.5f, 1);
    int samples = 0;
    auto still = [&] {
        ++samples;
        return 0.0f;
    };
    EXPECT_FALSE(watch.Watch(0.75f, still));
    watch.Reset();
    // Without the reset the two calls would add up to 1.5 s, past the 1 s window, and progress
    // would be sampled here.
    EXPECT_FALSE(watch.Watch(0.75f, still));
    EXPECT_EQ(samples, 0);
    // 0.75 + 0.25 fills the window exactly, and that one sample without progress also fills the
    // stuck time of 1 s.
    EXPECT_TRUE(watch.Watch(0.25f, still));
    EXPECT_EQ(samples, 1);
}

class PathFollowerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(NavMesh::Build(*nav_test::Level()), nullptr); }
    // The goals told apart below differ by at least 1, so a tolerance of 0.3 cannot confuse them.
    static void ExpectNear(Vector3 a, Vector3 b) { EXPECT_LT(FlatDistance(a, b), 0.3f) << a << " " << b; }

    Engine engine;
};

TEST_F(PathFollowerTest, SteersForTheFirstCornerNotYetPassedAroundTheWall) {
    PathFollower path({.retargetDistance = 2, .refreshTime = 0.5f, .cornerReach = 2});
    const Vector3 from{0, 0, -20}, goal{0, 0, 20};
    const Vector3 corner = path.NextCorner(0.02f, from, goal);
    // The way goes round the wall's end at x = 60.
    EXPECT_GT(corner.x, 55);
    EXPECT_LT(corner.z, 5);
    // From that corner a new path takes the next one.
    path.Refresh();
    // The follower now stands on the first corner, within cornerReach of it, so that corner counts
    // as passed and the one returned lies further along z.
    EXPECT_GT(path.NextCorner(0.02f, corner, goal).z, corner.z + 2);
}

TEST_F(PathFollowerTest, KeepsItsPathUntilTheGoalMovesOffItOrThePathIsOld) {
    PathFollower path({.retargetDistance = 2, .refreshTime = 0.5f, .cornerReach = 2});
    const Vector3 from{0, 0, -50}, goal{0, 0, -20};
    ExpectNear(path.NextCorner(0.02f, from, goal), goal);
    // On open ground the path's one corner past the start is its goal: what it returns shows which
    // goal the path leads to.
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{1.5f, 0, 0}), goal);
    // The goal is now 3 from the path's end, more than retargetDistance, so a new path is asked.
    // The next call is only 1 from that new end and keeps it.
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{3, 0, 0}), goal + Vector3{3, 0, 0});
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{4, 0, 0}), goal + Vector3{3, 0, 0});
    // The goal is still only 1 off, but a step of 0.5 s brings the path to refreshTime, so its age
    // alone forces a new one.
    ExpectNear(path.NextCorner(0.5f, from, goal + Vector3{4, 0, 0}), goal + Vector3{4, 0, 0});
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{5, 0, 0}), goal + Vector3{4, 0, 0});
    path.Refresh();
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{5, 0, 0}), goal + Vector3{5, 0, 0});
}

TEST_F(PathFollowerTest, FarGoalsMayMoveByAShareOfTheWayBeforeTheyAreAskedAgain) {
    // The long refreshTime keeps age out of the test. With retargetDistance alone a move of 7
    // would already ask a new path; the share of 0.1 over 80 allows 8, so 7 keeps the path and 9
    // does not.
    PathFollower path({.retargetDistance = 0.5f, .retargetShare = 0.1f, .refreshTime = 100});
    const Vector3 from{0, 0, -90};
    const Vector3 goal{0, 0, -10};  // 80 away: 8 of slack
    ExpectNear(path.NextCorner(0.02f, from, goal), goal);
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{7, 0, 0}), goal);
    ExpectNear(path.NextCorner(0.02f, from, goal + Vector3{9, 0, 0}), goal + Vector3{9, 0, 0});
}

}  // namespace
