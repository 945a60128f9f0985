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
    std::string status;
    std::string message;
    std::int64_t bone_count = 0;  // bones compared
    double position_tolerance = DEFAULT_POSITION_TOLERANCE;
    double rotation_tolerance = DEFAULT_ROTATION_TOLERANCE;
    std::optional<double> max_position_diff;
    std::optional<double> max_rotation_diff;
    std::int64_t position_outside_tolerance = 0;
    std::int64_t rotation_outside_tolerance = 0;
};

struct ClosureDiagnosticResult {
    std::string kind;  // "hitbox" or "attachment"
    std::vector<std::int64_t> expected_bone_indices;
    std::vector<std::int64_t> actual_flagged_bone_indices;
    std::vector<std::int64_t> false_positive_indices;
    std::vector<std::int64_t> false_negative_indices;
    bool matches = true;
    std::string note;
};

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
