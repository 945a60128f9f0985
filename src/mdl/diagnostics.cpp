/*
 * Checks a model's bones against themselves in two independent ways. The pose check composes
 * model-space poses from the bone hierarchy, inverts the matrix stored with each bone, and gathers
 * the largest differences and the number beyond tolerance. The closure checks start from bones
 * that a feature references directly, add their ancestors, and compare that set with the bones
 * carrying the matching flag. Both closure checks share one routine and differ only in the two
 * predicates they pass. Differences are returned as data, so a mismatch does not change a status.
 */
#include "mdl/diagnostics.h"

#include "mdl/bone_flags.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvel::mdl {

namespace {

using common::ByteView;

constexpr std::int64_t NUMBONES_OFFSET = 156;
constexpr std::int64_t BONEINDEX_OFFSET = 160;
// Measured from the start of the bone's record; the matrix is 12 floats of 4 bytes, which makes
// the 48.
constexpr std::int64_t POSE_TO_BONE_FIELD = 96;
constexpr std::int64_t POSE_TO_BONE_BYTES = 48;

// A rotation-plus-translation inverted: the transposed rotation and the
// translation -(R^T t). Scale and shear are not allowed for.
struct RigidTransform {
    Mat3 rotation{};
    Vec3 position{};
};

// The 12 values are three rows of four, with the translation in the fourth column, hence indices
// 3, 7 and 11. For a quarter turn about z, with rows (0,-1,0), (1,0,0), (0,0,1) and translation
// (1,2,0), the inverse position is (-2,1,0). The transpose equals the inverse only while the
// rotation part is orthonormal.
RigidTransform invert_matrix3x4(const std::array<double, 12>& m) {
    const Mat3 r{{{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}}};
    const Vec3 t{m[3], m[7], m[11]};
    RigidTransform inverse;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            inverse.rotation[i][j] = r[j][i];
        }
        // Reads r down column i, which is row i of the transpose, so the product needs no second
        // pass over the finished rotation.
        inverse.position[i] = -(r[0][i] * t[0] + r[1][i] * t[1] + r[2][i] * t[2]);
    }
    return inverse;
}

// The running maximum keeps the first value unless a later one is greater.
void keep_larger(std::optional<double>& maximum, double value) {
    if (!maximum || value > *maximum) {
        maximum = value;
    }
}

// The result is the largest difference along one axis, not a distance: (3,4,0) against the origin
// gives 4, not 5. The loop runs three times, so the optional is filled when it is dereferenced.
double largest_position_difference(const Vec3& a, const Vec3& b) {
    std::optional<double> largest;
    for (std::size_t k = 0; k < 3; ++k) {
        keep_larger(largest, std::abs(a[k] - b[k]));
    }
    return *largest;
}

// Compares matrix elements, so the tolerance applied to it is a plain number and not an angle.
double largest_rotation_difference(const Mat3& a, const Mat3& b) {
    std::optional<double> largest;
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            keep_larger(largest, std::abs(a[row][column] - b[row][column]));
        }
    }
    return *largest;
}

// Serves both the early exits and the start of a real run: the tolerances are echoed back, the
// counts are zero, and the maxima stay unset until a bone is compared.
PoseToBoneValidationResult empty_validation(ReaderStatus status, const std::string& message, double position_tolerance,
                                            double rotation_tolerance) {
    PoseToBoneValidationResult result;
    result.status = status;
    result.message = message;
    result.position_tolerance = position_tolerance;
    result.rotation_tolerance = rotation_tolerance;
    return result;
}

// Marks a bone and every effective ancestor. A walk stops at a bone already
// marked, whose ancestors are then marked too, so the whole closure costs
// time linear in the number of bones.
void mark_with_ancestors(const BoneContextResult& context, std::int64_t bone, std::vector<bool>& marked) {
    const auto n = static_cast<std::int64_t>(context.bones.size());
    // A root's parent of -1 ends the walk, as does an index outside the list. With parents {-1, 0,
    // 1, 1}, starting at bone 2 marks 2, 1 and 0; starting at 3 then marks 3 and stops at 1. The
    // marks also end the walk if the links should form a loop.
    for (std::int64_t current = bone; current >= 0 && current < n;
         current = context.bones[static_cast<std::size_t>(current)].effective_parent_index) {
        if (marked[static_cast<std::size_t>(current)]) {
            return;
        }
        marked[static_cast<std::size_t>(current)] = true;
    }
}

