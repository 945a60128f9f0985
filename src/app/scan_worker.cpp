#include "app/scan_worker.h"

#include "capture/export_preparation.h"
#include "capture/scan_cache.h"
#include "common/version.h"
#include "scan/master.h"

#include <exception>
#include <system_error>
#include <utility>

namespace korvel::app {

namespace fs = std::filesystem;

namespace {

// The scan cache of one scan and what feeds it, or the reason there is none.
struct CaptureSetup {
    std::optional<capture::ScanCache> cache;
    std::optional<capture::CaptureOrchestrator> orchestrator;
    std::optional<std::string> failure_reason;
};

void set_up_capture(const ScanJob& job, CaptureSetup& setup) {
    try {
        const capture::InstanceLock& lock = job.capture_instance();
        const std::string scan_id = capture::new_scan_id();
        setup.cache.emplace(capture::scan_cache_path(lock.instance_id, scan_id));
        setup.cache->begin(common::PACKAGE_VERSION, scan_id, job.master.has_value());
        setup.cache->write_in_background();
        std::error_code ec;
        const bool folder = fs::is_directory(job.target, ec);
        setup.orchestrator.emplace(
            capture::CaptureOrchestrator{*setup.cache, folder ? std::optional(job.target) : std::nullopt});
    } catch (const std::exception& error) {
        setup.orchestrator.reset();
        setup.cache.reset();
        setup.failure_reason = std::string("structured capture unavailable: ") + error.what();
    }
}

struct ScanFailure {
    std::string cache_reason;
    std::string message;
};

std::string system_error_text(const std::system_error& error) { return error.code().message(); }

// What the user is told about a scan that raised; called inside a catch.
ScanFailure describe_scan_failure(const ScanJob& job) {
    const std::string master = job.master ? job.master->string() : std::string();
    try {
        throw;
    } catch (const scan::MasterParseError& error) {
        return {"scan aborted: Master parse error",
                std::string("The selected Master file could not be parsed:\n\n") + error.what()};
    } catch (const scan::MasterDecodeError& error) {
        return {"scan aborted: Master parse error",
                "The selected Master file is not valid UTF-8 text:\n" + master + "\n\n" + error.what()};
    } catch (const scan::ScanTargetError& error) {
        return {"scan aborted: invalid target", error.what()};
    } catch (const fs::filesystem_error& error) {
        const bool from_master = job.master && (error.path1().empty() || error.path1() == *job.master);
        if (from_master) {
            return {"scan aborted: could not read Master file",
                    "Could not read the Master file:\n" + master + "\n\n" + system_error_text(error)};
        }
        return {"scan aborted: could not read model folder", "Could not read the selected model or folder:\n" +
                                                                 error.path1().string() + "\n\n" +
                                                                 system_error_text(error)};
    } catch (const std::system_error& error) {
        if (job.master) {
            return {"scan aborted: could not read Master file",
                    "Could not read the Master file:\n" + master + "\n\n" + system_error_text(error)};
        }
        return {
            "scan aborted: could not read model folder",
            "Could not read the selected model or folder:\n" + job.target.string() + "\n\n" + system_error_text(error)};
    } catch (const std::exception& error) {
        return {"scan aborted: unexpected error",
                std::string("The scan stopped on an unexpected error:\n\n") + error.what()};
    } catch (...) {
        return {"scan aborted: unexpected error", "The scan stopped on an unexpected error."};
    }
}

}  // namespace

void run_scan_job(const ScanJob& job, const PostScanMessage& post) {
    CaptureSetup setup;
    set_up_capture(job, setup);
    scan::ScanModelHook hook;
    if (setup.orchestrator) {
        hook = setup.orchestrator->hook();
    }
    const scan::ProgressCallback progress = [&post](std::int64_t done, std::int64_t total) {
        ScanMessage message;
        message.kind = SCAN_PROGRESS;
        message.done = done;
        message.total = total;
        post(std::move(message));
    };

    std::shared_ptr<const scan::ScanReport> report;
    try {
        report = std::make_shared<const scan::ScanReport>(
            scan::run_model_scan(job.target, job.master, job.recursive, progress, hook, job.stop.get()));
    } catch (const common::Stopped&) {
        // Nothing of a stopped scan is kept: its cache goes at once.
        if (setup.cache) {
            setup.cache->fail("scan cancelled");
            setup.cache->close();
            capture::cleanup_cache(setup.cache->path());
        }
        ScanMessage message;
        message.kind = SCAN_CANCELLED;
        post(std::move(message));
        return;
    } catch (...) {
        const ScanFailure failure = describe_scan_failure(job);
        if (setup.cache) {
            setup.cache->fail(failure.cache_reason);
            setup.cache->close();
        }
        ScanMessage message;
        message.kind = SCAN_ERROR;
        message.text = failure.message;
        post(std::move(message));
        return;
    }

    ScanMessage message;
    message.kind = SCAN_DONE;
    message.report = std::move(report);
    message.capture_failure_reason = setup.failure_reason;
    if (setup.cache) {
        setup.cache->finish();
        if (setup.cache->failed()) {
            message.capture_failure_reason = setup.cache->failure_reason();
        } else {
            message.cache_path = setup.cache->path();
        }
        setup.cache->close();
    }
    post(std::move(message));
}

void run_sqlite_export_job(const fs::path& cache_path, const fs::path& destination, bool cache_prepared,
                           const PostScanMessage& post, const common::StopRequest* stop) {
    ScanMessage message;
    try {
        if (!cache_prepared) {
            capture::prepare_for_export(cache_path, {}, stop);
        }
        common::stop_if_requested(stop);
        capture::publish_export(cache_path, destination);
        message.kind = SQLITE_EXPORT_DONE;
        message.text = destination.string();
    } catch (const common::Stopped&) {
        message.kind = SQLITE_EXPORT_CANCELLED;
    } catch (const capture::PreparationError& error) {
        message.kind = SQLITE_EXPORT_ERROR;
        message.text = std::string("Could not prepare the SQLite export:\n\n") + error.what();
    } catch (const std::system_error& error) {
        message.kind = SQLITE_EXPORT_ERROR;
        message.text = "Could not write the export file:\n" + destination.string() + "\n\n" + system_error_text(error);
    } catch (const std::exception& error) {
        message.kind = SQLITE_EXPORT_ERROR;
        message.text = "Could not write the export file:\n" + destination.string() + "\n\n" + error.what();
    }
    post(std::move(message));
}

}  // namespace korvel::app
