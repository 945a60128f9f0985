/*
 * Checks two diagnostics on MDL models: one compares composed bone poses with the inverse of the
 * stored poseToBone matrices, the other compares the bones flagged as used with the bones that
 * hitboxes, attachments and IK links call for. Most tests describe bones as specs, turn them into
 * bytes with model_bytes and parse those bytes from memory. The pose comparison takes the model
 * itself, while the flag checks need a bone context built from it first. The last test runs both
 * on a corpus model and skips when the corpus is absent.
 */
#include "mdl/diagnostics.h"

#include "mdl/bone_flags.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace korvel::mdl {
namespace {

using testing::BoneSpec;
using testing::ByteImage;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ModelSpec;

// This is the sine and cosine of 45 degrees. A quaternion holds half the angle, so these two
// values make a 90 degree turn.
constexpr float HALF_SQRT2 = 0.70710678f;

// The matrix is three rows of four floats, with the translation in the fourth column of each row.
// The default quaternion is the identity, with w last.
BoneSpec bone(std::int32_t parent, std::array<float, 3> pos, std::array<float, 12> pose_to_bone,
              std::array<float, 4> quat = {0, 0, 0, 1}) {
    BoneSpec blueprint;
    blueprint.name = "b";
    blueprint.parent = parent;
    blueprint.pos = pos;
    blueprint.quat = quat;
    blueprint.pose_to_bone = pose_to_bone;
    return blueprint;
}

// Position, rotation and matrix keep the defaults of the spec, since the flag tests depend only on
// the parent links and flags.
BoneSpec flagged(std::int32_t parent, std::int32_t flags) {
    BoneSpec blueprint;
    blueprint.name = "b";
    blueprint.parent = parent;
    blueprint.flags = flags;
    return blueprint;
}

// Builds a complete model image in memory. start_model must come first because the other calls
// write into the image it returns, and finish comes last because it yields the bytes. Attachments,
// hitboxes and chain links name bones by their index in the bones argument.
std::string model_bytes(const std::vector<BoneSpec>& bones, std::int32_t version = 49,
                        const std::vector<testing::AttachmentSpec>& attachments = {},
                        const std::vector<testing::HitboxSetSpec>& hitbox_sets = {},
                        const std::vector<testing::IKChainSpec>& ik_chains = {}) {
    ModelSpec blueprint;
    blueprint.version = version;
    ByteImage image = testing::start_model(blueprint);
    testing::add_bones(image, bones);
    testing::add_attachments(image, attachments);
    testing::add_hitbox_sets(image, hitbox_sets);
    testing::add_ik_chains(image, ik_chains);
    return image.finish();
}

PoseToBoneValidationResult validate(const std::string& bytes, double position_tolerance = 0.001,
                                    double rotation_tolerance = 0.001) {
    return compare_model_space_with_pose_to_bone(model_from_bytes("m.mdl", bytes), position_tolerance,
                                                 rotation_tolerance);
}

// A model without bones, a refused version and a missing file share one message, so a caller has
// to tell them apart by status. The tolerances are still echoed back. The maxima stay empty
// instead of 0, which would read as perfect agreement.
TEST(PoseToBone, NothingToCompare) {
    const PoseToBoneValidationResult none = validate(model_bytes({}), 0.5, 0.25);
    EXPECT_EQ(none.status, STATUS_OK);
    EXPECT_EQ(none.message, "No bones available for validation");
    EXPECT_EQ(none.bone_count, 0);
    EXPECT_EQ(none.position_tolerance, 0.5);
    EXPECT_EQ(none.rotation_tolerance, 0.25);
    EXPECT_EQ(none.max_position_diff, std::nullopt);
    EXPECT_EQ(none.max_rotation_diff, std::nullopt);

    // The version is refused although the model does hold a bone, so the zero matrix given here
    // plays no part.
    const PoseToBoneValidationResult refused = validate(model_bytes({bone(-1, {0, 0, 0}, {})}, 47));
    EXPECT_EQ(refused.status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(refused.message, "No bones available for validation");

    // The path overload reports a missing file through the status, not by throwing.
    const PoseToBoneValidationResult missing = compare_model_space_with_pose_to_bone("/nonexistent/m.mdl");
    EXPECT_EQ(missing.status, STATUS_UNREADABLE);
    EXPECT_EQ(missing.message, "No bones available for validation");
}

TEST(PoseToBone, AgreeingBindPosesDifferByNothing) {
    // A root at (1, 2, 3) and a child turned a quarter about z, each with the
    // poseToBone matrix that undoes its model-space pose.
    const std::array<float, 4> about_z{0, 0, HALF_SQRT2, HALF_SQRT2};
    // The root has no rotation, so its stored translation is just its negated position. For the
    // child, R^T turns (2, 2, 3) into (2, -2, 3), and negating that gives the fourth column -2, 2,
    // -3.
    const std::vector<BoneSpec> bones = {
        bone(-1, {1, 2, 3}, {1, 0, 0, -1, 0, 1, 0, -2, 0, 0, 1, -3}),
        // Model pose: position (2, 2, 3), rotation R = about z; stored R^T and -R^T p.
        bone(0, {1, 0, 0}, {0, 1, 0, -2, -1, 0, 0, 2, 0, 0, 1, -3}, about_z),
    };
    const PoseToBoneValidationResult result = validate(model_bytes(bones));
    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.message, "Compared 2 bones against inverted poseToBone");
    EXPECT_EQ(result.bone_count, 2);
    // The comparison is near, not exact, because HALF_SQRT2 is a rounded float and the composed
    // rotation carries that error.
    EXPECT_THAT(*result.max_position_diff, DoubleNear(0, 1e-6));
    EXPECT_THAT(*result.max_rotation_diff, DoubleNear(0, 1e-6));
    EXPECT_EQ(result.position_outside_tolerance, 0);
    EXPECT_EQ(result.rotation_outside_tolerance, 0);
}

TEST(PoseToBone, CountsOnlyDifferencesStrictlyAboveTheTolerance) {
    // Stored translation -0.5 on x means the inverse puts the bone at 0.5,
    // half a unit from its composed position at the origin. The stored
    // rotation has one element 0.25 away from the identity.
    const std::vector<BoneSpec> bones = {
        bone(-1, {0, 0, 0}, {1, 0, 0, -0.5f, 0, 1, 0, 0, 0.25f, 0, 1, 0}),
        bone(0, {0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}),
    };
    const std::string bytes = model_bytes(bones);
    struct Case {
        double position_tolerance;
        double rotation_tolerance;
        // Number of bones, not of axes or matrix elements, expected beyond the tolerance.
        std::int64_t position_outside;
        std::int64_t rotation_outside;
    };
    // In the first case the differences 0.5 and 0.25 equal their tolerances and do not count.
    // Halving both tolerances makes bone 0 count in each column. With zero tolerances the count is
    // still 1, because bone 1 differs by exactly 0: its pose is composed from the stored positions
    // and rotations, so the bad matrix of its parent does not spread to it.
    for (const Case& c : {Case{0.5, 0.25, 0, 0}, Case{0.25, 0.125, 1, 1}, Case{0.0, 0.0, 1, 1}}) {
        SCOPED_TRACE(c.position_tolerance);
        const PoseToBoneValidationResult result = validate(bytes, c.position_tolerance, c.rotation_tolerance);
        EXPECT_EQ(result.bone_count, 2);
        // The maxima do not depend on the tolerances. Exact comparison works because 0.5 and 0.25
        // have exact binary forms.
        EXPECT_EQ(result.max_position_diff, 0.5);
        EXPECT_EQ(result.max_rotation_diff, 0.25);
        EXPECT_EQ(result.position_outside_tolerance, c.position_outside);
        EXPECT_EQ(result.rotation_outside_tolerance, c.rotation_outside);
    }
}

TEST(FlagClosure, ReportsBonesOnEitherSideOfTheFlag) {
    // 0 root; 1 and 3 under 0; 2 under 1; 4 under 3.
    const std::int32_t hitbox = BONE_USED_BY_HITBOX;
    const std::int32_t attach = BONE_USED_BY_ATTACHMENT;
    const std::vector<BoneSpec> bones = {
        flagged(-1, hitbox | attach), flagged(0, hitbox), flagged(1, 0),
        flagged(0, hitbox | attach),  flagged(3, attach),
    };
    testing::HitboxSpec box;
    box.name = "h";
    box.bone = 2;
    testing::HitboxSetSpec set;
    set.name = "default";
    set.hitboxes = {box};
    testing::AttachmentSpec attachment;
    attachment.name = "a";
    attachment.bone = 3;
    testing::IKChainSpec chain;
    chain.name = "leg";
    chain.link_bones = {4};
    const BoneContextResult context =
        build_bone_context(model_from_bytes("m.mdl", model_bytes(bones, 49, {attachment}, {set}, {chain})));
    // The closures below say something about this model only if its context was built.
    ASSERT_EQ(context.status, STATUS_OK);

    const ClosureDiagnosticResult hitboxes = diagnose_hitbox_flag_closure(context);
    EXPECT_EQ(hitboxes.kind, "hitbox");
    // The hitbox sits on bone 2, and its parents 1 and 0 are expected as well. The flags are on 0,
    // 1 and 3, so 3 is flagged without need and 2 lacks its flag.
    EXPECT_THAT(hitboxes.expected_bone_indices, ElementsAre(0, 1, 2));
    EXPECT_THAT(hitboxes.actual_flagged_bone_indices, ElementsAre(0, 1, 3));
    EXPECT_THAT(hitboxes.false_positive_indices, ElementsAre(3));
    EXPECT_THAT(hitboxes.false_negative_indices, ElementsAre(2));
    EXPECT_FALSE(hitboxes.matches);
    EXPECT_THAT(hitboxes.note, HasSubstr("BONE_USED_BY_HITBOX"));

    // The IK link on bone 4 accounts for its flag, which no attachment does.
    const ClosureDiagnosticResult attachments = diagnose_attachment_flag_closure(context);
    EXPECT_EQ(attachments.kind, "attachment");
    // The attachment on bone 3 brings in 3 and 0, and the chain link on bone 4 brings in 4, 3 and
    // 0. The union is listed once each, in ascending order.
    EXPECT_THAT(attachments.expected_bone_indices, ElementsAre(0, 3, 4));
    EXPECT_THAT(attachments.actual_flagged_bone_indices, ElementsAre(0, 3, 4));
    EXPECT_THAT(attachments.false_positive_indices, IsEmpty());
    EXPECT_THAT(attachments.false_negative_indices, IsEmpty());
    EXPECT_TRUE(attachments.matches);
    EXPECT_THAT(attachments.note, HasSubstr("IK-chain links"));
}

// With no hitboxes the expected set is empty, so the flagged bones 0 and 2 both count as false
// positives and the unflagged bone 1 is not reported.
TEST(FlagClosure, WithoutRelationshipsEveryFlaggedBoneIsAFalsePositive) {
    const std::vector<BoneSpec> bones = {flagged(-1, BONE_USED_BY_HITBOX), flagged(0, 0),
                                         flagged(0, BONE_USED_BY_HITBOX)};
    const BoneContextResult context = build_bone_context(model_from_bytes("m.mdl", model_bytes(bones, 46)));
    ASSERT_EQ(context.status, STATUS_OK);
    const ClosureDiagnosticResult result = diagnose_hitbox_flag_closure(context);
    EXPECT_THAT(result.expected_bone_indices, IsEmpty());
    EXPECT_THAT(result.false_positive_indices, ElementsAre(0, 2));
    EXPECT_FALSE(result.matches);

    // A context without bones compares two empty sets, which match. A true result therefore does
    // not prove that a model was read.
    const ClosureDiagnosticResult empty = diagnose_attachment_flag_closure(BoneContextResult{});
    EXPECT_TRUE(empty.matches);
    EXPECT_THAT(empty.expected_bone_indices, IsEmpty());
}

// A 100,000-bone chain whose tip carries a hitbox: the closure covers the
// whole chain and the validation composes every bone, without recursion.
TEST(Diagnostics, HundredThousandBoneChain) {
    constexpr int count = 100000;
    std::vector<BoneSpec> bones;
    bones.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Bone 0 gets parent -1 and becomes the root, and each later bone hangs under the one
        // before it.
        bones.push_back(flagged(i - 1, BONE_USED_BY_HITBOX));
    }
    testing::HitboxSpec box;
    box.name = "tip";
    box.bone = count - 1;
    testing::HitboxSetSpec set;
    set.name = "default";
    set.hitboxes = {box};
    const ModelFile model = model_from_bytes("m.mdl", model_bytes(bones, 49, {}, {set}));

