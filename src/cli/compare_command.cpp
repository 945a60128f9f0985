#include "cli/commands.h"
#include "cli/output_files.h"
#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "compare/diff_engine.h"
#include "compare/diff_output.h"
#include "presentation/comparison_txt_report.h"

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
    if (const std::vector<std::string> unread = compare::unread_models(report); !unread.empty()) {
        return fail(common::join(unread, "; "));
    }
    return report.any_comparable_section_has_changes() ? 1 : 0;
}

}  // namespace

void register_compare(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<CompareOptions>();
    CLI::App* sub = app.add_subcommand("compare", "Compare two models section by section");
    sub->add_option("OLD", options->old_model, "Old model file (.mdl)")->required();
    sub->add_option("NEW", options->new_model, "New model file (.mdl)")->required();
    add_output_option(*sub, options->json_out, "Write the comparison JSON to this file");
    add_output_option(*sub, options->txt_out, "Write the comparison TXT report to this file");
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
