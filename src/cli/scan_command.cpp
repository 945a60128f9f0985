/*
 * Implements the scan command: it checks the output paths, runs one scan session, prints the
 * report and then writes the requested exports. register_scan binds the options to a shared
 * ScanOptions and stores run_scan as the job to run later. Within run_scan the outcome is tested
 * in a fixed order, failure, stop, refused target, and only then is the report printed and
 * exported. Interrupts are noticed through one shared request that is passed to the scan and
 * looked at again between exports. Errors that run_scan does not handle end in fail_scan_setup.
 */
#include "capture/export_preparation.h"
#include "capture/scan_session.h"
#include "capture/temp_storage.h"
#include "cli/commands.h"
#include "cli/long_runs.h"
#include "cli/output_files.h"
#include "cli/progress_bar.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/stop_request.h"
#include "common/text_forms.h"
#include "presentation/missing_snippet.h"
#include "presentation/record_json.h"
#include "presentation/scan_exports.h"
#include "presentation/scan_rows.h"
#include "scan/scan.h"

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
        // The pointers lead into this object and are good only while it lives. An output left out
        // of this list would not be checked before the scan.
        return {&controls_txt, &controls_tsv, &full_tsv, &sqlite, &missing_snippet};
    }
};

// SIGINT and SIGTERM (InterruptStops) ask the scan to stop between two
// models, so that it ends leaving no file at the user's paths and no
// instance folder.
int cancelled() { return cli::cancelled("scan"); }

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

    // One column list drives both the headings and the cells, so they line up whichever columns a
    // single model or a Master brings.
    const auto columns = presentation::control_table_columns(single, report.master_summary.has_value());
    if (!rows.empty()) {
        std::cout << '\n';
        std::vector<std::string> headings;
        for (const presentation::TableColumn<presentation::ControlColumn>& column : columns) {
            headings.push_back(column.heading);
        }
        std::cout << common::join(headings, "\t") << '\n';
    }
    for (const presentation::ControlRow& row : rows) {
        std::vector<std::string> cells;
        for (const presentation::TableColumn<presentation::ControlColumn>& column : columns) {
            cells.push_back(presentation::cell_text(row, column.key, report.models_found));
        }
        std::cout << common::join(cells, "\t") << '\n';
    }

    std::vector<const scan::ScannedModel*> unread;
    for (const scan::ScannedModel& model : report.models) {
        // Everything but the OK status is listed, so a partly read model appears here even though
        // its controls may stand in the table above.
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
            std::cout << presentation::model_status_label(model->status) << '\t' << common::path_text(model->path)
                      << '\t' << model->status_detail << '\n';
        }
    }
    if (!report.unread_folders.empty()) {
        std::cout << '\n' << presentation::format_unread_folders_summary(report.unread_folders.size()) << '\n';
        for (const auto& [path, reason] : report.unread_folders) {
            std::cout << common::path_text(path) << '\t' << reason << '\n';
        }
    }
}

// The Master snippet of the missing controls, unless nothing is missing;
// what it could not write is said on standard error.
void write_missing_snippet(const ScanOptions& options, const scan::ScanReport& report) {
    const auto grouping = options.snippet_groups == "folder" ? presentation::SnippetGrouping::by_folder
                                                             : presentation::SnippetGrouping::by_type;
    const presentation::MissingSnippet snippet = presentation::build_missing_controls_snippet(report, grouping);
    // Nothing is written to the path, so a file already there stays as it is. The note goes to
    // standard error and leaves the report on standard output undisturbed.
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
        // Looked at before each file, so a stop can fall between two exports; files finished
        // earlier are not removed here.
        common::stop_if_requested(&interrupt_request());
        write_output(*current_results, [&](const fs::path& path) { presentation::write_current_results(rows, path); });
    }
    common::stop_if_requested(&interrupt_request());
    write_output(options.full_tsv, [&](const fs::path& path) { presentation::write_full_scan_data_tsv(report, path); });
    // Tested here because the function would otherwise build the snippet and could print its note
    // without anyone having asked for the file.
    if (options.missing_snippet.requested()) {
        common::stop_if_requested(&interrupt_request());
        write_missing_snippet(options, report);
    }
}

// A failed scan as one line, naming the Master or the path where the error
// comes from one.
std::string scan_failure_line(const capture::ScanFailure& failure, const std::string& target,
                              const std::string& master) {
    // There is no default, so a compiler that warns about unhandled kinds can point here when one
    // is added.
    switch (failure.kind) {
        case capture::ScanFailureKind::master_parse:
            return master + ": " + failure.detail;
        case capture::ScanFailureKind::master_unreadable:
            // A read error can name a path other than the Master's own, so the path in the error
            // wins when there is one.
            return (failure.error_path ? failure.error_path->string() : master) + ": " + failure.detail;
        case capture::ScanFailureKind::target_unreadable:
            // The folder whose listing failed, or the target when the error names none.
            return (failure.error_path ? failure.error_path->string() : target) + ": " + failure.detail;
        case capture::ScanFailureKind::unexpected:
            return failure.detail.empty() ? std::string("the scan stopped on an unexpected error") : failure.detail;
        case capture::ScanFailureKind::master_decode:
        case capture::ScanFailureKind::invalid_target:
            break;
    }
    return failure.detail;
}

