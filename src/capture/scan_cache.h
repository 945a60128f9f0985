#pragma once
// The scan cache: a temporary SQLite file (schema version 1) that a scan
// fills with each model's raw facts while it runs, so that the SQLite export
// never reads a model file again. Capture is best-effort: its first error
// marks the cache failed with a one-line reason and nothing is raised.

#include "capture/sqlite_db.h"
#include "mdl/relationships.h"
#include "scan/master.h"
#include "scan/model_report.h"
#include "scan/scan.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::capture {

inline constexpr std::int64_t DEFAULT_BATCH_SIZE = 100;
// Models waiting for the background writer at most; a scan that reads
// faster than they are written waits for room.
inline constexpr std::size_t BACKGROUND_QUEUE_MODELS = 64;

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
    // From here on, capture_model hands each model to a thread of the
    // cache's own that writes it, so a scan reads the next models while the
    // last ones are written. Every other call is made from the thread that
    // began the cache; finish(), fail() and close() wait for the writer
    // first. Does nothing when the cache is not open.
    void write_in_background() noexcept;
    // Writes one model's raw facts (or queues them, see above).
    // `relationships` is null when attachment extraction did not run;
    // `master_matches` is absent without a Master.
    void capture_model(std::int64_t model_id, const std::string& relative_path, scan::ModelReport report,
                       const mdl::RelationshipsResult* relationships,
                       std::optional<std::vector<MasterMatch>> master_matches) noexcept;
    // Commits the open batch and marks the scan complete.
    void finish() noexcept;
    // Marks the cache failed (first reason only), drops models still
    // queued, rolls back and closes.
    void fail(std::string reason) noexcept;
    // Closes without committing, ignoring errors.
    void close() noexcept;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] std::int64_t batch_size() const { return batch_size_; }
    [[nodiscard]] bool failed() const { return failed_; }
    // Settled once the writer has stopped (after finish, fail or close).
    [[nodiscard]] const std::optional<std::string>& failure_reason() const { return failure_reason_; }
    [[nodiscard]] bool finished() const { return finished_; }

private:
    struct Statements;
    struct PendingModel;
    struct Background;
    void write_or_fail(std::int64_t model_id, const std::string& relative_path, const scan::ModelReport& report,
                       const mdl::RelationshipsResult* relationships,
                       const std::optional<std::vector<MasterMatch>>& master_matches) noexcept;
    void run_background_writer();
    // Ends the background writer: after the queued models are written, or at
    // once with them dropped.
    void stop_background(bool drop_queued) noexcept;
    // The failure itself, on whichever thread holds the connection.
    void record_failure(std::string reason) noexcept;
    void close_connection() noexcept;
    void write_model(std::int64_t model_id, const std::string& relative_path, const scan::ModelReport& report,
                     const mdl::RelationshipsResult* relationships,
                     const std::optional<std::vector<MasterMatch>>& master_matches);

    std::filesystem::path path_;
    std::int64_t batch_size_ = DEFAULT_BATCH_SIZE;
    std::optional<Database> connection_;
    std::unique_ptr<Statements> statements_;
    std::int64_t models_since_commit_ = 0;
    std::unique_ptr<Background> background_;
    std::atomic<bool> failed_ = false;
    std::optional<std::string> failure_reason_;
    bool finished_ = false;
};

// Feeds a scan's model reports into a cache, numbering them in scan order.
struct CaptureOrchestrator {
    ScanCache& cache;
    std::optional<std::filesystem::path> target_root;  // absent for a single-file scan
    std::int64_t next_model_id = 0;

    // The scan loop's per-model hook; never fails. The cache keeps an owning
    // copy of the report, written after the scan has moved on.
    void on_model_report(const scan::ModelReportView& report, const mdl::ModelFile& model,
                         const scan::MasterIndex* master_index) noexcept;
    // on_model_report as the hook of a scan; the orchestrator must outlive it.
    [[nodiscard]] scan::ScanModelHook hook();
};

// The path of a model as the cache records it: relative to the scan folder
// with "/" separators when it lies below it, else the file's own name.
[[nodiscard]] std::string cache_relative_path(const std::filesystem::path& model_path,
                                              const std::optional<std::filesystem::path>& target_root);

// The exact Master memberships of a report's usable bones (and, for an "ok"
// report, flex controls), in table order and the Master's declaration order.
[[nodiscard]] std::vector<MasterMatch> compute_master_matches(const scan::ModelReport& report,
                                                              const scan::MasterIndex& master_index);

}  // namespace korvel::capture
