/*
 * Runs one scan and fills a cache file with its raw facts on the side. run_scan_session sets up
 * the capture, passes its hook to the scan and then takes one of three ends: finished, stopped or
 * failed. A capture error caught at the start lets the scan go on and leaves only a reason in the
 * outcome, while an error of the scan itself fails the cache and becomes a ScanFailure. The cache
 * must have begun before the scan calls the hook, and is finished only after the scan returns.
 */
#include "capture/scan_session.h"

#include "capture/scan_cache.h"
#include "common/version.h"
#include "scan/master.h"

#include <exception>
#include <system_error>
#include <utility>

namespace korvel::capture {

namespace fs = std::filesystem;

namespace {

// The cache of one scan and what feeds it, or the reason there is none.
struct Capture {
    // Declared before the orchestrator, which holds a reference to it, so that it is destroyed
    // after it.
    std::optional<ScanCache> cache;
    std::optional<CaptureOrchestrator> orchestrator;
    std::optional<std::string> failure_reason;

    [[nodiscard]] scan::ScanModelHook hook() { return orchestrator ? orchestrator->hook() : scan::ScanModelHook{}; }

    // Ends the cache of a scan that gave no report.
    void fail(const std::string& reason) {
        if (cache) {
            cache->fail(reason);
            cache->close();
        }
    }
};

// begin() and write_in_background() are noexcept, so their errors do not reach the catch below;
// they show up through failed() in finish_capture. The catch is for what comes before them, such
// as an instance source that raises.
void start_capture(const ScanRequest& request, const InstanceSource& instance, Capture& capture) {
    if (!instance) {
        return;
    }
    try {
        const InstanceLock& lock = instance();
        const std::string scan_id = new_scan_id();
        capture.cache.emplace(scan_cache_path(lock.instance_id, scan_id));
        capture.cache->begin(common::PACKAGE_VERSION, scan_id, request.master.has_value());
        capture.cache->write_in_background();
        std::error_code ec;
        // An error here counts as "not a folder" and is not raised: models are then recorded by
        // file name alone.
        const bool folder = fs::is_directory(request.target, ec);
        capture.orchestrator.emplace(
            CaptureOrchestrator{*capture.cache, folder ? std::optional(request.target) : std::nullopt});
    } catch (const std::exception& error) {
        // The orchestrator goes first because it refers to the cache.
        capture.orchestrator.reset();
        capture.cache.reset();
        capture.failure_reason = std::string("structured capture unavailable: ") + error.what();
    }
}

// Finishes the cache of a scan that gave its report.
void finish_capture(Capture& capture, ScanOutcome& outcome) {
    outcome.capture_failure_reason = capture.failure_reason;
    if (!capture.cache) {
        return;
    }
    capture.cache->finish();
    // Asked only after finish(), which waits for the writer thread, so that an error in the last
    // queued models still counts.
    if (capture.cache->failed()) {
        outcome.capture_failure_reason = capture.cache->failure_reason();
    } else {
        outcome.cache_path = capture.cache->path();
    }
    capture.cache->close();
}

ScanFailure system_failure(const std::system_error& error, bool from_master,
                           std::optional<fs::path> error_path = std::nullopt) {
    return {from_master ? ScanFailureKind::master_unreadable : ScanFailureKind::target_unreadable,
            error.code().message(), std::move(error_path)};
}

}  // namespace

ScanFailure current_scan_failure(const std::optional<fs::path>& master) {
    try {
        // Rethrows the exception being handled to sort it by type; outside a catch block this
        // would end the program. The handlers go from narrow to wide, since a filesystem_error is
        // also a system_error, and that an exception.
        throw;
    } catch (const scan::MasterParseError& error) {
        return {ScanFailureKind::master_parse, error.what(), std::nullopt};
    } catch (const scan::MasterDecodeError& error) {
        return {ScanFailureKind::master_decode, error.what(), std::nullopt};
    } catch (const scan::ScanTargetError& error) {
        return {ScanFailureKind::invalid_target, error.what(), std::nullopt};
    } catch (const fs::filesystem_error& error) {
        // With Master m.txt, an error that names m.txt or no path gives master_unreadable, and one
        // that names a.mdl gives target_unreadable.
        const bool from_master = master && (error.path1().empty() || error.path1() == *master);
        return system_failure(error, from_master, error.path1());
    } catch (const std::system_error& error) {
        return system_failure(error, master.has_value());
    } catch (const std::exception& error) {
        return {ScanFailureKind::unexpected, error.what(), std::nullopt};
    } catch (...) {
        return {ScanFailureKind::unexpected, std::string(), std::nullopt};
    }
}

std::string_view cache_failure_reason(ScanFailureKind kind) {
    switch (kind) {
        case ScanFailureKind::master_parse:
        case ScanFailureKind::master_decode:
            return "scan aborted: Master parse error";
        case ScanFailureKind::invalid_target:
            return "scan aborted: invalid target";
        case ScanFailureKind::master_unreadable:
            return "scan aborted: could not read Master file";
        case ScanFailureKind::target_unreadable:
            return "scan aborted: could not read model folder";
        case ScanFailureKind::unexpected:
            break;
    }
    return "scan aborted: unexpected error";
}

ScanOutcome run_scan_session(const ScanRequest& request, const InstanceSource& instance,
                             const scan::ProgressCallback& progress, const common::StopRequest* stop) {
    Capture capture;
    start_capture(request, instance, capture);
    ScanOutcome outcome;
    try {
        outcome.report = scan::run_model_scan(request.target, request.master, request.recursive, progress,
                                              capture.hook(), stop, 0, request.work);
    } catch (const common::Stopped&) {
        // Nothing of a stopped scan is kept: its cache goes at once.
        capture.fail("scan cancelled");
        // fail() has closed the connection by now, which matters on systems that refuse to delete
        // an open file.
        if (capture.cache) {
            cleanup_cache(capture.cache->path());
        }
        outcome.stopped = true;
        return outcome;
    } catch (...) {
        outcome.failure = current_scan_failure(request.master);
        capture.fail(std::string(cache_failure_reason(outcome.failure->kind)));
        return outcome;
    }
    finish_capture(capture, outcome);
    return outcome;
}

}  // namespace korvel::capture
