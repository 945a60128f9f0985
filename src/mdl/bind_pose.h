#pragma once
// Model-space bind poses for the Full Scan Data export: each bone composed
// onto its parent through the raw links, where a broken link, a bone parented
// to itself or a loop leaves the bone and everything below it without a pose
// (the bone context instead cuts such links and treats the bone as a root).

#include "mdl/quaternions.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::mdl {

// One bone as the pose derivation needs it.
struct PoseBone {
    std::int64_t bone_index = 0;
    std::optional<std::int64_t> parent_index;
    Vec3 local_position{0.0, 0.0, 0.0};
    Quat local_quaternion{0.0, 0.0, 0.0, 1.0};
};

enum class PoseStatus : std::uint8_t { ok, invalid_parent, self_parent, cycle, ancestor_invalid };

// One bone's outcome: its status and, for ok, its model-space pose.
struct BonePose {
    PoseStatus status = PoseStatus::ok;
    std::optional<Pose> model;
};

// The model-space poses of one model's bones, in the order given. Parents
// are looked up by bone index; a broken bone and everything below it get no
// pose.
[[nodiscard]] std::vector<BonePose> derive_bone_poses(const std::vector<PoseBone>& bones);

// The model-space 3x4 matrix (row by row, translation last in each row) of
// an attachment whose bone has the model pose `bone`.
[[nodiscard]] std::array<double, 12> attachment_model_matrix(const Pose& bone, const std::array<double, 12>& local);

}  // namespace korvel::mdl
