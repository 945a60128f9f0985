/*
 * Puts health check results into the scan's model rows as text, then filters on that text, so
 * attach_problem_counts has to run before the filter can find anything. It also words one model's
 * problems for a dialog.
 */
#include "presentation/health_rows.h"

#include "common/path_text.h"
#include "presentation/health_text.h"

namespace korvel::presentation {

void attach_problem_counts(std::vector<ModelRow>& rows, const std::vector<health::ModelCheck>& checks) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Pairs by position and confirms by path without searching, so a check at another index
        // counts as missing.
        const bool matched = i < checks.size() && checks[i].path == rows[i].path;
        if (matched && checks[i].checked) {
            rows[i].problems = std::to_string(checks[i].problems.size());
        } else {
            rows[i].problems = std::string(UNAVAILABLE);
        }
    }
}

bool row_has_problems(const ModelRow& row) {
    // An empty cell means that no counts were attached yet; it is treated like "0" and the
    // unavailable mark.
    return !row.problems.empty() && row.problems != "0" && row.problems != UNAVAILABLE;
}

std::vector<const ModelRow*> rows_with_problems(const std::vector<const ModelRow*>& rows) {
    std::vector<const ModelRow*> kept;
    for (const ModelRow* row : rows) {
        if (row_has_problems(*row)) {
            kept.push_back(row);
        }
    }
    return kept;
}

std::vector<std::string> problem_lines(const health::ModelCheck& check) {
    // Tested first, since an empty problem list on an unchecked model would otherwise read as "No
    // problems found."
    if (!check.checked) {
        return {std::string(NOT_CHECKED_TEXT)};
    }
    if (check.problems.empty()) {
        return {std::string(NO_PROBLEMS_TEXT)};
    }
    std::vector<std::string> lines;
    for (const health::Problem& problem : check.problems) {
        lines.push_back(describe_problem(problem, check.path));
    }
    return lines;
}

std::string problems_dialog_title(const health::ModelCheck& check) {
    return "Problems of " + common::path_text(check.path.filename()) + " (" + std::to_string(check.problems.size()) +
           ")";
}

}  // namespace korvel::presentation
