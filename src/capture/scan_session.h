#pragma once
// One scan with its capture, as the window and the command line both run it:
// a new cache in the caller's instance folder fed by the scan, finished when
// the scan ends, failed when it raises, dropped when it is stopped, and what
// stopped a failed scan as a kind with its parts, which each face words in
// its own way.

#include "capture/temp_storage.h"
#include "common/stop_request.h"
#include "scan/scan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::capture {

struct ScanRequest {
    std::filesystem::path target;
    std::optional<std::filesystem::path> master;
    bool recursive = true;
    // Done for each model on the reading threads besides the scan (a health
    // check); it outlives the session.
    scan::ModelWork* work = nullptr;
};

// The instance whose folder takes the scan's cache. It may raise: the scan
// then runs without capture and keeps the error as its reason. An empty
// source means a scan without capture.
using InstanceSource = std::function<InstanceLock&()>;

// What stopped a scan before it gave a report.
enum class ScanFailureKind : std::uint8_t {
    master_parse,       // the Master's text is not a Master
    master_decode,      // the Master is not UTF-8 text
    invalid_target,     // the target is neither a file nor a folder
    master_unreadable,  // the operating system refused the Master
    target_unreadable,  // the operating system refused a model file or folder
    unexpected,
};

struct ScanFailure {
    ScanFailureKind kind = ScanFailureKind::unexpected;
    // The error's own text; the system's words for an operating-system
    // error; empty when the error carried none.
    std::string detail;
    // The path that a file-system error named (possibly empty); absent for
    // every other error.
    std::optional<std::filesystem::path> error_path;
};

// Inside a catch block: the failure of a scan given this Master (absent
// without one). An error from the file system is the Master's when it names
// the Master or nothing; any other operating-system error is the Master's
// whenever there is one.
[[nodiscard]] ScanFailure current_scan_failure(const std::optional<std::filesystem::path>& master);

// The reason that the cache of a scan ended by this failure records.
[[nodiscard]] std::string_view cache_failure_reason(ScanFailureKind kind);

// How a scan session ended: with a report, stopped, or failed.
struct ScanOutcome {
    std::optional<scan::ScanReport> report;
    // The finished cache of the report; absent without capture.
    std::optional<std::filesystem::path> cache_path;
    // Why a captured scan's report has no cache.
    std::optional<std::string> capture_failure_reason;
    bool stopped = false;
    std::optional<ScanFailure> failure;
};

// Runs the scan with its capture on this thread; `stop` is looked at between
// two models. A stopped scan's cache is deleted; a failed scan's cache is
// marked failed and left for the instance's removal.
[[nodiscard]] ScanOutcome run_scan_session(const ScanRequest& request, const InstanceSource& instance,
                                           const scan::ProgressCallback& progress,
                                           const common::StopRequest* stop = nullptr);

}  // namespace korvel::capture
