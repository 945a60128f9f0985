#include "presentation/scan_dialog_texts.h"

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
        groups += format_master_group_path(path);
    }
    return "  " + std::string(variant) + "  --  " + (paths.empty() ? std::string("(unknown group)") : groups);
}

}  // namespace

std::vector<std::string> control_details_lines(const ControlRow& row, bool single_model, std::int64_t models_found) {
    std::vector<std::string> lines{"Control Name:", "  " + std::string(row.literal), "",
                                   "Type: " + std::string(row.control_type)};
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
    if (single_model) {
        lines.push_back("Found in " + std::to_string(row.model_paths.size()) + " model(s):");
    } else {
        lines.push_back("Found in " + std::to_string(row.occurrences) + " of " + std::to_string(models_found) +
                        " models:");
    }
    for (const std::string_view path : row.model_paths) {
        lines.push_back("  " + std::string(path));
    }
    return lines;
}

std::string ReadIssueTab::label() const { return name + " (" + std::to_string(entries.size()) + ")"; }

std::vector<ReadIssueTab> read_issue_tabs(const scan::ScanReport& report) {
    ReadIssueTab incomplete{"Incomplete", {}};
    for (const scan::ScannedModel& model : report.models) {
        if (model.status == scan::PARSE_STATUS_INCOMPLETE) {
            incomplete.entries.emplace_back(model.path, model.status_detail);
        }
    }
    return {incomplete, {"Unsupported", report.unsupported_models}, {"Failed", report.failed_models}};
}

}  // namespace korvel::presentation
