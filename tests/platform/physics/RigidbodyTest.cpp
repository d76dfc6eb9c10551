/*
 * Sets up bodies, runs the engine for a given time and compares the resulting transforms and
 * velocities with values worked out from the scene. Most checks allow a tolerance for stepping and
 * contact, but frozen axes and kinematic bodies are compared exactly, since the simulation must
 * not touch them at all. Tests on the fixture share its engine within one test; the constraint,
 * driving and determinism tests create their own. State is written before the engine runs and read
 * back from the transform afterwards, so both directions of the sync between transform and body
 * are exercised.
 */
#include "PhysicsFixture.h"

namespace {

using namespace physics_test;

class PhysicsRigidbodyTest : public PhysicsFixture {};

TEST_F(PhysicsRigidbodyTest, VelocityMovesABodyThatFloatsUnlessGravityIsOn) {
    GameObject* a = Box("A", {0, 0, 0});
    Rigidbody* rb = Body(a);
    EXPECT_FALSE(rb->useGravity());
    rb->SetVelocity({10, 0, 0});
    engine.RunFor(1.0);
    EXPECT_NEAR(a->transform().position().x, 10.0f, 0.05f);
    EXPECT_NEAR(a->transform().position().y, 0.0f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-3f);

    GameObject* b = Box("B", {0, 100, 0});
    Rigidbody* falling = Body(b);
    falling->SetUseGravity(true);
    // A is still flying during this second, well away from B. With velocity integrated first, a
    // step of h adds g * h / 2 to the fall, about 0.1 for h = 0.02, which the tolerance below has
    // to cover.
    engine.RunFor(1.0);
    // About g t² / 2 (the step integrates velocity first).
    EXPECT_NEAR(b->transform().position().y, 100 - 9.81f / 2, 0.25f);
    EXPECT_NEAR(falling->velocity().y, -9.81f, 0.05f);
}

TEST_F(PhysicsRigidbodyTest, AngularVelocityIsInDegreesPerSecondAndTurnsAboutTheCentreOfMass) {
    GameObject* spinner = Box("Spinner", {0, 0, 0});
    Rigidbody* rb = Body(spinner);
    rb->SetAngularVelocity({0, 90, 0});
    engine.RunFor(1.0);
    // A positive yaw rate turns clockwise seen from above: +Z toward +X.
    EXPECT_NEAR(spinner->transform().eulerAngles().y, 90.0f, 1.0f);
    EXPECT_NEAR(rb->angularVelocity().y, 90.0f, 0.5f);

    GameObject* robot = Box("Robot", {10, 0, 0});
    Rigidbody* body = Body(robot);
    body->SetCenterOfMass({0, -2, 0});
    EXPECT_NEAR(body->worldCenterOfMass().y, -2.0f, 1e-5f);
    body->SetAngularVelocity({0, 0, 90});
    engine.RunFor(1.0);
    // The centre of mass stays put; the origin swings round it on a radius of 2.
    Vector3 com = {10, -2, 0};
    EXPECT_NEAR(Vector3::Distance(body->worldCenterOfMass(), com), 0.0f, 0.05f);
    EXPECT_NEAR(Vector3::Distance(robot->transform().position(), com), 2.0f, 0.05f);
    EXPECT_NEAR(Quaternion::Angle(robot->transform().rotation(), Quaternion::identity()), 90.0f, 1.5f);
    // The origin starts 2 above the centre of mass; a quarter turn about Z carries it to (8, -2,
    // 0), level with that centre.
    EXPECT_NEAR(robot->transform().position().y, -2.0f, 0.05f);
}

TEST_F(PhysicsRigidbodyTest, AKinematicBodyIsNotPushed) {
    GameObject* post = Box("Post", {0, 0, 0}, {2, 2, 2});
    Rigidbody* kinematic = Body(post);
    kinematic->SetIsKinematic(true);
    // With 1000 against 0.01 the slightest push would show, so the exact comparisons below prove
    // that the mass of a kinematic body plays no part.
    kinematic->SetMass(0.01f);
    GameObject* ram = Box("Ram", {-5, 0, 0}, {2, 2, 2});
    Rigidbody* rb = Body(ram);
    rb->SetMass(1000);
    rb->SetVelocity({20, 0, 0});
    engine.RunFor(1.0);
    EXPECT_EQ(post->transform().position(), Vector3::zero());
    EXPECT_EQ(post->transform().rotation(), Quaternion::identity());
    // The ram did not pass through.
    EXPECT_LT(ram->transform().position().x, -1.9f);

    // Switched to dynamic, the same post is pushed away.
    kinematic->SetIsKinematic(false);
    // The ram is held at about x = -2, where the two boxes touch, so it needs a new velocity to
    // push again.
    rb->SetVelocity({20, 0, 0});
    engine.RunFor(0.5);
    EXPECT_GT(post->transform().position().x, 1.0f);
}

TEST_F(PhysicsRigidbodyTest, AKinematicBodyMovedByMovePositionSweepsDynamicBodiesAside) {
    GameObject* pusher = Box("Pusher", {-3, 0, 0}, {2, 2, 2});
    Rigidbody* kinematic = Body(pusher);
    kinematic->SetIsKinematic(true);
    GameObject* crate = Box("Crate", {0, 0, 0}, {2, 2, 2});
    Body(crate);
    for (int i = 0; i < 50; ++i) {
        // The target is built from the current position, so the engine has to run between moves
        // for them to add up: 50 moves of 0.1 take the pusher from -3 to 2.
        kinematic->MovePosition(pusher->transform().position() + Vector3{0.1f, 0, 0});
        engine.RunFor(0.02);
    }
    EXPECT_NEAR(pusher->transform().position().x, 2.0f, 1e-3f);
    // Two boxes of size 2 touch with centres 2 apart, so the crate should end near 4 or beyond;
    // the limit leaves room for some overlap.
    EXPECT_GT(crate->transform().position().x, 3.5f);
}

TEST(PhysicsConstraintsTest, HoldAgainstCollisions) {
    using RC = RigidbodyConstraints;
    struct Case {
        const char* what;
        RigidbodyConstraints constraints;
        // The expected outcome is written out by hand instead of being derived from the
        // constraints. rotationFixed means no turn about any axis, so it is false when yaw alone
        // is frozen.
        bool yFixed, rotationFixed, xFixed;
    };
    const Case cases[] = {
        {"free", RC::None, false, false, false},
        {"vertical position and yaw (a synced bot)", RC::FreezePositionY | RC::FreezeRotationY, true, false,
         false},
        {"height and every rotation", RC::FreezePositionY | RC::FreezeRotation, true, true, false},
        {"everything (a bot moved by its agent)", RC::FreezeAll, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine per case starts with an empty world, so no target or bullet is left over
        // from the case before.
        Engine local;
        GameObject* target = Box("Target", {0, 0, 0}, {2, 2, 2});
        Rigidbody* rb = Body(target);
        rb->SetConstraints(c.constraints);
        // Hit off-centre and from below, so that a free body both climbs and spins.
        GameObject* bullet = Sphere("Bullet", {-6, -1.2f, 0.8f}, 0.5f);
        Rigidbody* b = Body(bullet);
        // The bullet touches the target's face at x = -1.5 after 4.5 / 30 = 0.15 s. By then it has
        // climbed 0.9 to y = -0.3, with z still 0.8: below the centre and to one side.
        b->SetVelocity({30, 6, 0});
        local.RunFor(1.0);
        Vector3 p = target->transform().position();
        Quaternion q = target->transform().rotation();
        if (c.yFixed) {
            EXPECT_EQ(p.y, 0.0f);
        } else {
            EXPECT_NE(p.y, 0.0f);
        }
        if (c.xFixed) {
            EXPECT_EQ(p.x, 0.0f);
        } else {
            EXPECT_GT(p.x, 0.1f);
        }
        if (c.rotationFixed) {
            EXPECT_EQ(q, Quaternion::identity());
        } else {
            EXPECT_GT(Quaternion::Angle(q, Quaternion::identity()), 1.0f);
        }
        // For the case with only yaw frozen, the check above merely asks for some rotation, so
        // this is what shows that yaw itself was held.
        if (HasConstraints(c.constraints, RC::FreezeRotationY)) {
            EXPECT_EQ(rb->angularVelocity().y, 0.0f);
        }
        // Code still moves a body on its frozen axes.
        if (c.yFixed) {
            // x and z keep their simulated values. The run that follows gives the simulation a
            // chance to pull the body back to its old height, which it must not do.
            target->transform().SetPosition({p.x, 5, p.z});
            local.RunFor(0.1);
            EXPECT_EQ(target->transform().position().y, 5.0f);
        }
    }
}

TEST_F(PhysicsRigidbodyTest, ABodyStopsAtAStaticWallAndCodeTeleportsIt) {
    Box("Wall", {10, 0, 0}, {1, 10, 10}, "Wall");
    GameObject* robot = Box("Robot", {0, 0, 0}, {2, 2, 2});
    Rigidbody* rb = Body(robot);
    for (int i = 0; i < 60; ++i) {
        // Renewed every frame, so the robot keeps pressing on the wall. The wall's face is at 9.5
        // and the robot's half width is 1, so it should rest near 8.5.
        rb->SetVelocity({15, 0, 0});
        engine.RunFrame();
    }
    EXPECT_LT(robot->transform().position().x, 8.6f);
    EXPECT_GT(robot->transform().position().x, 8.0f);
    robot->transform().SetPosition({-20, 0, 0});
    // Without this the robot would leave the place it was moved to, by as much as 1.5 in 0.1 s at
    // its old speed.
    rb->SetVelocity(Vector3::zero());
    engine.RunFor(0.1);
    EXPECT_NEAR(robot->transform().position().x, -20.0f, 1e-4f);
}

}  // namespace

namespace {

using namespace physics_test;

// A robot as the templates make it: a box resting on the floor, locked in height and tilt, driven by
// setting its velocity and yaw every frame.
TEST(PhysicsDrivingTest, ABodyDrivenOverTheFloorKeepsItsSpeedAndHeight) {
    Engine engine;
    Box("Floor", {0, -0.5f, 0}, {200, 1, 200}, "Floor");
    GameObject* robot = Box("Robot", {0, 1, 0}, {2, 2, 2}, "Unit");
    Rigidbody* rb = Body(robot);
    rb->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                       RigidbodyConstraints::FreezeRotationZ);
    // This puts the centre of mass at y = -1, under the floor's surface at 0, while the robot's
    // underside rests exactly on that surface.
    rb->SetCenterOfMass({0, -2, 0});
    for (int frame = 0; frame < 60; ++frame) {
        rb->SetAngularVelocity(Vector3::zero());
        robot->transform().SetRotation(Quaternion::Euler(0, 90, 0));
        // The rotation must be set first, because forward is read from it: a yaw of 90 turns +Z
        // into +X, hence the travel along X.
        rb->SetVelocity(robot->transform().forward() * 10);
        engine.RunFrame();
    }
    EXPECT_NEAR(robot->transform().position().x, 10.0f, 0.3f);
    EXPECT_NEAR(robot->transform().position().z, 0.0f, 1e-3f);
    EXPECT_EQ(robot->transform().position().y, 1.0f);
    EXPECT_NEAR(rb->velocity().x, 10.0f, 1e-3f);
    EXPECT_NEAR(robot->transform().eulerAngles().y, 90.0f, 1e-3f);
}

TEST(PhysicsDeterminismTest, TheSameSceneGivesTheSameStates) {
    auto run = [] {
        Engine engine;
        Box("Wall", {0, 0, 10}, {20, 4, 1}, "Wall");
        for (int i = 0; i < 8; ++i) {
            GameObject* go = Sphere("Ball", {i * 1.5f - 6, 0, 0}, 0.6f);
            // Sideways speeds cycle through -1, 0 and 1, so balls 2 and 3, 1.5 apart, close in and
            // collide before reaching the wall. That makes the outcome depend on contact handling
            // as well as free flight.
            Body(go)->SetVelocity({(i % 3) - 1.0f, 0, 8.0f + i});
        }
        engine.RunFor(3.0);
        return engine.StateHash();
    };
    // Each call builds and ends its own engine. The hashes are compared with each other, not with
    // a stored value, so changes to the physics do not break this test as long as runs repeat
    // exactly.
    EXPECT_EQ(run(), run());
}

}  // namespace
