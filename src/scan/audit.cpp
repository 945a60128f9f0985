/*
 * Condenses a scan into an audit report and writes that report as plain text or as TSV files.
 * Reports arrive either from the scan loop in run_master_audit or one at a time through
 * MasterAuditor; on both routes an aggregator merges the controls while model_stats counts each
 * model by itself. Both routes end in project, which joins the merged scan with the collected
 * statistics. The writers work from the finished AuditReport alone.
 */
#include "scan/audit.h"

#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"

#include <set>

namespace korvel::scan {

namespace fs = std::filesystem;

namespace {

// Counts literals of one type into hits or unclassified, collecting the
// group paths of the exact hits.
void count_literals(const std::vector<std::string_view>& literals, const MasterIndex& index, std::int64_t& hits,
                    std::int64_t& unclassified, std::set<GroupPath>& touched) {
    // Repeated literals are not merged: a name listed twice and declared once in the index adds
    // two hits, while its group path enters the set once.
    for (const auto& literal : literals) {
        const auto& declarations = index.declarations(literal);
        if (declarations.empty()) {
            ++unclassified;
            continue;
        }
        ++hits;
        for (const auto& declaration : declarations) {
            touched.insert(declaration.group_path);
        }
    }
}

// Takes both arguments by value so that the model lists and the statistics can be moved into the
// result instead of copied.
AuditReport project(ScanReport scan, std::vector<ModelStats> stats) {
    AuditReport audit;
    audit.master_path = scan.master_path;
    audit.models_found = scan.models_found;
    audit.models_complete = scan.models_complete;
    audit.models_incomplete = scan.models_incomplete;
    audit.models_unsupported = scan.models_unsupported;
    audit.models_failed = scan.models_failed;
    audit.unsupported_models = std::move(scan.unsupported_models);
    audit.failed_models = std::move(scan.failed_models);
    audit.unread_folders = std::move(scan.unread_folders);
    for (const auto& control : scan.controls) {
        // A control without a match state is passed over just like an exact one, so a miss is a
        // control that was compared with the Master and not matched exactly.
        if (!control.master_match || *control.master_match == MASTER_MATCH_EXACT) {
            continue;
        }
        MissEntry miss{std::string(control.literal), std::string(control.control_type), control.occurrences, {}};
        for (const std::string_view path : control.model_paths()) {
            miss.model_paths.emplace_back(path);
        }
        audit.misses.push_back(std::move(miss));
        // The miss is already stored by now, so a case-only control ends up in both lists. With
        // ten misses of which three are case-only, unique_miss_count() is 10, not 7.
        if (*control.master_match != MASTER_MATCH_CASE_ONLY) {
            continue;
        }
        CaseOnlyMatch match{
            std::string(control.literal), std::string(control.control_type), {}, {}, control.occurrences};
        // Both vectors get one entry per candidate in the same pass, so equal positions in them
        // refer to the same variant.
        for (const auto& candidate : control.master_candidates) {
            match.master_variants.push_back(candidate.variant);
            match.variant_group_paths.emplace_back(candidate.variant, candidate.group_paths);
        }
        audit.case_only.push_back(std::move(match));
    }
    audit.per_model_stats = std::move(stats);
    return audit;
}

// An empty list adds nothing, not even the blank line and the heading, so a section appears in the
// report only when it has entries.
void append_model_lines(std::vector<std::string>& lines, const std::string& heading,
                        const std::vector<std::pair<fs::path, std::string>>& models) {
    if (models.empty()) {
        return;
    }
    lines.emplace_back();
    lines.push_back(heading);
    for (const auto& [path, detail] : models) {
        lines.push_back("  " + common::path_text(path) + ": " + detail);
    }
}

// Builds the whole text in memory and writes it in one call. The row end is added after each row,
// so the last one has it too.
void write_tsv(const fs::path& path, const std::vector<std::vector<std::string>>& rows) {
    std::string content;
    for (const auto& row : rows) {
        content += common::tsv_row(row);
        content += "\r\n";
    }
    common::write_file_bytes(path, content);
}

// A version that was not read becomes an empty cell, which keeps it distinct from a version of 0.
std::string optional_number(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : std::string();
}

}  // namespace

// Counts one model's literals against the Master. An unusable report returns early with its path,
// status, detail and version filled in and all counts at zero, so the model still has an entry
// among the statistics.
ModelStats model_stats(const ModelReportView& report, const MasterIndex& master_index) {
    ModelStats stats;
    stats.model_path = report.source_path;
    stats.status = report.parse_status;
    stats.status_detail = report.status_detail;
    stats.mdl_version = report.mdl_version;
    if (!report.usable()) {
        return stats;
    }
    std::set<GroupPath> touched;
    const std::vector<std::string_view> bones = report.audit_bone_literals();
    stats.bone_count = static_cast<std::int64_t>(bones.size());
    count_literals(bones, master_index, stats.master_bone_hits, stats.unclassified_bone_count, touched);
    // Flexes are counted only for a report that is ok(). For one that is merely usable the flex
    // numbers stay 0, which therefore does not mean that the model has no flexes.
    if (report.ok()) {
        const std::vector<std::string_view> flexes = report.audit_flex_literals();
        stats.flex_ui_count = static_cast<std::int64_t>(flexes.size());
        count_literals(flexes, master_index, stats.master_flex_hits, stats.unclassified_flex_count, touched);
    }
    // Bones and flexes share one set, so a group path reached by both counts once: bones declared
    // in paths A and B and a flex declared in B give 2, not 3.
    stats.master_group_paths_touched = static_cast<std::int64_t>(touched.size());
    return stats;
}

// The aggregator is built from the member, not from the parameter, which has already been moved
// from. This relies on master_index_ being declared before aggregator_ in the class, since members
// are initialised in declaration order.
MasterAuditor::MasterAuditor(std::shared_ptr<const MasterIndex> master_index)
    : master_index_(std::move(master_index)), aggregator_(master_index_) {}

// Feeds the same report to the merged view and to the per-model list, so the two cover the same
// models. The index is dereferenced here and must not be null.
void MasterAuditor::add_model(const ModelReportView& report) {
    aggregator_.add_model(report);
    stats_.push_back(model_stats(report, *master_index_));
}

// Reports handed in one by one have no common target path, hence the nullopt. The statistics are
// moved out, which leaves nothing for a second call to return.
AuditReport MasterAuditor::build_report(const std::optional<fs::path>& master_path) {
    return project(aggregator_.build_report(std::nullopt, master_path), std::move(stats_));
}

AuditReport run_master_audit(const fs::path& master_path, const fs::path& target_path, bool recursive,
                             const ProgressCallback& progress_callback) {
    const auto index = std::make_shared<const MasterIndex>(load_master_index(master_path));
    std::vector<ModelStats> stats;
    // The callback turns a report into statistics while the loop has it at hand. It captures stats
    // and index by reference, so both are declared before the loop and outlive it; the entries
    // keep the order in which the loop hands over the reports.
    ScanAggregator aggregator = run_scan_loop(
        target_path, index, recursive, progress_callback,
        [&](const ModelReportView& report, const mdl::ModelFile&) { stats.push_back(model_stats(report, *index)); });
    return project(aggregator.build_report(target_path, master_path), std::move(stats));
}

// Collects the report as separate lines and joins them at the end. An empty string in the list
// therefore becomes a blank line.
std::string format_audit_report(const AuditReport& report, bool show_case_only) {
    std::vector<std::string> lines;
    lines.push_back("Master: " + (report.master_path ? report.master_path->string() : std::string()));
    lines.push_back("Models found: " + std::to_string(report.models_found));
    lines.push_back("Models complete: " + std::to_string(report.models_complete));
    lines.push_back("Models incomplete: " + std::to_string(report.models_incomplete));
    lines.push_back("Models unsupported: " + std::to_string(report.models_unsupported));
    lines.push_back("Models failed: " + std::to_string(report.models_failed));
    lines.emplace_back();
    lines.push_back("Unclassified controls: " + std::to_string(report.unique_miss_count()) + " unique");
    lines.emplace_back();
    lines.push_back(common::pad_right("Literal", 32) + " " + common::pad_right("Type", 8) + " Occurrences");
    // The rule spans the table: 32 for the literal, 8 for the type, 11 for the occurrences and two
    // single spaces make 53. A change to a column width has to be carried over to this number and
    // to the rows below.
    lines.push_back(std::string(53, '-'));
    for (const auto& miss : report.misses) {
        lines.push_back(common::pad_right(miss.literal, 32) + " " + common::pad_right(miss.control_type, 8) + " " +
                        common::pad_left(std::to_string(miss.occurrences), 11));
    }
    append_model_lines(lines,
                       "Unsupported-version models (intact, not yet extractable -- distinct from parse failures):",
                       report.unsupported_models);
    append_model_lines(lines, "Failed models:", report.failed_models);
    append_model_lines(lines, "Folders not read (their models are not counted):", report.unread_folders);
    // Needs both the switch and at least one entry. These controls are already in the table of
    // misses above, so leaving the section out hides only the spellings.
    if (show_case_only && !report.case_only.empty()) {
        lines.emplace_back();
        lines.push_back("Case-only Master variants (diagnostic only, still unclassified):");
        for (const auto& match : report.case_only) {
            lines.push_back("  " + common::quoted_text(match.literal) + " (" + match.control_type + ") ~ " +
                            common::join(match.master_variants, ", "));
        }
    }
    return common::join(lines, "\n");
}

// The column names go in as the first row, so a report without misses still produces a file with
// its heading.
void write_misses_tsv(const AuditReport& report, const fs::path& path) {
    std::vector<std::vector<std::string>> rows{{"literal", "type", "occurrences"}};
    for (const auto& miss : report.misses) {
        rows.push_back({miss.literal, miss.control_type, std::to_string(miss.occurrences)});
    }
    write_tsv(path, rows);
}

void write_case_only_tsv(const AuditReport& report, const fs::path& path) {
    std::vector<std::vector<std::string>> rows{{"literal", "type", "occurrences", "master_variants"}};
    for (const auto& match : report.case_only) {
        // The spellings share one cell, separated by a bar, so the column count stays at four
        // however many variants there are.
        rows.push_back({match.literal, match.control_type, std::to_string(match.occurrences),
                        common::join(match.master_variants, "|")});
    }
    write_tsv(path, rows);
}

// Puts both lists into one table, unsupported models first. The lists hold only path and detail,
// so the status text comes from the constant that belongs to each list.
void write_failed_models_tsv(const AuditReport& report, const fs::path& path) {
    std::vector<std::vector<std::string>> rows{{"model_path", "status", "reason"}};
    for (const auto& [model, detail] : report.unsupported_models) {
        rows.push_back(
            {common::path_text(model), std::string(parse_status_text(PARSE_STATUS_UNSUPPORTED_VERSION)), detail});
    }
    for (const auto& [model, detail] : report.failed_models) {
        rows.push_back({common::path_text(model), std::string(parse_status_text(PARSE_STATUS_FAILED)), detail});
    }
    write_tsv(path, rows);
}

void write_model_stats_tsv(const AuditReport& report, const fs::path& path) {
    std::vector<std::vector<std::string>> rows{{"model_path", "status", "mdl_version", "bone_count", "flex_ui_count",
                                                "master_bone_hits", "master_flex_hits", "unclassified_bone_count",
                                                "unclassified_flex_count", "master_group_paths_touched"}};
    for (const auto& stats : report.per_model_stats) {
        // Cells match the headings by position alone, so a new column has to be inserted at the
        // same place in both lists. Rows of unusable models show zeros for the counts; the status
        // column tells them apart from models that really have none.
        rows.push_back({common::path_text(stats.model_path), std::string(parse_status_text(stats.status)),
                        optional_number(stats.mdl_version), std::to_string(stats.bone_count),
                        std::to_string(stats.flex_ui_count), std::to_string(stats.master_bone_hits),
                        std::to_string(stats.master_flex_hits), std::to_string(stats.unclassified_bone_count),
                        std::to_string(stats.unclassified_flex_count),
                        std::to_string(stats.master_group_paths_touched)});
    }
    write_tsv(path, rows);
}

}  // namespace korvel::scan
