/*
 * Runs the Master audit of one model file or folder, writes its TSV files through the output
 * option and prints the report. Registration binds the command line to a shared options object,
 * and the parse callback only stores a closure in Commands::selected. The audit itself starts when
 * Commands::run calls that closure, after parsing has filled every option. Whatever the run throws
 * ends as an exit status.
 */
#include "cli/commands.h"
#include "cli/output_files.h"
#include "common/path_text.h"
#include "scan/audit.h"

#include <filesystem>
#include <iostream>
#include <memory>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

struct AuditOptions {
    std::string master;
    std::string target;
    bool case_only = false;
    OutputFile tsv_dir{"--tsv-dir", ""};
};

int run_audit(const AuditOptions& options) {
    check_output_folder(options.tsv_dir);
    const scan::AuditReport report =
        scan::run_master_audit(common::path_from_text(options.master), common::path_from_text(options.target));
    // The files first: when they cannot be written, the one error line is all the output.
    write_output(options.tsv_dir, [&report](const fs::path& dir) {
        // An existing folder is no error here, and missing parents are created too, so the four
        // writers below find the folder in place.
        fs::create_directories(dir);
        scan::write_misses_tsv(report, dir / "misses.tsv");
        scan::write_case_only_tsv(report, dir / "case_only.tsv");
        scan::write_failed_models_tsv(report, dir / "failed_models.tsv");
        scan::write_model_stats_tsv(report, dir / "model_stats.tsv");
    });
    // The case-only flag changes just this printed text; the TSV files above are written the same
    // with or without it.
    std::cout << scan::format_audit_report(report, options.case_only) << '\n';
    return 0;
}

}  // namespace

void register_audit(CLI::App& app, Commands& commands) {
    // CLI11 keeps references to these fields after this function returns, so the closures share
    // ownership of the object.
    auto options = std::make_shared<AuditOptions>();
    CLI::App* sub = app.add_subcommand("audit", "The Master audit report and its TSV files");
    sub->add_option("--master", options->master, "Animation Groups Master")->required();
    sub->add_option("TARGET", options->target, "Model file or folder")->required();
    sub->add_flag("--case-only", options->case_only, "List the case-only Master variants");
    add_output_option(*sub, options->tsv_dir, "Folder to write the four TSV files into");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_audit(*options);
            } catch (...) {
                // Needs the exception still in flight, so it must be called from inside the catch
                // block.
                return fail_scan_setup(options->target, options->master);
            }
        };
    });
}

}  // namespace korvel::cli
