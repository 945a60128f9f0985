#include "mdl/quaternions.h"

#include <gtest/gtest.h>

namespace korvel::mdl {
namespace {

constexpr double EPS = 1e-7;

void expect_near(const Vec3& actual, const Vec3& expected) {
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], EPS) << "component " << i;
    }
}

TEST(Quaternions, IdentityIsNeutralOnEitherSide) {
    const Quat identity{0, 0, 0, 1};
    const Quat q{0.1, -0.7, 2.5, 0.3};
    EXPECT_EQ(qmul(identity, q), q);
    EXPECT_EQ(qmul(q, identity), q);
    EXPECT_EQ(quat_to_rotmat(identity), (Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}));
}

TEST(Quaternions, ProductAppliesTheRightFactorFirst) {
    // A quarter turn about z, then a quarter turn about x.
    const double h = 0.70710678118654752;
    const Quat about_z{0, 0, h, h};
    const Quat about_x{h, 0, 0, h};
    const Quat both = qmul(about_x, about_z);
    // x goes to y under z, and y goes to z under x.
    expect_near(qrotate(both, {1, 0, 0}), {0, 0, 1});
    expect_near(qrotate(about_x, qrotate(about_z, {1, 0, 0})), {0, 0, 1});
    // Hamilton product of unit axes: i * j = k.
    EXPECT_EQ(qmul({1, 0, 0, 0}, {0, 1, 0, 0}), (Quat{0, 0, 1, 0}));
    EXPECT_EQ(qmul({0, 1, 0, 0}, {1, 0, 0, 0}), (Quat{0, 0, -1, 0}));
}

TEST(Quaternions, RotationAndMatrixAgree) {
    expect_near(qrotate({0, 0, 0.70710678, 0.70710678}, {1, 0, 0}), {0, 1, 0});
    const Quat q{0.18257418583505536, 0.3651483716701107, 0.5477225575051661, 0.7302967433402214};
    const Vec3 v{0.3, -1.2, 2.0};
    const Mat3 m = quat_to_rotmat(q);
    const Vec3 by_matrix{m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                         m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                         m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
    expect_near(qrotate(q, v), by_matrix);
}

TEST(Quaternions, NonUnitQuaternionsAreTakenAsTheyCome) {
    EXPECT_EQ(qrotate({0, 0, 0, 2}, {1, 0, 0}), (Vec3{1, 0, 0}));
    // Twice a quarter turn about z scales the rotated vector instead of being normalised.
    const Vec3 scaled = qrotate({0, 0, 1.4142135623730951, 1.4142135623730951}, {1, 0, 0});
    expect_near(scaled, {-3, 4, 0});
}

TEST(Quaternions, ComposeAppliesTheParentToTheChild) {
    const double h = 0.70710678118654752;
    const Pose parent{{1, 2, 3}, {0, 0, h, h}};
    const Pose child = compose(parent, {1, 0, 0}, {0, 0, h, h});
    expect_near(child.position, {1, 3, 3});
    EXPECT_NEAR(child.orientation[2], 1.0, EPS);
    EXPECT_NEAR(child.orientation[3], 0.0, EPS);
}

}  // namespace
}  // namespace korvel::mdl
