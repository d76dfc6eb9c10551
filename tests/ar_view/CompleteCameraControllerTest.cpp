/*
 * Tests a camera that moves toward its target plus an offset, covering an eighth of the remaining
 * way per fixed step. The fixture creates the robot and the camera directly, without loading a
 * scene. The tests then run the engine and read the camera's transform, so the expected values
 * depend on how many fixed steps have run, not on how many frames.
 */
#include "ar_view/CompleteCameraController.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class CompleteCameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        robot = GameObject::Create("Robot");
        robot->transform().SetPosition({10, 0, 20});
        camera = GameObject::Create("Camera");
        follow = camera->AddComponent<CompleteCameraController>();
        follow->offset = {0, 8, -8};
        follow->target = robot;
    }

    // Runs frames until `steps` more fixed steps have run.
    void RunFixedSteps(int steps) {
        // The loop counts fixed steps because a frame need not contain exactly one; a frame that
        // runs several can overshoot.
        const int64_t until = engine.fixedStepCount() + steps;
        while (engine.fixedStepCount() < until) engine.RunFrame();
    }

    Engine engine;
    GameObject* robot = nullptr;
    GameObject* camera = nullptr;
    CompleteCameraController* follow = nullptr;
};

TEST_F(CompleteCameraControllerTest, EachFixedStepCoversAnEighthOfTheWayAndLooksAtTheTarget) {
    // The robot at {10, 0, 20} plus the offset {0, 8, -8}. From the origin, the first step
    // therefore ends at {1.25, 1, 1.5}.
    const Vector3 desired{10, 8, 12};
    RunFixedSteps(1);
    ASSERT_EQ(engine.fixedStepCount(), 1);
    EXPECT_NEAR(Vector3::Distance(camera->transform().position(), desired * 0.125f), 0, 1e-4f);
    for (int step = 0; step < 5; ++step) {
        const float before = Vector3::Distance(camera->transform().position(), desired);
        RunFixedSteps(1);
        EXPECT_NEAR(Vector3::Distance(camera->transform().position(), desired), before * 0.875f, 1e-3f);
        const Vector3 toRobot = (robot->transform().position() - camera->transform().position()).normalized();
        EXPECT_NEAR(Vector3::Angle(camera->transform().forward(), toRobot), 0, 0.05f);
    }
}

TEST_F(CompleteCameraControllerTest, ItSettlesAtTheOffsetAndFollowsAMovingTarget) {
    // The start is about 17.5 away and a step leaves 0.875 of the distance, so coming within 1e-3
    // takes about 74 steps.
    engine.RunFor(3);
    EXPECT_NEAR(Vector3::Distance(camera->transform().position(), {10, 8, 12}), 0, 1e-3f);
    robot->transform().SetPosition({-30, 0, 5});
    engine.RunFor(3);
    EXPECT_NEAR(Vector3::Distance(camera->transform().position(), {-30, 8, -3}), 0, 1e-3f);
}

TEST_F(CompleteCameraControllerTest, WithoutATargetTheCameraStaysPut) {
    RunFixedSteps(3);
    Object::Destroy(robot);
    // Without this frame the target would still be there when the position is recorded.
    engine.RunFrame();  // destroyed at the end of this frame
    const Vector3 where = camera->transform().position();
    RunFixedSteps(5);
    EXPECT_EQ(camera->transform().position(), where);
}

}  // namespace
