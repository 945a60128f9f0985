#pragma once
// Diagnostic cross-checks over a model's bones: the composed bind pose
// against each bone's stored poseToBone matrix, and the hitbox and
// attachment flags against the bones those features name. The results are
// findings about one file; they feed nothing else.

#include "mdl/bone_context.h"
#include "mdl/model_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::mdl {

inline constexpr double DEFAULT_POSITION_TOLERANCE = 0.001;
inline constexpr double DEFAULT_ROTATION_TOLERANCE = 0.001;

struct PoseToBoneValidationResult {
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::int64_t bone_count = 0;  // bones compared
    double position_tolerance = DEFAULT_POSITION_TOLERANCE;
    double rotation_tolerance = DEFAULT_ROTATION_TOLERANCE;
    std::optional<double> max_position_diff;
    std::optional<double> max_rotation_diff;
    std::int64_t position_outside_tolerance = 0;
    std::int64_t rotation_outside_tolerance = 0;
};

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Visit>
void visit_fields(const PoseToBoneValidationResult& r, Visit&& visit) {
    const auto& [status, message, bone_count, position_tolerance, rotation_tolerance, max_position_diff,
                 max_rotation_diff, position_outside_tolerance, rotation_outside_tolerance] = r;
    visit("status", status);
    visit("message", message);
    visit("bone_count", bone_count);
    visit("position_tolerance", position_tolerance);
    visit("rotation_tolerance", rotation_tolerance);
    visit("max_position_diff", max_position_diff);
    visit("max_rotation_diff", max_rotation_diff);
    visit("position_outside_tolerance", position_outside_tolerance);
    visit("rotation_outside_tolerance", rotation_outside_tolerance);
}

struct ClosureDiagnosticResult {
    std::string kind;  // "hitbox" or "attachment"
    std::vector<std::int64_t> expected_bone_indices;
    std::vector<std::int64_t> actual_flagged_bone_indices;
    std::vector<std::int64_t> false_positive_indices;
    std::vector<std::int64_t> false_negative_indices;
    bool matches = true;
    std::string note;
};

template <typename Visit>
void visit_fields(const ClosureDiagnosticResult& r, Visit&& visit) {
    const auto& [kind, expected_bone_indices, actual_flagged_bone_indices, false_positive_indices,
                 false_negative_indices, matches, note] = r;
    visit("kind", kind);
    visit("expected_bone_indices", expected_bone_indices);
    visit("actual_flagged_bone_indices", actual_flagged_bone_indices);
    visit("false_positive_indices", false_positive_indices);
    visit("false_negative_indices", false_negative_indices);
    visit("matches", matches);
    visit("note", note);
}

// Compares each bone's composed model-space bind pose with the inverse of
// its stored poseToBone matrix. Never throws for malformed data.
[[nodiscard]] PoseToBoneValidationResult compare_model_space_with_pose_to_bone(
    const ModelFile& model, double position_tolerance = DEFAULT_POSITION_TOLERANCE,
    double rotation_tolerance = DEFAULT_ROTATION_TOLERANCE);
[[nodiscard]] PoseToBoneValidationResult compare_model_space_with_pose_to_bone(
    const std::filesystem::path& path, double position_tolerance = DEFAULT_POSITION_TOLERANCE,
    double rotation_tolerance = DEFAULT_ROTATION_TOLERANCE);

// The bones carrying BONE_USED_BY_HITBOX against the bones hitboxes name
// directly plus their ancestors.
[[nodiscard]] ClosureDiagnosticResult diagnose_hitbox_flag_closure(const BoneContextResult& context);
// The bones carrying BONE_USED_BY_ATTACHMENT against the bones attachments
// and IK links name directly plus their ancestors.
[[nodiscard]] ClosureDiagnosticResult diagnose_attachment_flag_closure(const BoneContextResult& context);

}  // namespace korvel::mdl
