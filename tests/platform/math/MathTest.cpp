/*
 * Checks rotations, vectors, scalar helpers and colours against values worked out by hand, with no
 * engine running. Rotations are judged both by the Euler angles they report and by what they do to
 * a vector, since different Euler angles can describe the same rotation. The cases pin the
 * conventions: degrees, y up, z forward, yaw growing from +z towards +x and reported in [0, 360).
 */
#include "platform/math/Color.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <gtest/gtest.h>

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

// Yaw is in degrees from +z towards +x, so {-3, 0, 3}, 45 degrees to the left of forward, expects
// 315 and not -45.
struct YawCase {
    Vector3 direction;
    float yaw;
};

class LookRotationYaw : public ::testing::TestWithParam<YawCase> {};

TEST_P(LookRotationYaw, YawIsClockwiseFromForwardSeenFromAbove) {
    auto c = GetParam();
    Quaternion q = Quaternion::LookRotation(c.direction);
    EXPECT_NEAR(q.eulerAngles().y, c.yaw, 1e-3f);
    ExpectNear(q * Vector3::forward(), c.direction.normalized());
    ExpectNear(Quaternion::Euler(0, c.yaw, 0) * Vector3::forward(), c.direction.normalized());
}

INSTANTIATE_TEST_SUITE_P(Directions, LookRotationYaw,
                         ::testing::Values(YawCase{{0, 0, 1}, 0}, YawCase{{1, 0, 0}, 90},
                                           YawCase{{0, 0, -1}, 180}, YawCase{{-1, 0, 0}, 270},
                                           YawCase{{1, 0, 1}, 45}, YawCase{{-3, 0, 3}, 315}));

TEST(QuaternionTest, EulerAnglesWrapIntoTheFirstTurn) {
    EXPECT_NEAR(Quaternion::Euler(0, -90, 0).eulerAngles().y, 270.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Euler(0, 450, 0).eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Euler(0, 360, 0).eulerAngles().y, 0.0f, 1e-3f);
    // In a float, -1e-6 + 360 rounds to exactly 360, so a wrap that only adds a turn to negative
    // angles would break the upper bound below.
    float tiny = Quaternion::Euler(0, -1e-6f, 0).eulerAngles().y;
    EXPECT_GE(tiny, 0.0f);
    EXPECT_LT(tiny, 360.0f);
    Vector3 e = Quaternion::Euler(-30, 200, 10).eulerAngles();
    ExpectNear(e, {330, 200, 10}, 1e-2f);
}

TEST(QuaternionTest, YawIsTheEulerAnglesY) {
    // Including the gimbal-locked pitches, where eulerAngles puts the whole turn in its y.
    for (Vector3 e : {Vector3{0, 0, 0}, Vector3{0, 270, 0}, Vector3{30, -45, 10}, Vector3{90, 20, 30},
                      Vector3{-90, 200, 0}, Vector3{179, 359.5f, -179}})
        EXPECT_EQ(Quaternion::Euler(e).yaw(), Quaternion::Euler(e).eulerAngles().y) << e;
}

TEST(QuaternionTest, EulerComposesRollThenPitchThenYaw) {
    Quaternion q = Quaternion::Euler(30, 60, 45);
    // The rightmost factor acts first: roll 45 about z, then pitch 30 about x, then yaw 60 about
    // y. Another order gives another rotation.
    Quaternion manual = Quaternion::AngleAxis(60, Vector3::up()) *
                        Quaternion::AngleAxis(30, Vector3::right()) *
                        Quaternion::AngleAxis(45, Vector3::forward());
    EXPECT_NEAR(Quaternion::Angle(q, manual), 0.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(q.eulerAngles()), q), 0.0f, 1e-2f);
    // Pitch turns the nose down for positive angles, as in the scene's left-handed frame.
    ExpectNear(Quaternion::Euler(90, 0, 0) * Vector3::forward(), {0, -1, 0});
}

TEST(QuaternionTest, InterpolationAndInverse) {
    Quaternion a = Quaternion::Euler(0, 10, 0), b = Quaternion::Euler(0, 90, 0);
    EXPECT_NEAR(Quaternion::Lerp(a, b, 0.5f).eulerAngles().y, 50.0f, 0.01f);
    // A quarter of the 80 degrees between a and b is 20, hence 30. A normalized linear blend would
    // give about 29.4 and fail.
    EXPECT_NEAR(Quaternion::Slerp(a, b, 0.25f).eulerAngles().y, 30.0f, 0.01f);
    EXPECT_NEAR(Quaternion::Lerp(a, b, 2.0f).eulerAngles().y, 90.0f, 0.01f);  // clamped
    EXPECT_NEAR(Quaternion::RotateTowards(a, b, 15).eulerAngles().y, 25.0f, 0.01f);
    // The short way round: from 350 to 10 goes through 0.
    EXPECT_NEAR(
        Quaternion::Lerp(Quaternion::Euler(0, 350, 0), Quaternion::Euler(0, 10, 0), 0.5f).eulerAngles().y,
        0.0f, 0.01f);
    ExpectNear(Quaternion::Inverse(b) * (b * Vector3(1, 2, 3)), {1, 2, 3});
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(VectorTest, AnglesAndHelpers) {
    EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {0, 0, 1}), 90.0f, 1e-4f);
    // The axis decides the sign: z turned towards x is positive about up, and the same turn is
    // negative about down.
    EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {1, 0, 0}, Vector3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {-1, 0, 0}, Vector3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, {1, 0, 0}, Vector3::down()), -90.0f, 1e-4f);
    EXPECT_EQ(Vector3::Angle(Vector3::zero(), {1, 0, 0}), 0.0f);
    ExpectNear(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {10, 0, 0}, 3), {3, 0, 0});
    ExpectNear(Vector3::MoveTowards({0, 0, 0}, {1, 0, 0}, 3), {1, 0, 0});
    ExpectNear(Vector3::ProjectOnPlane({1, 5, 1}, Vector3::up()), {1, 0, 1});
    EXPECT_EQ(Vector3::zero().normalized(), Vector3::zero());
    EXPECT_NEAR(Vector2::SignedAngle({1, 0}, {0, 1}), 90.0f, 1e-4f);
}

TEST(MathfTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5.0f);
    // t * t * (3 - 2t) at 0.25 is 0.0625 * 2.5 = 0.15625, times 10.
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 0.25f), 1.5625f);
    EXPECT_FLOAT_EQ(Mathf::SmoothStep(0, 10, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 1.5f), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 10, 4), 4.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(350, 10), 20.0f);
    EXPECT_FLOAT_EQ(Mathf::DeltaAngle(10, 350), -20.0f);
    EXPECT_FLOAT_EQ(Mathf::Repeat(-30, 360), 330.0f);
    // Half of the 20-degree short way is added to 350, and the sum stays 360 instead of wrapping
    // to 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f);
    EXPECT_FLOAT_EQ(Mathf::Sign(0), 1.0f);
    EXPECT_TRUE(Mathf::Approximately(0.1f + 0.2f, 0.3f));
    // 51 / 255 = 0.2, and the alpha comes out as 1.
    EXPECT_EQ(Color::FromBytes(255, 0, 51), Color(1, 0, 0.2f, 1));
}

}  // namespace
