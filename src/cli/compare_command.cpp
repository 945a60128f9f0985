#include "cli/commands.h"
#include "cli/output_files.h"
#include "cli/progress_bar.h"
#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "compare/diff_engine.h"
#include "compare/diff_output.h"
#include "compare/folder_compare.h"
#include "presentation/comparison_txt_report.h"
#include "presentation/folder_comparison.h"
#include "presentation/missing_snippet.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

struct CompareOptions {
    std::string old_model;
    std::string new_model;
    OutputFile json_out{"--json", ""};
    OutputFile txt_out{"--txt", ""};
    // Folders only.
    OutputFile new_controls{"--new-controls", "txt"};
    std::string master;
    bool no_subfolders = false;
};

// 0 when no comparable section changed, 1 when one did, as diff does; 2,
// after the report, when a model could not be read at all, so that a script
// never takes an unreadable model for an unchanged one.
int run_compare(const CompareOptions& options) {
    check_output_file(options.json_out);
    check_output_file(options.txt_out);
    const compare::DiffReport report =
        compare::diff_models(common::path_from_text(options.old_model), common::path_from_text(options.new_model));
    std::cout << compare::format_diff_report(report);
    write_output(options.json_out, [&](const fs::path& path) { compare::write_diff_report_json(report, path); });
    write_output(options.txt_out, [&](const fs::path& path) {
        common::write_text_file(path, presentation::format_comparison_txt_report(report));
    });
    if (const std::vector<std::string> unread = compare::unread_model_messages(report); !unread.empty()) {
        return fail(common::join(unread, "; "));
    }
    return report.any_comparable_section_has_changes() ? 1 : 0;
}

bool is_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The one line for a folder given beside something that is not a folder.
std::string mismatch_line(const std::string& old_given, bool old_is_folder, const std::string& new_given) {
    const std::string folder = old_is_folder ? "old path " + old_given : "new path " + new_given;
    const std::string other = old_is_folder ? "new path " + new_given : "old path " + old_given;
    return folder + " is a folder but " + other + " is not: compare two folders or two model files";
}

// The Master snippet of the controls that the new folder's changed and added
// models hold and the Master does not list, unless nothing is missing.
void write_new_controls(const CompareOptions& options, const compare::FolderComparison& comparison) {
    const scan::ScanReport scanned = compare::scan_new_models(comparison, common::path_from_text(options.master));
    const presentation::MissingSnippet snippet = presentation::build_missing_controls_snippet(scanned);
    if (snippet.missing_count == 0) {
        std::cerr << presentation::NO_MISSING_CONTROLS_TEXT << " No snippet written.\n";
        return;
    }
    write_output(options.new_controls,
                 [&](const fs::path& path) { presentation::write_missing_controls_snippet(snippet, path); });
    if (snippet.unwritable_count > 0) {
        std::cerr << presentation::format_unwritable_controls_notice(snippet.unwritable_count) << '\n';
    }
}

// The pairs that are not unchanged and the rollup; 0 when every pair is
// unchanged, 1 otherwise, 2 when a folder cannot be read.
int run_folder_compare(const CompareOptions& options) {
    check_output_file(options.json_out);
    check_output_file(options.txt_out);
    check_output_file(options.new_controls);
    if (options.new_controls.requested()) {
        try {
            // A broken Master fails before the long work, not after it.
            (void)scan::load_master_index(common::path_from_text(options.master));
        } catch (...) {
            return fail_scan_setup(options.new_model, options.master);
        }
    }
    compare::FolderCompareOptions run;
    run.recursive = !options.no_subfolders;
    const compare::FolderComparison comparison = [&] {
        ProgressBar progress(presentation::format_comparing_status);
        run.progress = progress.callback();
        return compare::compare_folders(common::path_from_text(options.old_model),
                                        common::path_from_text(options.new_model), run);
    }();
    std::cout << presentation::format_folder_comparison_text(comparison);
    write_output(options.json_out,
                 [&](const fs::path& path) { presentation::write_folder_comparison_json(comparison, path); });
    write_output(options.txt_out,
                 [&](const fs::path& path) { presentation::write_folder_comparison_text(comparison, path); });
    if (options.new_controls.requested()) {
        write_new_controls(options, comparison);
    }
    return comparison.all_unchanged() ? 0 : 1;
}

// Two folders go to the folder comparison, two files to the two-model one;
// the options that only folders take are refused for files.
int run_compare_paths(const CompareOptions& options) {
    const bool old_is_folder = is_folder(common::path_from_text(options.old_model));
    const bool new_is_folder = is_folder(common::path_from_text(options.new_model));
    if (old_is_folder && new_is_folder) {
        return run_folder_compare(options);
    }
    if (old_is_folder || new_is_folder) {
        return fail(mismatch_line(options.old_model, old_is_folder, options.new_model));
    }
    if (options.new_controls.requested() || options.no_subfolders) {
        return fail(std::string(options.new_controls.requested() ? "--new-controls" : "--no-subfolders") +
                    " needs two folders to compare");
    }
    return run_compare(options);
}

}  // namespace

void register_compare(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<CompareOptions>();
    CLI::App* sub =
        app.add_subcommand("compare", "Compare two models section by section, or two folders of models pair by pair");
    sub->add_option("OLD", options->old_model, "Old model file (.mdl), or old folder of models")->required();
    sub->add_option("NEW", options->new_model, "New model file (.mdl), or new folder of models")->required();
    add_output_option(*sub, options->json_out, "Write the comparison JSON to this file");
    add_output_option(*sub, options->txt_out, "Write the comparison TXT report to this file");
    CLI::Option* master = sub->add_option("--master", options->master,
                                          "Animation Groups Master that --new-controls checks the controls against");
    add_output_option(*sub, options->new_controls,
                      "Folders: write the changed and added models' controls that the Master does not list, as a "
                      "Master snippet")
        ->needs(master);
    master->needs(sub->get_option("--new-controls"));
    sub->add_flag("--no-subfolders", options->no_subfolders, "Folders: only the folders' own model files");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_compare_paths(*options);
            } catch (const std::exception& error) {
                return fail(error.what());
            }
        };
    });
}

}  // namespace korvel::cli
