#include "capture/export_preparation.h"
#include "capture/scan_cache.h"
#include "capture/temp_storage.h"
#include "cli/commands.h"
#include "cli/output_files.h"
#include "cli/scan_json.h"
#include "common/platform.h"
#include "common/stop_request.h"
#include "common/text_forms.h"
#include "common/version.h"
#include "presentation/missing_snippet.h"
#include "presentation/scan_exports.h"
#include "presentation/scan_rows.h"
#include "scan/scan.h"

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

struct ScanOptions {
    std::string target;
    std::string master;
    bool no_subfolders = false;
    bool json = false;
    OutputFile controls_txt{"--controls-txt", "txt"};
    OutputFile controls_tsv{"--controls-tsv", "tsv"};
    OutputFile full_tsv{"--full-tsv", "tsv"};
    OutputFile sqlite{"--sqlite", "sqlite"};
    OutputFile missing_snippet{"--missing-snippet", "txt"};
    std::string snippet_groups = "type";

    // Every output, checked before the scan starts.
    [[nodiscard]] std::vector<const OutputFile*> outputs() const {
        return {&controls_txt, &controls_tsv, &full_tsv, &sqlite, &missing_snippet};
    }
};

// SIGINT and SIGTERM ask the scan to stop between two models, so that it
// ends leaving no file at the user's paths and no instance folder.
common::StopRequest interrupt_request;
volatile std::sig_atomic_t interrupt_signal = 0;

void on_interrupt(int signal_number) {
    interrupt_signal = signal_number;
    interrupt_request.request();
}

// Routes both signals to the stop request for as long as it lives.
class InterruptStops {
public:
    InterruptStops()
        : previous_interrupt_(std::signal(SIGINT, on_interrupt)),
          previous_terminate_(std::signal(SIGTERM, on_interrupt)) {}
    ~InterruptStops() {
        std::signal(SIGINT, previous_interrupt_);
        std::signal(SIGTERM, previous_terminate_);
    }
    InterruptStops(const InterruptStops&) = delete;
    InterruptStops& operator=(const InterruptStops&) = delete;

private:
    using Handler = void (*)(int);
    Handler previous_interrupt_;
    Handler previous_terminate_;
};

// The exit status of a scan stopped by a signal, as a shell reports it.
int cancelled() {
    std::cerr << "korvel-cli: scan cancelled\n";
    return 128 + static_cast<int>(interrupt_signal);
}

// A scan's capture for the SQLite export: this process's instance folder
// (removed again when the command ends) and the scan's cache in it.
class CaptureSession {
public:
    CaptureSession(const fs::path& target, bool master_loaded) {
        try {
            lock_.emplace(capture::new_instance_id());
            capture::cleanup_stale_instances(lock_->instance_id);
            lock_->acquire();
            const std::string scan_id = capture::new_scan_id();
            cache_.emplace(capture::scan_cache_path(lock_->instance_id, scan_id));
            cache_->begin(common::PACKAGE_VERSION, scan_id, master_loaded);
            cache_->write_in_background();
            std::error_code ec;
            orchestrator_.emplace(capture::CaptureOrchestrator{
                *cache_, fs::is_directory(target, ec) ? std::optional(target) : std::nullopt});
        } catch (const std::exception& error) {
            cache_.reset();
            failure_ = std::string("structured capture unavailable: ") + error.what();
        }
    }
    ~CaptureSession() {
        cache_.reset();
        if (lock_) {
            capture::remove_instance(*lock_);
        }
    }
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    [[nodiscard]] scan::ScanModelHook hook() {
        if (!orchestrator_) {
            return {};
        }
        return orchestrator_->hook();
    }

    // Ends the capture of a scan that stopped with an error.
    void abort(const std::string& reason) {
        if (cache_) {
            cache_->fail(reason);
            cache_->close();
        }
    }

    // Finishes the capture, prepares the cache and publishes it; the reason
    // when there is no cache to publish.
    [[nodiscard]] std::optional<std::string> publish(const fs::path& destination) {
        if (!cache_) {
            return failure_;
        }
        cache_->finish();
        cache_->close();
        if (cache_->failed()) {
            return cache_->failure_reason();
        }
        capture::prepare_for_export(cache_->path(), {}, &interrupt_request);
        common::stop_if_requested(&interrupt_request);
        capture::publish_export(cache_->path(), destination);
        return std::nullopt;
    }

private:
    std::optional<capture::InstanceLock> lock_;
    std::optional<capture::ScanCache> cache_;
    std::optional<capture::CaptureOrchestrator> orchestrator_;
    std::optional<std::string> failure_;
};

