#pragma once
// The scan cache: a temporary SQLite file (schema version 1) that a scan
// fills with each model's raw facts while it runs, so that the SQLite export
// never reads a model file again. Capture is best-effort: its first error
// marks the cache failed with a one-line reason and nothing is raised.

#include "capture/sqlite_db.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::capture {

inline constexpr std::int64_t DEFAULT_BATCH_SIZE = 100;

// One exact Master membership of a control: ("BONE" or "FLEX", the control's
// index, the group names from the Master's root down).
struct MasterMatch {
    std::string control_type;
    std::int64_t control_index = 0;
    std::vector<std::string> group_path;
};

// The current UTC time in the cache's time form.
[[nodiscard]] std::string utc_now_text();

class ScanCache {
public:
    explicit ScanCache(std::filesystem::path path, std::int64_t batch_size = DEFAULT_BATCH_SIZE);
    ~ScanCache();
    ScanCache(const ScanCache&) = delete;
    ScanCache& operator=(const ScanCache&) = delete;

    // Creates the file with its schema and metadata.
    void begin(std::string_view scanner_version, std::string_view scan_id, bool master_loaded) noexcept;
    // Commits the open batch and marks the scan complete.
    void finish() noexcept;
    // Marks the cache failed (first reason only), rolls back and closes.
    void fail(std::string reason) noexcept;
    // Closes without committing, ignoring errors.
    void close() noexcept;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::int64_t batch_size() const { return batch_size_; }
    [[nodiscard]] bool failed() const { return failed_; }
    [[nodiscard]] const std::optional<std::string>& failure_reason() const { return failure_reason_; }
    [[nodiscard]] bool finished() const { return finished_; }

private:
    struct Statements;

    std::filesystem::path path_;
    std::int64_t batch_size_ = DEFAULT_BATCH_SIZE;
    std::optional<Database> connection_;
    std::unique_ptr<Statements> statements_;
    std::int64_t models_since_commit_ = 0;
    bool failed_ = false;
    std::optional<std::string> failure_reason_;
    bool finished_ = false;
};

}  // namespace korvel::capture
