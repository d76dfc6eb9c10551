#include "NavFixture.h"

#include "platform/physics/Physics.h"

#include <cmath>

namespace {

using namespace nav_test;

class NavAgentTest : public ::testing::Test {
protected:
    Engine engine;

    // A robot-like agent: the speeds a robot gives its agent when it spawns.
    static NavMeshAgent* Robot(const char* name, Vector3 position) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition(position);
        auto* agent = go->AddComponent<NavMeshAgent>();
        agent->SetSpeed(36);
        agent->SetAngularSpeed(180);
        agent->SetAcceleration(35);
        return agent;
    }

    // Runs until `done` holds or `seconds` of game time pass; true when it held.
    bool RunUntil(double seconds, const std::function<bool()>& done) {
        for (double t = 0; t < seconds; t += 0.1) {
            if (done()) return true;
            engine.RunFor(0.1);
        }
        return done();
    }
};

TEST_F(NavAgentTest, DrivesRoundTheWallAndArrives) {
    NavMesh::Build(*Level());
    NavMeshAgent* agent = Robot("Bot", {0, 0, -50});
    engine.RunFrame();
    ASSERT_TRUE(agent->isOnNavMesh());
    ASSERT_TRUE(agent->SetDestination({0, 0, 50}));
    EXPECT_EQ(agent->destination(), (Vector3{0, 0, 50}));

    Transform& t = agent->gameObject()->transform();
    Vector3 last = t.position();
    bool sawCorner = false, turnedToVelocity = false;
    float maxSpeed = 0;
    auto arrived = [&] {
        Vector3 p = t.position();
        // Crossing z = 0 only beyond the wall's end.
        if ((last.z < 0) != (p.z < 0)) {
            EXPECT_GT((last.x + p.x) / 2, 60.0f);
        }
        last = p;
        maxSpeed = std::max(maxSpeed, agent->velocity().magnitude());
        if (agent->hasPath() && agent->steeringTarget().x > 55 && p.z < -5) sawCorner = true;
        Vector3 v = agent->velocity();
        if (v.magnitude() > 20 && Vector3::Angle(t.forward(), {v.x, 0, v.z}) < 10) turnedToVelocity = true;
        return Vector3::Distance(p, {0, 0, 50}) < 0.5f && agent->velocity().magnitude() < 0.5f;
    };
    ASSERT_TRUE(RunUntil(20, arrived)) << "ended at " << t.position();
    EXPECT_TRUE(sawCorner);
    EXPECT_TRUE(turnedToVelocity);
    EXPECT_LE(maxSpeed, 36.5f);
    EXPECT_GT(maxSpeed, 30.0f);
    EXPECT_NEAR(agent->remainingDistance(), 0, 0.6f);
}

TEST_F(NavAgentTest, StoppingDistanceStopAndResume) {
    NavMesh::Build(*Level());
    NavMeshAgent* agent = Robot("Bot", {-80, 0, -50});
    agent->SetStoppingDistance(10);
    engine.RunFrame();
    ASSERT_TRUE(agent->SetDestination({80, 0, -50}));
    engine.RunFor(1.5);
    Transform& t = agent->gameObject()->transform();
    EXPECT_GT(agent->velocity().magnitude(), 20);
    EXPECT_GT(agent->remainingDistance(), 50);
    // Stopped, it brakes (at most its acceleration) and stays.
    agent->SetIsStopped(true);
    engine.RunFor(2.0);
    EXPECT_LT(agent->velocity().magnitude(), 0.1f);
    Vector3 parked = t.position();
    engine.RunFor(1.0);
    EXPECT_LT(Vector3::Distance(t.position(), parked), 0.05f);
    agent->SetIsStopped(false);
    ASSERT_TRUE(RunUntil(10, [&] { return agent->velocity().magnitude() < 0.1f && t.position().x > 60; }));
    // It stopped about the stopping distance short of the goal.
    EXPECT_NEAR(Vector3::Distance(t.position(), {80, 0, -50}), 10, 3);
}

TEST_F(NavAgentTest, WaitsForAMeshAndFollowsObjectsMovedByCode) {
    NavMeshAgent* agent = Robot("Bot", {-10, 3, -40});
    EXPECT_FALSE(agent->SetDestination({-10, 0, -80}));
    engine.RunFor(0.5);
    EXPECT_FALSE(agent->isOnNavMesh());
    NavMesh::Build(*Level());
    engine.RunFrame();
    // Placed on the floor below where it was, then off to the destination it was given.
    ASSERT_TRUE(agent->isOnNavMesh());
    Transform& t = agent->gameObject()->transform();
    ASSERT_TRUE(RunUntil(5, [&] {
        return Vector3::Distance(t.position(), {-10, 0, -80}) < 0.5f && agent->velocity().magnitude() < 0.1f;
    }));
    EXPECT_NEAR(t.position().y, 0, 0.05f);

    // Moved from code a little (a scripted circle) or far (a network snap): the agent goes along.
    agent->ResetPath();
    t.SetPosition({-9, 0, -80});
    engine.RunFor(0.1);
    EXPECT_LT(Vector3::Distance(t.position(), {-9, 0, -80}), 0.6f);
    t.SetPosition({50, 0, 40});
    engine.RunFor(0.1);
    EXPECT_LT(Vector3::Distance(t.position(), {50, 0, 40}), 0.6f);
    ASSERT_TRUE(agent->Warp({-30, 0, 30}));
    EXPECT_LT(Vector3::Distance(t.position(), {-30, 0, 30}), 0.05f);
    EXPECT_FALSE(agent->hasPath());
}

