/*
 * Builds the wording of the scan dialogs as plain strings and lists of lines, from a control row
 * or a finished scan report. The Details text is assembled top to bottom, and its group paths use
 * the same form as the exports so that both read alike. No state is kept between calls.
 */
#include "presentation/scan_dialog_texts.h"

#include "common/text_forms.h"
#include "presentation/scan_exports.h"

namespace korvel::presentation {

std::string format_provenance(std::int64_t model_count) {
    return "Found in " + std::to_string(model_count) + (model_count == 1 ? " model" : " models");
}

std::string control_details_title(const ControlRow& row) { return "Details -- " + std::string(row.literal); }

namespace {

// "  {variant}  --  {group path}, {group path}" or "(unknown group)".
std::string variant_line(std::string_view variant, std::span<const scan::GroupPath> paths) {
    std::string groups;
    for (const scan::GroupPath& path : paths) {
        if (!groups.empty()) {
            groups += ", ";
        }
        // The separator test relies on groups being empty only before the first path, so two paths
        // give one comma.
        groups += format_master_group_path(path);
    }
    return "  " + std::string(variant) + "  --  " + (paths.empty() ? std::string("(unknown group)") : groups);
}

}  // namespace

std::vector<std::string> control_details_lines(const ControlRow& row, bool single_model, std::int64_t models_found) {
    std::vector<std::string> lines{"Control Name:", "  " + std::string(row.literal), "",
                                   "Type: " + std::string(row.control_type)};
    // Without a Master state the result line is left out, while the blank line after it is still
    // added.
    if (row.master_match) {
        lines.push_back("Master result: " + std::string(master_result_display(row.master_match)));
    }
    lines.emplace_back();
    const auto variants = row.case_only_group_paths();
    if (!variants.empty()) {
        lines.emplace_back("Master variant(s) (case-only, not exact matches):");
        for (const auto& [variant, paths] : variants) {
            lines.push_back(variant_line(variant, paths));
        }
        lines.emplace_back();
    }
    // A single-model result counts the listed paths; otherwise occurrences is set against
    // models_found, as in "3 of 12 models".
    if (single_model) {
        lines.push_back("Found in " + common::grouped(static_cast<std::int64_t>(row.model_paths.size())) +
                        " model(s):");
    } else {
        lines.push_back("Found in " + common::grouped(row.occurrences) + " of " + common::grouped(models_found) +
                        " models:");
    }
    for (const std::string_view path : row.model_paths) {
        lines.push_back("  " + std::string(path));
    }
    return lines;
}

std::string ReadIssueTab::label() const { return name + " (" + std::to_string(entries.size()) + ")"; }

std::vector<ReadIssueTab> read_issue_tabs(const scan::ScanReport& report) {
    // Incomplete models are picked out of the full model list; the other tabs take lists the
    // report already holds. The first three tabs are returned even when empty, as "Failed (0)",
    // and only the folders tab needs entries to appear.
    ReadIssueTab incomplete{"Incomplete", {}};
    for (const scan::ScannedModel& model : report.models) {
        if (model.status == scan::PARSE_STATUS_INCOMPLETE) {
            incomplete.entries.emplace_back(model.path, model.status_detail);
        }
    }
    std::vector<ReadIssueTab> tabs{
        incomplete, {"Unsupported", report.unsupported_models}, {"Failed", report.failed_models}};
    if (!report.unread_folders.empty()) {
        tabs.push_back({std::string(UNREAD_FOLDERS_TAB_NAME), report.unread_folders});
    }
    return tabs;
}

}  // namespace korvel::presentation