// Scans in index order, so the lists come out ascending and without duplicates.
std::vector<std::int64_t> marked_indices(const std::vector<bool>& marked) {
    std::vector<std::int64_t> indices;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        if (marked[i]) {
            indices.push_back(static_cast<std::int64_t>(i));
        }
    }
    return indices;
}

// Both sets are bit lists indexed by `bone.index`, so each index must be in the range 0 to n-1.
// Suppose 0 is the root of the chain 0, 1, 2, bone 3 is apart, only 2 is referenced, and 1, 2 and
// 3 are flagged. Then 0, 1 and 2 are expected, 3 is a false positive and 0 a false negative.
template <typename IsDirect, typename IsFlagged>
ClosureDiagnosticResult diagnose_closure(const BoneContextResult& context, std::string kind, std::string note,
                                         IsDirect is_direct, IsFlagged is_flagged) {
    const std::size_t n = context.bones.size();
    std::vector<bool> expected(n, false);
    std::vector<bool> actual(n, false);
    for (const auto& bone : context.bones) {
        // Only directly referenced bones start a walk; the flag is taken from the bone alone and
        // is not spread to its ancestors, as that would hide the gaps being looked for.
        if (is_direct(bone)) {
            mark_with_ancestors(context, bone.index, expected);
        }
        actual[static_cast<std::size_t>(bone.index)] = is_flagged(bone);
    }
    ClosureDiagnosticResult result;
    result.kind = std::move(kind);
    result.note = std::move(note);
    result.expected_bone_indices = marked_indices(expected);
    result.actual_flagged_bone_indices = marked_indices(actual);
    for (std::size_t i = 0; i < n; ++i) {
        if (actual[i] && !expected[i]) {
            result.false_positive_indices.push_back(static_cast<std::int64_t>(i));
        }
        if (expected[i] && !actual[i]) {
            result.false_negative_indices.push_back(static_cast<std::int64_t>(i));
        }
    }
    result.matches = result.false_positive_indices.empty() && result.false_negative_indices.empty();
    return result;
}

constexpr std::string_view HITBOX_NOTE =
    "Compares the bones flagged BONE_USED_BY_HITBOX with the bones that hitboxes reference directly plus all of "
    "their ancestors. The relation is an observation about compiled models, not a law of the format: any "
    "difference is to be reported as found, not explained away.";

constexpr std::string_view ATTACHMENT_NOTE =
    "Compares the bones flagged BONE_USED_BY_ATTACHMENT with the bones that attachments or IK-chain links "
    "reference directly plus all of their ancestors. IK-chain links count as direct references because links "
    "alone can account for flagged bones that no attachment explains. The relation is an observation about "
    "compiled models, not a law of the format: any difference is to be reported as found, not explained away.";

}  // namespace