TEST_F(NavAgentTest, ADestinationOffTheMeshHeadsForTheNearestReachablePlace) {
    NavMesh::Build(*Level());
    NavMeshAgent* agent = Robot("Bot", {0, 0, -50});
    engine.RunFrame();
    // A point 40 up in the air above the floor, as a random direction in a vertical plane gives.
    ASSERT_TRUE(agent->SetDestination({-30, 40, -20}));
    Transform& t = agent->gameObject()->transform();
    ASSERT_TRUE(RunUntil(10, [&] { return agent->velocity().magnitude() < 0.1f && agent->hasPath(); }));
    EXPECT_LT(Vector3::Distance(t.position(), {-30, 0, -20}), 1.0f);
    // Beyond the floor's edge: the agent stops at the edge.
    ASSERT_TRUE(agent->SetDestination({-130, 0, -20}));
    ASSERT_TRUE(RunUntil(10, [&] { return t.position().x < -90 && agent->velocity().magnitude() < 0.1f; }));
    EXPECT_GT(t.position().x, -100.0f);
}

TEST_F(NavAgentTest, ADisabledAgentStandsAndABodyWithEveryAxisFrozenFollowsItsAgent) {
    NavMesh::Build(*Level());
    NavMeshAgent* agent = Robot("Bot", {-60, 0, -50});
    agent->gameObject()->AddComponent<BoxCollider>()->SetSize({4, 4, 4});
    agent->gameObject()->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
    engine.RunFrame();
    ASSERT_TRUE(agent->SetDestination({60, 0, -50}));
    engine.RunFor(1.0);
    Transform& t = agent->gameObject()->transform();
    agent->SetEnabled(false);
    Vector3 parked = t.position();
    engine.RunFor(1.0);
    EXPECT_EQ(t.position(), parked);
    EXPECT_EQ(agent->velocity(), Vector3::zero());
    agent->SetEnabled(true);
    ASSERT_TRUE(RunUntil(10, [&] { return Vector3::Distance(t.position(), {60, 0, -50}) < 0.5f; }));
    // The body went along: a ray finds it where the agent is.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({60, 1, -70}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), agent->gameObject());
}

TEST_F(NavAgentTest, ABattlefieldPlacedElsewhereAfterItsBuildTakesItsMeshAndAgentsAlong) {
    GameObject* root = Level();
    NavMesh::Build(*root);
    NavMeshAgent* agent = Robot("Bot", {0, 0, -50});
    agent->transform()->SetParent(&root->transform());
    engine.RunFor(0.1);
    root->transform().SetPositionAndRotation({1000, 5, 0}, Quaternion::Euler(0, 90, 0));
    engine.RunFor(0.1);
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, -50}, hit, 5));
    ASSERT_TRUE(NavMesh::SamplePosition({950, 5, 0}, hit, 1));
    // The agent stands where its parent took it: local (0, 0, -50) turned by 90 degrees.
    Transform& t = agent->gameObject()->transform();
    EXPECT_LT(Vector3::Distance(t.position(), {950, 5, 0}), 0.1f);
    // The wall turned with the battlefield: the way to the far side still goes round its end.
    ASSERT_TRUE(agent->SetDestination({1050, 5, 0}));
    ASSERT_TRUE(RunUntil(20, [&] { return Vector3::Distance(t.position(), {1050, 5, 0}) < 0.5f; }));
}

TEST_F(NavAgentTest, ACrowdOfSixteenReachesItsGoals) {
    NavMesh::Build(*Level());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 16; ++i) {
        float x = -75 + 10.0f * i;
        agents.push_back(Robot("Bot", {x, 0, -60}));
    }
    engine.RunFrame();
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(agents[i]->SetDestination({75 - 10.0f * i, 0, 60}));
    auto allThere = [&] {
        for (int i = 0; i < 16; ++i)
            if (Vector3::Distance(agents[i]->transform()->position(), {75 - 10.0f * i, 0, 60}) > 3)
                return false;
        return true;
    };
    EXPECT_TRUE(RunUntil(40, allThere));
    // Agents keep apart from each other while they drive.
    for (int i = 0; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
            EXPECT_GT(
                Vector3::Distance(agents[i]->transform()->position(), agents[j]->transform()->position()),
                3.0f);
}

}  // namespace
