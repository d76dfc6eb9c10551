#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

class CameraTest : public ::testing::Test {
protected:
    Camera* MakeCamera(Vector3 position, Vector3 euler, const char* tag = "MainCamera") {
        GameObject* go = GameObject::Create("Camera");
        go->SetTag(tag);
        go->transform().SetPosition(position);
        go->transform().SetEulerAngles(euler);
        return go->AddComponent<Camera>();
    }
    Engine engine;
};

TEST_F(CameraTest, ProjectsWorldPointsToViewportAndScreenWithTheAspectOfTheScreen) {
    Screen::SetSize(1000, 500);
    Camera* camera = MakeCamera({0, 0, 0}, {0, 0, 0});
    EXPECT_FLOAT_EQ(camera->aspect(), 2.0f);
    const float d = 10, edge = d * std::tan(30.0f * 3.14159265f / 180.0f);  // half the height at 60 degrees

    struct Case {
        Vector3 world, viewport;
    } cases[] = {
        {{0, 0, d}, {0.5f, 0.5f, d}},      // straight ahead: the centre, at its distance
        {{0, edge, d}, {0.5f, 1, d}},      // the top edge of the view
        {{0, -edge, d}, {0.5f, 0, d}},     // the bottom edge: origin bottom-left
        {{2 * edge, 0, d}, {1, 0.5f, d}},  // +X is right, twice as far out on a 2:1 screen
        {{-edge, edge / 2, d}, {0.25f, 0.75f, d}},
        {{0, 0, -d}, {0.5f, 0.5f, -d}},  // behind the camera: negative distance
    };
    for (const Case& c : cases) ExpectNear(camera->WorldToViewportPoint(c.world), c.viewport);
    ExpectNear(camera->WorldToScreenPoint({-edge, edge / 2, d}), {250, 375, d}, 1e-2f);
}

TEST_F(CameraTest, FollowsItsTransformAndRoundTripsBetweenScreenAndWorld) {
    Screen::SetSize(1280, 720);
    // Yawed a quarter turn clockwise and pitched down: it looks along +X and a little down.
    Camera* camera = MakeCamera({5, 10, -3}, {20, 90, 0});
    const Vector3 ahead = camera->transform()->position() + camera->transform()->forward() * 25;
    ExpectNear(camera->WorldToViewportPoint(ahead), {0.5f, 0.5f, 25});
    // The camera's right is world -Z when it faces +X (left-handed, yaw clockwise from above).
    EXPECT_GT(camera->WorldToViewportPoint(ahead + Vector3(0, 0, -1)).x, 0.5f);

    for (Vector3 screen : {Vector3(100, 50, 7), Vector3(640, 360, 30), Vector3(1200, 700, 3)}) {
        const Vector3 world = camera->ScreenToWorldPoint(screen);
        ExpectNear(camera->WorldToScreenPoint(world), screen, 2e-2f);
    }

    Vector3 origin, dir;
    camera->ScreenPointToRay({640, 360}, origin, dir);
    ExpectNear(dir, camera->transform()->forward());
    ExpectNear(origin, camera->transform()->position() + dir * camera->nearClipPlane);
    // A ray through a pixel passes through what that pixel shows.
    const Vector3 target(30, 0, 4);
    const Vector3 onScreen = camera->WorldToScreenPoint(target);
    camera->ScreenPointToRay({onScreen.x, onScreen.y}, origin, dir);
    ExpectNear(dir, (target - origin).normalized());
}

TEST_F(CameraTest, ProjectionMatrixMapsTheViewVolumeToOpenGlClipSpaceWithoutMirroring) {
    Screen::SetSize(800, 600);
    Camera* camera = MakeCamera({0, 2, 0}, {0, 0, 0});
    const glm::mat4 viewProjection = camera->projectionMatrix() * camera->worldToCameraMatrix();
    auto ndc = [&](Vector3 p) {
        glm::vec4 c = viewProjection * glm::vec4(p.glm(), 1);
        EXPECT_GT(c.w, 0) << "in front of the camera";
        return Vector3(c.x / c.w, c.y / c.w, c.z / c.w);
    };
    EXPECT_NEAR(ndc({0, 2, camera->nearClipPlane}).z, -1, 1e-4f);
    EXPECT_NEAR(ndc({0, 2, camera->farClipPlane}).z, 1, 1e-3f);
    // Right stays right and up stays up; the viewport point agrees with the clip-space one.
    const Vector3 p(3, 4, 12);
    const Vector3 n = ndc(p);
    const Vector3 v = camera->WorldToViewportPoint(p);
    EXPECT_GT(n.x, 0);
    EXPECT_GT(n.y, 0);
    EXPECT_NEAR(v.x, n.x * 0.5f + 0.5f, 1e-4f);
    EXPECT_NEAR(v.y, n.y * 0.5f + 0.5f, 1e-4f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledActiveCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* untagged = MakeCamera({}, {}, "Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = MakeCamera({}, {});
    Camera* second = MakeCamera({}, {});
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->SetEnabled(true);
    first->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), second);
    second->gameObject()->SetTag("Untagged");
    EXPECT_EQ(Camera::main(), nullptr);
    (void)untagged;
}

}  // namespace
