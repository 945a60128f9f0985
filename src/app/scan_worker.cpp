/*
 * Runs a model scan or an SQLite export from start to end on the calling thread and reports
 * through the caller's post function. A scan posts progress while it runs, then turns the returned
 * outcome into one closing message. An export has no progress messages; its result arrives as a
 * normal return or an exception, and each handled case fills the same closing message. Failures
 * become text ready to show to the person.
 */
#include "app/scan_worker.h"

#include "capture/export_preparation.h"
#include "capture/scan_session.h"
#include "common/path_text.h"
#include "health/scan_check.h"

#include <system_error>
#include <utility>

namespace korvel::app {

namespace fs = std::filesystem;

namespace {

// Takes the error code's own message, because what() may also carry the text added where the error
// was thrown.
std::string system_error_text(const std::system_error& error) { return error.code().message(); }

// What the person is told about a scan that failed.
std::string scan_failure_message(const capture::ScanFailure& failure, const ScanJob& job) {
    // Stays empty when the job has no Master file, so the messages below can use it without
    // testing the optional.
    const std::string master = job.master ? job.master->string() : std::string();
    switch (failure.kind) {
        case capture::ScanFailureKind::master_parse:
            return "The selected Master file could not be parsed:\n\n" + failure.detail;
        case capture::ScanFailureKind::master_decode:
            return "The selected Master file is not valid UTF-8 text:\n" + master + "\n\n" + failure.detail;
        case capture::ScanFailureKind::invalid_target:
            return failure.detail;
        case capture::ScanFailureKind::master_unreadable:
            return "Could not read the Master file:\n" + master + "\n\n" + failure.detail;
        case capture::ScanFailureKind::target_unreadable:
            // The failure may name the exact path that could not be read, such as one file inside
            // a folder; without one, the chosen target is shown.
            return "Could not read the selected model or folder:\n" +
                   common::path_text(failure.error_path.value_or(job.target)) + "\n\n" + failure.detail;
        // Leaves the switch for the shared ending below. With no default label, compilers can warn
        // when a new kind is added but not handled.
        case capture::ScanFailureKind::unexpected:
            break;
    }
    if (failure.detail.empty()) {
        return "The scan stopped on an unexpected error.";
    }
    return "The scan stopped on an unexpected error:\n\n" + failure.detail;
}

}  // namespace

void run_scan_job(const ScanJob& job, const PostScanMessage& post) {
    // Holds post by reference, so this callback is valid only until run_scan_job returns.
    const scan::ProgressCallback progress = [&post](std::int64_t done, std::int64_t total) {
        ScanMessage message;
        message.kind = ScanMessageKind::progress;
        message.done = done;
        message.total = total;
        post(std::move(message));
    };
    // Every scan checks its models' health on the same reading threads.
    health::ScanCheck check(job.content_roots);
    // The session gets only a pointer to check, which has to outlive the call because its results
    // are taken afterwards. The stop pointer is likewise borrowed from the job.
    capture::ScanOutcome outcome = capture::run_scan_session({job.target, job.master, job.recursive, &check},
                                                             job.capture_instance, progress, job.stop.get());
    ScanMessage message;
    // The order matters: a stop wins over a failure, and the report is dereferenced only when
    // neither is set.
    if (outcome.stopped) {
        message.kind = ScanMessageKind::cancelled;
    } else if (outcome.failure) {
        message.kind = ScanMessageKind::error;
        message.text = scan_failure_message(*outcome.failure, job);
    } else {
        message.kind = ScanMessageKind::done;
        // The report is moved, not copied, into shared read-only storage, so copies of the message
        // share one report.
        message.report = std::make_shared<const scan::ScanReport>(std::move(*outcome.report));
        message.checks = std::make_shared<const std::vector<health::ModelCheck>>(check.take_checks());
        message.cache_path = std::move(outcome.cache_path);
        message.capture_failure_reason = std::move(outcome.capture_failure_reason);
    }
    post(std::move(message));
}

void run_sqlite_export_job(const fs::path& cache_path, const fs::path& destination, bool cache_prepared,
                           const PostScanMessage& post, const common::StopRequest* stop) {
    ScanMessage message;
    // Handlers are tried from top to bottom. The system_error one must stand before
    // std::exception, its base class, or it would never be reached.
    try {
        capture::export_scan_cache(cache_path, destination, cache_prepared, stop);
        message.kind = ScanMessageKind::sqlite_export_done;
        message.text = common::path_text(destination);
    } catch (const common::Stopped&) {
        message.kind = ScanMessageKind::sqlite_export_cancelled;
    } catch (const capture::PreparationError& error) {
        message.kind = ScanMessageKind::sqlite_export_error;
        message.text = std::string("Could not prepare the SQLite export:\n\n") + error.what();
    } catch (const std::system_error& error) {
        message.kind = ScanMessageKind::sqlite_export_error;
        message.text =
            "Could not write the export file:\n" + common::path_text(destination) + "\n\n" + system_error_text(error);
    } catch (const std::exception& error) {
        message.kind = ScanMessageKind::sqlite_export_error;
        message.text = "Could not write the export file:\n" + common::path_text(destination) + "\n\n" + error.what();
    }
    // Posting happens outside the try block, so an exception from post itself is not mistaken for
    // an export error and answered with a second message.
    post(std::move(message));
}

}  // namespace korvel::app
