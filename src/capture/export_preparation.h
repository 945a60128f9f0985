#pragma once
// Turning a finished scan cache into the Full Scan Data database: model-space
// transforms for every bone and attachment (or the reason there is none),
// the secondary indexes, validation, and publishing a byte copy of the ready
// cache through a staging file and an atomic rename.

#include "common/stop_request.h"
#include "mdl/quaternions.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace korvel::capture {

class PreparationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called after each model with (models done, total models).
using PreparationProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Prepares the cache in place; raises PreparationError on any problem and
// leaves the cache "raw" then, ready to be prepared again. A stop requested
// through `stop` leaves it raw the same way and raises common::Stopped.
void prepare_for_export(const std::filesystem::path& cache_path, const PreparationProgress& progress = {},
                        const common::StopRequest* stop = nullptr);

// Copies a ready cache to the destination through a staging file beside it,
// as a new file of the user (the cache itself stays private).
// PreparationError when the cache is not ready; an operating-system error
// when the copy or the rename fails, the destination then as it was.
void publish_export(const std::filesystem::path& cache_path, const std::filesystem::path& destination_path);

// The SQLite export of a finished scan cache: prepared unless `prepared`
// says it already is, then published; a stop is looked at between the
// preparation's models and before publishing.
void export_scan_cache(const std::filesystem::path& cache_path, const std::filesystem::path& destination_path,
                       bool prepared, const common::StopRequest* stop);

// The bone rows of one model as preparation reads them.
struct BoneRow {
    std::int64_t bone_index = 0;
    std::optional<std::int64_t> parent_index;
    mdl::Vec3 local_position{0.0, 0.0, 0.0};
    mdl::Quat local_quaternion{0.0, 0.0, 0.0, 1.0};
};

// One bone's outcome: its status and, for "ok", its model-space pose.
struct BoneTransform {
    std::string_view status;
    std::optional<mdl::Pose> model;
};

// The model-space transforms of one model's bones, given in ascending bone
// index; a broken bone and everything below it get no transform.
[[nodiscard]] std::vector<BoneTransform> derive_bone_transforms(const std::vector<BoneRow>& bones);

// The model-space 3x4 matrix (row by row, translation last in each row) of
// an attachment whose bone has the model pose `bone`.
[[nodiscard]] std::array<double, 12> attachment_model_matrix(const mdl::Pose& bone,
                                                             const std::array<double, 12>& local);

}  // namespace korvel::capture
