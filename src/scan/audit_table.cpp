/*
 * Prepares the misses of an audit report for display. build_result_rows turns the report into rows
 * that own their data, and filter_rows and sort_rows each return a new list, so a view can apply
 * them again to the same unfiltered rows. The remaining functions produce the status, summary,
 * empty-table and clipboard texts.
 */
#include "scan/audit_table.h"

#include "common/text_forms.h"
#include "common/unicode.h"

#include <algorithm>
#include <functional>
#include <map>

namespace korvel::scan {

std::string format_scanning_status(std::int64_t done, std::int64_t total) {
    return "Status: Scanning models… " + common::grouped(done) + " / " + common::grouped(total);
}

// The order of the tests matters: a scan that found no models has no misses either, so the model
// count is checked first to give the more precise text. An empty result means that there are rows
// to show.
std::string audit_result_empty_text(bool has_run, std::int64_t models_found, std::int64_t unique_miss_count) {
    if (!has_run) {
        return std::string(EMPTY_BEFORE_SCAN);
    }
    if (models_found == 0) {
        return std::string(EMPTY_NO_MDL_FILES);
    }
    if (unique_miss_count == 0) {
        return std::string(EMPTY_NO_MISSES);
    }
    return {};
}

std::string format_issue_summary(std::int64_t incomplete, std::int64_t unsupported, std::int64_t failed) {
    std::vector<std::string> parts;
    if (incomplete != 0) {
        parts.push_back(std::to_string(incomplete) + " incomplete");
    }
    if (unsupported != 0) {
        parts.push_back(std::to_string(unsupported) + " unsupported");
    }
    if (failed != 0) {
        parts.push_back(std::to_string(failed) + " failed");
    }
    return parts.empty() ? std::string("No issues") : "Issues: " + common::join(parts, ", ");
}

std::vector<ResultRow> build_result_rows(const AuditReport& report) {
    // Keyed by literal and type together, because a bone and a flex may share a name. The pointers
    // refer into the report, which outlives this map.
    std::map<std::pair<std::string, std::string>, const CaseOnlyMatch*> case_only;
    for (const auto& match : report.case_only) {
        case_only.try_emplace({match.literal, match.control_type}, &match);
    }
    std::vector<ResultRow> rows;
    rows.reserve(report.misses.size());
    for (const auto& miss : report.misses) {
        ResultRow row{miss.literal, miss.control_type, miss.occurrences, std::string(MATCH_STATUS_MISSING),
                      miss.model_paths, std::nullopt};
        // Compares the native text, since operator< on paths goes element by element: by text
        // "a-b/x" comes before "a/x", by elements it comes after.
        std::stable_sort(row.model_paths.begin(), row.model_paths.end(),
                         [](const auto& a, const auto& b) { return a.native() < b.native(); });
        if (const auto found = case_only.find({miss.literal, miss.control_type}); found != case_only.end()) {
            row.match_status = std::string(MATCH_STATUS_CASE_ONLY);
            // Copies the match, so the row does not depend on the report's lifetime.
            row.case_only = *found->second;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ResultRow> filter_rows(const std::vector<ResultRow>& rows, std::string_view search_text, bool show_bones,
                                   bool show_flexes, bool show_missing, bool show_case_only) {
    // A search of nothing but white space becomes empty here and filters nothing out.
    const std::string needle = common::to_lower(common::strip_white_space(search_text));
    std::vector<ResultRow> kept;
    for (const auto& row : rows) {
        // The switches act only on the two known types; a row of another type passes this test
        // whatever they are set to.
        if ((row.control_type == BONE_TYPE && !show_bones) || (row.control_type == FLEX_TYPE && !show_flexes)) {
            continue;
        }
        if ((row.match_status == MATCH_STATUS_MISSING && !show_missing) ||
            (row.match_status == MATCH_STATUS_CASE_ONLY && !show_case_only)) {
            continue;
        }
        if (!needle.empty() && common::to_lower(row.literal).find(needle) == std::string::npos) {
            continue;
        }
        kept.push_back(row);
    }
    return kept;
}

std::vector<ResultRow> sort_rows(std::vector<ResultRow> rows, std::string_view column, bool reverse) {
    std::function<bool(const ResultRow&, const ResultRow&)> less;
    if (column == COLUMN_LITERAL) {
        less = [](const ResultRow& a, const ResultRow& b) { return a.literal < b.literal; };
    } else if (column == COLUMN_TYPE) {
        less = [](const ResultRow& a, const ResultRow& b) { return a.control_type < b.control_type; };
    } else if (column == COLUMN_OCCURRENCES) {
        // Compares numbers rather than their text, so 9 sorts before 10.
        less = [](const ResultRow& a, const ResultRow& b) { return a.occurrences < b.occurrences; };
    } else if (column == COLUMN_MATCH) {
        less = [](const ResultRow& a, const ResultRow& b) { return a.match_status < b.match_status; };
    } else {
        return rows;
    }
    if (reverse) {
        // Swaps the arguments instead of reversing a sorted list, which would also turn ties
        // around: rows A and B with 5 occurrences each stay in the order A, B.
        std::stable_sort(rows.begin(), rows.end(), [&](const ResultRow& a, const ResultRow& b) { return less(b, a); });
    } else {
        std::stable_sort(rows.begin(), rows.end(), less);
    }
    return rows;
}

std::string rows_to_clipboard_text(const std::vector<ResultRow>& rows) {
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const auto& row : rows) {
        lines.push_back(row.literal + "\t" + row.control_type + "\t" + std::to_string(row.occurrences) + "\t" +
                        row.match_status);
    }
    return common::join(lines, "\n");
}

}  // namespace korvel::scan