PoseToBoneValidationResult compare_model_space_with_pose_to_bone(const ModelFile& model, double position_tolerance,
                                                                 double rotation_tolerance) {
    const BoneExtractionResult table = extract_bones(model);
    // A readable model without bones ends here too and passes on the table's own status, so a
    // success status can come with zero bones compared.
    if (!table.ok() || table.bones.empty()) {
        return empty_validation(table.status, "No bones available for validation", position_tolerance,
                                rotation_tolerance);
    }
    const BoneHierarchy hierarchy = build_bone_hierarchy(table.bones);
    if (!model.header.ok() || !model.header.file_size) {
        return empty_validation(STATUS_UNREADABLE, "Could not re-read file for poseToBone validation",
                                position_tolerance, rotation_tolerance);
    }
    // The bone records do not keep the stored matrix, so the table's place is read from the header
    // again and the matrices are taken straight from the file.
    const ByteView file = model.view();
    const std::int64_t file_size = model.file_size();
    const std::int64_t numbones = file.i32_or0(NUMBONES_OFFSET);
    const std::int64_t boneindex = file.i32_or0(BONEINDEX_OFFSET);
    // The smaller count keeps `i` within the bones from which the poses were built.
    const std::int64_t compared_bones = std::min(numbones, static_cast<std::int64_t>(table.bones.size()));

    PoseToBoneValidationResult result = empty_validation(STATUS_OK, "", position_tolerance, rotation_tolerance);
    for (std::int64_t i = 0; i < compared_bones; ++i) {
        // For a table at 1000, the matrix of bone 2 starts at 1000 + 432 + 96 = 1528 and ends
        // before 1576.
        const std::int64_t offset = boneindex + BONE_STRUCT_SIZE * i + POSE_TO_BONE_FIELD;
        // A bone whose matrix does not fit in the file is passed over and left out of
        // `bone_count`, while the run carries on with the next one and the status remains a
        // success.
        if (offset < 0 || offset + POSE_TO_BONE_BYTES > file_size) {
            continue;
        }
        const auto field = file.slice(offset, POSE_TO_BONE_BYTES);
        if (!field) {
            continue;
        }
        std::array<double, 12> matrix{};
        for (std::size_t k = 0; k < matrix.size(); ++k) {
            matrix[k] = field->f32_or0(4 * static_cast<std::int64_t>(k));
        }
        // The stored matrix takes model space to bone space, the opposite direction to the
        // composed pose, so it has to be inverted before the two can be compared.
        const RigidTransform stored = invert_matrix3x4(matrix);
        const Pose& composed = hierarchy.poses[static_cast<std::size_t>(i)];
        const double position_diff = largest_position_difference(composed.position, stored.position);
        // Comparing matrices avoids the sign ambiguity of quaternions, where q and -q stand for
        // the same rotation but differ in each nonzero component.
        const double rotation_diff = largest_rotation_difference(quat_to_rotmat(composed.orientation), stored.rotation);
        keep_larger(result.max_position_diff, position_diff);
        keep_larger(result.max_rotation_diff, rotation_diff);
        // A difference equal to the tolerance passes. Position and rotation are tallied apart, so
        // one bone can raise both counts.
        if (position_diff > position_tolerance) {
            ++result.position_outside_tolerance;
        }
        if (rotation_diff > rotation_tolerance) {
            ++result.rotation_outside_tolerance;
        }
        ++result.bone_count;
    }
    result.message = "Compared " + std::to_string(result.bone_count) + " bones against inverted poseToBone";
    return result;
}

// The loaded model lives until the inner call returns, and the result holds no view into it.
PoseToBoneValidationResult compare_model_space_with_pose_to_bone(const std::filesystem::path& path,
                                                                 double position_tolerance, double rotation_tolerance) {
    return compare_model_space_with_pose_to_bone(load_model_file(path), position_tolerance, rotation_tolerance);
}

// The number of hitboxes on a bone does not matter, only that there is at least one; a bone
// without any can still be expected through a descendant.
ClosureDiagnosticResult diagnose_hitbox_flag_closure(const BoneContextResult& context) {
    return diagnose_closure(
        context, "hitbox", std::string(HITBOX_NOTE),
        [](const BoneContextRecord& bone) { return bone.direct_hitbox_count > 0; },
        [](const BoneContextRecord& bone) { return bone.hitbox_used_here_or_descendant; });
}

// Either kind of reference is enough to start a walk, so a bone with no attachment but one IK
// chain puts itself and its ancestors in the expected set.
ClosureDiagnosticResult diagnose_attachment_flag_closure(const BoneContextResult& context) {
    return diagnose_closure(
        context, "attachment", std::string(ATTACHMENT_NOTE),
        [](const BoneContextRecord& bone) { return bone.direct_attachment_count > 0 || bone.ik_chain_count > 0; },
        [](const BoneContextRecord& bone) { return bone.attachment_used_here_or_descendant; });
}

}  // namespace korvel::mdl
