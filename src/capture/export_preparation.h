#pragma once
// Turning a finished scan cache into the Full Scan Data database: model-space
// transforms for every bone and attachment (or the reason there is none),
// the secondary indexes, validation, and publishing a byte copy of the ready
// cache through a staging file and an atomic rename.

#include "common/stop_request.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>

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

}  // namespace korvel::capture
