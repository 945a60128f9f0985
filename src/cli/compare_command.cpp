#include "cli/commands.h"
#include "common/text_file.h"
#include "compare/diff_engine.h"
#include "compare/diff_output.h"
#include "presentation/comparison_txt_report.h"

#include <iostream>
#include <memory>
#include <optional>

namespace korvel::cli {

namespace {

struct CompareOptions {
    std::string old_model;
    std::string new_model;
    std::optional<std::string> json_out;
    std::optional<std::string> txt_out;
};

// 0 when no comparable section changed, 1 when one did, as diff does.
int run_compare(const CompareOptions& options) {
    // A missing or unreadable model is not an error here: the report says
    // which sections could not be compared.
    const compare::DiffReport report = compare::diff_models(options.old_model, options.new_model);
    std::cout << compare::format_diff_report(report);
    if (options.json_out) {
        compare::write_diff_report_json(report, *options.json_out);
    }
    if (options.txt_out) {
        common::write_text_file(*options.txt_out, presentation::format_comparison_txt_report(report));
    }
    return report.any_comparable_section_has_changes() ? 1 : 0;
}

}  // namespace

void register_compare(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<CompareOptions>();
    CLI::App* sub = app.add_subcommand("compare", "Compare two models section by section");
    sub->add_option("OLD", options->old_model, "Old model file (.mdl)")->required();
    sub->add_option("NEW", options->new_model, "New model file (.mdl)")->required();
    sub->add_option("--json", options->json_out, "Write the comparison JSON to this file");
    sub->add_option("--txt", options->txt_out, "Write the comparison TXT report to this file");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_compare(*options);
            } catch (const std::exception& error) {
                return fail(error.what());
            }
        };
    });
}

}  // namespace korvel::cli
