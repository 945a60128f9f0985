// Model-space bind poses composed through the raw parent links.

#include "mdl/bind_pose.h"
#include "mdl/bones.h"

#include <gtest/gtest.h>

namespace korvel::mdl {
namespace {

// Written as a double because the poses compare at 1e-12; it is both the sine and cosine of 45
// degrees, the half angle a quarter turn needs in a quaternion.
constexpr double HALF_SQRT2 = 0.70710678118654752440;

TEST(BindPoses, ChildrenComposeOntoTheirParentWithoutNormalising) {
    const std::vector<PoseBone> rows = {
        {0, -1, {1, 2, 3}, {0, 0, HALF_SQRT2, HALF_SQRT2}},
        {1, 0, {1, 0, 0}, {0, 0, 0, 2}},
    };
    const auto transforms = derive_bone_poses(rows);
    ASSERT_TRUE(transforms[0].model && transforms[1].model);
    EXPECT_EQ(transforms[0].model->position, (Vec3{1, 2, 3}));
    const Vec3 child = transforms[1].model->position;
    EXPECT_NEAR(child[0], 1.0, 1e-12);
    EXPECT_NEAR(child[1], 3.0, 1e-12);
    EXPECT_NEAR(child[2], 3.0, 1e-12);
    const Quat q = transforms[1].model->orientation;
    EXPECT_NEAR(q[2], 2 * HALF_SQRT2, 1e-12);
    EXPECT_NEAR(q[3], 2 * HALF_SQRT2, 1e-12);
}

TEST(BindPoses, AnAttachmentMatrixIsRotatedAndPlacedByItsBone) {
    // A bone turned a quarter round z at (1, 2, 3); the attachment sits one
    // unit along the bone's x axis with the bone's own orientation.
    const Pose bone{{1, 2, 3}, {0, 0, HALF_SQRT2, HALF_SQRT2}};
    // Three rows of four, with the translation in the fourth column: an identity rotation and the
    // offset (1, 0, 0).
    const std::array<double, 12> local = {1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
    const std::array<double, 12> expected = {0, -1, 0, 1, 1, 0, 0, 3, 0, 0, 1, 3};
    const std::array<double, 12> model = attachment_model_matrix(bone, local);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(model[i], expected[i], 1e-12) << i;
    }
}

// A bone that merely leads into a loop, or hangs below one, must come out false.
TEST(CycleMembers, OnlyTheBonesOnALoopAreMembers) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> parents;
        std::vector<bool> expected;
    };
    const std::vector<Case> cases = {
        {"forest", {-1, 0, 1, 0}, {false, false, false, false}},
        {"two-bone loop with a child", {1, 0, 0}, {true, true, false}},
        {"chain running into a loop", {1, 2, 3, 2}, {false, false, true, true}},
        {"links outside the sequence end the walk", {5, -7, 1}, {false, false, false}},
        {"two loops", {1, 0, 3, 2}, {true, true, true, true}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cycle_members(c.parents), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace korvel::mdl