// "Scanning models… n / total" with a bar, redrawn on standard error while
// it is a terminal.
class ProgressBar {
public:
    ProgressBar() : enabled_(common::stderr_is_terminal()) {}
    ~ProgressBar() {
        if (drawn_) {
            std::cerr << '\n';
        }
    }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    [[nodiscard]] scan::ProgressCallback callback() {
        if (!enabled_) {
            return {};
        }
        return [this](std::int64_t done, std::int64_t total) { draw(done, total); };
    }

private:
    void draw(std::int64_t done, std::int64_t total) {
        constexpr std::int64_t WIDTH = 30;
        const std::int64_t filled = total > 0 ? done * WIDTH / total : WIDTH;
        if (drawn_ && filled == last_filled_ && done != total && done % 100 != 0) {
            return;
        }
        last_filled_ = filled;
        drawn_ = true;
        std::cerr << '\r' << presentation::format_scanning_status(done, total) << " ["
                  << std::string(static_cast<std::size_t>(filled), '#')
                  << std::string(static_cast<std::size_t>(WIDTH - filled), ' ') << ']' << std::flush;
    }

    bool enabled_;
    bool drawn_ = false;
    std::int64_t last_filled_ = -1;
};

// The summary lines, the controls in their default order with the columns
// of the Controls table, and the models that could not be read whole.
void print_readable(const scan::ScanReport& report, const std::vector<presentation::ControlRow>& rows) {
    const bool single = presentation::is_single_model_result(report);
    if (single && !report.models.empty()) {
        for (const std::string& line : presentation::format_single_model_summary(report.models.front())) {
            std::cout << line << '\n';
        }
    }
    for (const presentation::SummaryLine& line : presentation::build_scan_summary_lines(report, single)) {
        std::cout << line.text << '\n';
    }

    const auto columns = presentation::control_table_columns(single, report.master_summary.has_value());
    if (!rows.empty()) {
        std::cout << '\n';
        std::vector<std::string> headings;
        for (const presentation::ColumnDefinition& column : columns) {
            headings.emplace_back(column.heading);
        }
        std::cout << common::join(headings, "\t") << '\n';
    }
    for (const presentation::ControlRow& row : rows) {
        std::vector<std::string> cells;
        for (const presentation::ColumnDefinition& column : columns) {
            if (column.key == "literal") {
                cells.emplace_back(row.literal);
            } else if (column.key == "control_type") {
                cells.emplace_back(row.control_type);
            } else if (column.key == "occurrences") {
                cells.push_back(presentation::format_found_in(row.occurrences, report.models_found));
            } else if (column.key == "match") {
                cells.emplace_back(presentation::master_result_display(row.match_label));
            }
        }
        std::cout << common::join(cells, "\t") << '\n';
    }

    std::vector<const scan::ScannedModel*> unread;
    for (const scan::ScannedModel& model : report.models) {
        if (model.status != scan::PARSE_STATUS_OK) {
            unread.push_back(&model);
        }
    }
    if (!unread.empty()) {
        std::cout << '\n'
                  << presentation::format_model_read_issues_summary(report.models_incomplete, report.models_unsupported,
                                                                    report.models_failed)
                  << '\n';
        for (const scan::ScannedModel* model : unread) {
            std::cout << presentation::model_status_label(model->status) << '\t' << model->path.string() << '\t'
                      << model->status_detail << '\n';
        }
    }
}

// The Master snippet of the missing controls, unless nothing is missing;
// what it could not write is said on standard error.
void write_missing_snippet(const ScanOptions& options, const scan::ScanReport& report) {
    const auto grouping = options.snippet_groups == "folder" ? presentation::SnippetGrouping::by_folder
                                                             : presentation::SnippetGrouping::by_type;
    const presentation::MissingSnippet snippet = presentation::build_missing_controls_snippet(report, grouping);
    if (snippet.missing_count == 0) {
        std::cerr << presentation::NO_MISSING_CONTROLS_TEXT << " No snippet written.\n";
        return;
    }
    write_output(options.missing_snippet,
                 [&](const fs::path& path) { presentation::write_missing_controls_snippet(snippet, path); });
    if (snippet.unwritable_count > 0) {
        std::cerr << presentation::format_unwritable_controls_notice(snippet.unwritable_count) << '\n';
    }
}