// Prepares the scan's cache and publishes it; the reason when there is no
// cache to publish.
std::optional<std::string> publish_sqlite(const capture::ScanOutcome& outcome, const fs::path& destination) {
    if (!outcome.cache_path) {
        return outcome.capture_failure_reason;
    }
    capture::export_scan_cache(*outcome.cache_path, destination, false, &interrupt_request());
    return std::nullopt;
}

int run_scan(const ScanOptions& options) {
    // An OutputError from here leaves run_scan before any scanning and is turned into a message by
    // the catch in register_scan.
    for (const OutputFile* output : options.outputs()) {
        check_output_file(*output);
    }
    // The last field is the opposite of the flag: without --no-subfolders it is true and
    // subfolders are included.
    capture::ScanRequest request{common::path_from_text(options.target), std::nullopt, !options.no_subfolders};
    if (!options.master.empty()) {
        request.master = common::path_from_text(options.master);
    }
    // Lives to the end of the function, so interrupts are handled during the exports as well as
    // during the scan.
    const InterruptStops interrupts;
    // This command's own instance folder, gone when the command ends.
    capture::TransientInstance instance;
    // Stays empty unless SQLite is wanted, so a plain scan has no way to ask for an instance. The
    // lambda refers to the local instance above, which therefore has to outlive the session.
    capture::InstanceSource capture_instance;
    if (options.sqlite.requested()) {
        capture_instance = [&instance]() -> capture::InstanceLock& { return instance.get(); };
    }
    const capture::ScanOutcome outcome = [&] {
        // The bar ends its line before anything else is printed.
        ProgressBar progress(presentation::format_scanning_status);
        return capture::run_scan_session(request, capture_instance, progress.callback(), &interrupt_request());
    }();
    if (outcome.failure) {
        return fail(scan_failure_line(*outcome.failure, options.target, options.master));
    }
    // The second test catches an interrupt that came after the scan last looked, before anything
    // is printed.
    if (outcome.stopped || interrupt_request().requested()) {
        return cancelled();
    }
    // Read without a test, so this must stay below the failure and stop checks.
    const scan::ScanReport& report = *outcome.report;
    // A folder that refused listing is trouble, as when the folder's own
    // listing fails without subfolders, never an empty result.
    if (presentation::unreadable_target_text(report)) {
        return fail(options.target + ": " + report.unread_folders.front().second);
    }
    const auto rows = presentation::default_sorted_control_rows(presentation::build_control_rows(report));
    // The report is printed before the exports, so a failed export still leaves the full result on
    // standard output.
    if (options.json) {
        presentation::write_scan_json(std::cout, report);
        std::cout << '\n';
    } else {
        print_readable(report, rows);
    }
    try {
        write_exports(options, report, rows);
        std::optional<std::string> unavailable;
        // write_output takes a function without a result, so the reason comes back through the
        // captured variable. When SQLite is not requested the function does not run and the
        // variable stays empty.
        write_output(options.sqlite, [&](const fs::path& path) { unavailable = publish_sqlite(outcome, path); });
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

// Has to be called from a catch block, as register_scan does: current_scan_failure receives only
// the Master path, not the error, so it depends on the exception being handled at that moment.
int fail_scan_setup(const std::string& target, const std::string& master) {
    std::optional<fs::path> master_path;
    if (!master.empty()) {
        master_path = common::path_from_text(master);
    }
    return fail(scan_failure_line(capture::current_scan_failure(master_path), target, master));
}

void register_scan(CLI::App& app, Commands& commands) {
    // Shared because the parser writes into these fields and the stored job reads them after
    // register_scan has returned.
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
    // Without --master there is nothing to compare against, so the parser refuses
    // --missing-snippet alone; --snippet-groups in turn needs this option and so needs both.
    CLI::Option* snippet = add_output_option(*sub, options->missing_snippet,
                                             "Write the controls the Master does not list as a Master snippet")
                               ->needs(master);
    sub->add_option("--snippet-groups", options->snippet_groups,
                    "Group the snippet by control type (default) or by top model folder")
        ->check(CLI::IsMember({"type", "folder"}))
        ->needs(snippet);
    // Runs when the subcommand is parsed and only stores the job. The commands object is held by
    // reference and must outlive parsing, while the job has its own share of the options.
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_scan(*options);
            } catch (...) {
                return fail_scan_setup(options->target, options->master);
            }
        };
    });
}

}  // namespace korvel::cli
