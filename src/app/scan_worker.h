#pragma once
// The Scan Models tab's background work, free of widgets: the scan with its
// capture into a scan cache, and the SQLite export of a finished cache. Each
// job ends with exactly one final message on the tab's queue.

#include "capture/scan_session.h"
#include "common/stop_request.h"
#include "health/problems.h"
#include "scan/scan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::app {

// What a message from the scan worker reports. A job stopped on the
// person's request is "cancelled": the scan's cache is gone, the export's
// destination untouched.
enum class ScanMessageKind {
    progress,
    done,
    error,
    cancelled,
    sqlite_export_done,
    sqlite_export_error,
    sqlite_export_cancelled,
};

struct ScanMessage {
    ScanMessageKind kind = ScanMessageKind::progress;
    std::int64_t done = 0;
    std::int64_t total = 0;
    std::shared_ptr<const scan::ScanReport> report;
    std::optional<std::filesystem::path> cache_path;
    std::optional<std::string> capture_failure_reason;
    std::string text;  // the error message, or the export's destination
    // Each model's health check, in the report's model order.
    std::shared_ptr<const std::vector<health::ModelCheck>> checks = nullptr;
};

using PostScanMessage = std::function<void(ScanMessage)>;

struct ScanJob {
    std::filesystem::path target;
    std::optional<std::filesystem::path> master;
    bool recursive = true;
    // The process's capture instance (set up on first use; may throw).
    capture::InstanceSource capture_instance;
    // Looked at between two models.
    std::shared_ptr<const common::StopRequest> stop;
    // The person's extra content folders and _dir.vpk files for the check.
    std::vector<std::filesystem::path> content_roots;
};

// Runs the scan and posts progress, then one "done", "error" or "cancelled".
void run_scan_job(const ScanJob& job, const PostScanMessage& post);

// Prepares the cache (unless already prepared) and publishes it to the
// destination; posts one "sqlite_export_done", "sqlite_export_error" or
// "sqlite_export_cancelled". A stop is looked at between the preparation's
// models and before publishing.
void run_sqlite_export_job(const std::filesystem::path& cache_path, const std::filesystem::path& destination,
                           bool cache_prepared, const PostScanMessage& post, const common::StopRequest* stop = nullptr);

}  // namespace korvel::app