// The requested text exports, each path with its format's extension.
void write_exports(const ScanOptions& options, const scan::ScanReport& report,
                   const std::vector<presentation::ControlRow>& rows) {
    for (const OutputFile* current_results : {&options.controls_txt, &options.controls_tsv}) {
        common::stop_if_requested(&interrupt_request);
        write_output(*current_results, [&](const fs::path& path) { presentation::write_current_results(rows, path); });
    }
    common::stop_if_requested(&interrupt_request);
    write_output(options.full_tsv, [&](const fs::path& path) { presentation::write_full_scan_data_tsv(report, path); });
    if (options.missing_snippet.requested()) {
        common::stop_if_requested(&interrupt_request);
        write_missing_snippet(options, report);
    }
}

int run_scan(const ScanOptions& options) {
    for (const OutputFile* output : options.outputs()) {
        check_output_file(*output);
    }
    std::optional<fs::path> master;
    if (!options.master.empty()) {
        master = fs::path(options.master);
    }
    const InterruptStops interrupts;
    std::optional<CaptureSession> capture;
    if (options.sqlite.requested()) {
        capture.emplace(options.target, master.has_value());
    }
    scan::ScanReport report;
    {
        ProgressBar progress;
        try {
            report = scan::run_model_scan(options.target, master, !options.no_subfolders, progress.callback(),
                                          capture ? capture->hook() : scan::ScanModelHook{}, &interrupt_request);
        } catch (const common::Stopped&) {
            if (capture) {
                capture->abort("scan cancelled");
            }
            return cancelled();
        } catch (const std::exception& error) {
            if (capture) {
                capture->abort(std::string("scan failed: ") + error.what());
            }
            throw;
        }
    }

    if (interrupt_request.requested()) {
        return cancelled();
    }
    const auto rows = presentation::default_sorted_control_rows(presentation::build_control_rows(report));
    if (options.json) {
        write_scan_json(std::cout, report);
        std::cout << '\n';
    } else {
        print_readable(report, rows);
    }
    try {
        write_exports(options, report, rows);
        std::optional<std::string> unavailable;
        write_output(options.sqlite, [&](const fs::path& path) { unavailable = capture->publish(path); });
        if (unavailable) {
            return fail("SQLite export unavailable: " + *unavailable);
        }
    } catch (const capture::PreparationError& error) {
        return fail(std::string("SQLite export failed: ") + error.what());
    } catch (const common::Stopped&) {
        return cancelled();
    }
    return 0;
}

}  // namespace

int fail_scan_setup(const std::string& master) {
    try {
        throw;
    } catch (const scan::ScanTargetError& error) {
        return fail(error.what());
    } catch (const scan::MasterParseError& error) {
        return fail(master + ": " + error.what());
    } catch (const scan::MasterDecodeError& error) {
        return fail(error.what());
    } catch (const fs::filesystem_error& error) {
        return fail(error.path1().string() + ": " + error.code().message());
    } catch (const std::system_error& error) {
        return fail(master + ": " + error.code().message());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

void register_scan(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<ScanOptions>();
    CLI::App* sub = app.add_subcommand("scan", "Inventory the bones and flex controls of a model or folder");
    sub->add_option("TARGET", options->target, "Model file or folder")->required();
    CLI::Option* master =
        sub->add_option("--master", options->master, "Animation Groups Master to classify the controls against");
    sub->add_flag("--no-subfolders", options->no_subfolders, "Only the folder's own model files");
    sub->add_flag("--json", options->json, "Print the whole scan report as one JSON object");
    add_output_option(*sub, options->controls_txt, "Write every control as a Current Results TXT file");
    add_output_option(*sub, options->controls_tsv, "Write every control as a Current Results TSV file");
    add_output_option(*sub, options->full_tsv, "Write the Full Scan Data TSV file");
    add_output_option(*sub, options->sqlite, "Capture the scan and publish the Full Scan Data SQLite database");
    CLI::Option* snippet = add_output_option(*sub, options->missing_snippet,
                                             "Write the controls the Master does not list as a Master snippet")
                               ->needs(master);
    sub->add_option("--snippet-groups", options->snippet_groups,
                    "Group the snippet by control type (default) or by top model folder")
        ->check(CLI::IsMember({"type", "folder"}))
        ->needs(snippet);
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_scan(*options);
            } catch (...) {
                return fail_scan_setup(options->master);
            }
        };
    });
}

}  // namespace korvel::cli