    const ClosureDiagnosticResult closure = diagnose_hitbox_flag_closure(build_bone_context(model));
    EXPECT_EQ(closure.expected_bone_indices.size(), static_cast<std::size_t>(count));
    // Since all bones are flagged and all lie on the path from the tip to the root, both sets are
    // the full chain.
    EXPECT_TRUE(closure.matches);

    const PoseToBoneValidationResult validation = compare_model_space_with_pose_to_bone(model);
    EXPECT_EQ(validation.bone_count, count);
    // The result must be exactly 0: the bones keep their default poses, so no rounding error may
    // build up along the chain.
    EXPECT_EQ(validation.max_position_diff, 0.0);
}

TEST(Diagnostics, ScoutModel) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const auto path = *corpus / "models" / "tf" / "models" / "player" / "scout.mdl";
    const PoseToBoneValidationResult validation = compare_model_space_with_pose_to_bone(path);
    EXPECT_EQ(validation.status, STATUS_OK);
    EXPECT_EQ(validation.bone_count, 78);
    ASSERT_TRUE(validation.max_position_diff.has_value());
    // No bound is set on the difference for this real model. The check only rules out NaN and
    // infinity, which a failed matrix inversion could produce.
    EXPECT_TRUE(std::isfinite(*validation.max_position_diff));
    const BoneContextResult context = build_bone_context(path);
    const ClosureDiagnosticResult hitboxes = diagnose_hitbox_flag_closure(context);
    const ClosureDiagnosticResult attachments = diagnose_attachment_flag_closure(context);
    EXPECT_FALSE(hitboxes.expected_bone_indices.empty());
    EXPECT_FALSE(attachments.expected_bone_indices.empty());
}

}  // namespace
}  // namespace korvel::mdl
