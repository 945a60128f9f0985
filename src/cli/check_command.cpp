/*
 * Checks each model of a file or folder against the content it needs, and prints the findings as
 * text or JSON, with a TSV file on request. The output option and the extra content roots are
 * checked first, then the scan loop feeds a ScanCheck that gathers one result per model, and the
 * printing works from those results alone. SIGINT and SIGTERM go to a stop request during the run,
 * and a stopped scan prints no partial results. The exit status tells clean models, models with
 * problems and a failed run apart.
 */
#include "cli/commands.h"
#include "cli/long_runs.h"
#include "cli/output_files.h"
#include "cli/progress_bar.h"
#include "common/json.h"
#include "common/path_text.h"
#include "content/library.h"
#include "health/scan_check.h"
#include "presentation/health_text.h"
#include "presentation/scan_rows.h"
#include "scan/scan.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

// Differs from EXIT_TROUBLE (2), so a script can tell a finished check that found problems from
// one that could not run.
constexpr int EXIT_PROBLEMS = 1;

struct CheckOptions {
    std::string target;
    bool no_subfolders = false;
    std::vector<std::string> content;
    bool json = false;
    OutputFile tsv{"--tsv", "tsv"};
};

// The content searched, each damaged gameinfo.txt or VPK, each model with
// problems and its problems, then the summary line.
void print_readable(const std::vector<health::ModelCheck>& checks) {
    std::cout << presentation::format_content_roots(health::roots_searched(checks));
    const std::vector<content::ContentProblem> damaged = health::content_problems(checks);
    for (const content::ContentProblem& problem : damaged) {
        std::cout << problem.path << " cannot be read: " << problem.reason << '\n';
    }
    // The blank line sets the damaged files apart from the models, so it is left out when nothing
    // is damaged.
    if (!damaged.empty()) {
        std::cout << '\n';
    }
    for (const health::ModelCheck& check : checks) {
        // Models without problems get no line of their own, but the summary below still counts
        // over the whole list.
        if (check.problems.empty()) {
            continue;
        }
        std::cout << common::path_text(check.path) << '\n';
        for (const health::Problem& problem : check.problems) {
            std::cout << "  " << presentation::describe_problem(problem, check.path) << '\n';
        }
        std::cout << '\n';
    }
    std::cout << presentation::format_check_summary(presentation::summarize_checks(checks)) << '\n';
}

int run_check(const CheckOptions& options) {
    check_output_file(options.tsv);
    std::vector<fs::path> extra_roots;
    for (const std::string& given : options.content) {
        const fs::path path = common::path_from_text(given);
        // The first unusable root ends the command with status 2 before any model is read.
        if (const auto error = content::extra_root_error(path)) {
            return fail("--content " + given + ": " + *error);
        }
        extra_roots.push_back(path);
    }
    // Lives until this function returns, so a signal during the output below also raises the stop
    // request instead of taking its previous action.
    const InterruptStops interrupts;
    health::ScanCheck check(extra_roots);
    try {
        // Belongs to the try block, so the bar is destroyed before the cancelled line or any
        // result is printed.
        ProgressBar progress(presentation::format_scanning_status);
        (void)scan::run_scan_loop(common::path_from_text(options.target), nullptr, !options.no_subfolders,
                                  progress.callback(), {}, &interrupt_request(), 0, &check);
    } catch (const common::Stopped&) {
        // The status comes from the signal: 130 after SIGINT, which is signal 2.
        return cancelled("check");
    }
    // The value returned by the scan loop is dropped above; the findings were gathered in the
    // check object passed to it.
    const std::vector<health::ModelCheck> checks = check.take_checks();
    if (options.json) {
        std::cout << common::to_json_text(presentation::check_json(health::roots_searched(checks), checks)) << '\n';
    } else {
        print_readable(checks);
    }
    // Comes after the printing, so an exception here turns the status into 2 although the results
    // are already on standard output.
    write_output(options.tsv, [&](const fs::path& path) { presentation::write_problems_tsv(checks, path); });
    // The status does not carry the number of models: 3 with problems give 1, and so does 1.
    return presentation::summarize_checks(checks).with_problems > 0 ? EXIT_PROBLEMS : 0;
}

}  // namespace

void register_check(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* sub = app.add_subcommand(
        "check", "Check each model against the files the game loads with it: companions, materials, textures");
    sub->add_option("TARGET", options->target, "Model file or folder")->required();
    sub->add_flag("--no-subfolders", options->no_subfolders, "Only the folder's own model files");
    sub->add_option("--content", options->content,
                    "A game folder or _dir.vpk searched after each model's own (repeatable)");
    sub->add_flag("--json", options->json, "Print the whole check as one JSON object");
    add_output_option(*sub, options->tsv, "Write one row per problem as a TSV file");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_check(*options);
            } catch (const std::exception& error) {
                // A bad target, an unwritable TSV: the error names the path.
                return fail(error.what());
            }
        };
    });
}

}  // namespace korvel::cli
