#pragma once
// The health check beside a scan's results: the Problems column of the
// Models table, its filter, and the lines that list one model's problems.

#include "health/problems.h"
#include "presentation/scan_exports.h"
#include "presentation/scan_rows.h"

#include <string>
#include <vector>

namespace korvel::presentation {

inline const TableColumn<ModelColumn> MODEL_PROBLEMS_COLUMN{ModelColumn::problems, "Problems", 80, false};
inline constexpr std::string_view SHOW_ONLY_PROBLEMS_LABEL = "Show only models with problems";
inline constexpr ExportChoiceOption PROBLEMS_EXPORT_CHOICE = {
    "problems", "Problems (TSV)", "Export every problem the health check found, one row per problem."};
inline constexpr std::string_view NO_PROBLEMS_TO_EXPORT_TEXT = "The health check found no problems to export.";
inline constexpr std::string_view CONTENT_FOLDERS_LABEL = "Content folders\u2026";
inline constexpr std::string_view NO_PROBLEMS_TEXT = "No problems found.";
inline constexpr std::string_view NOT_CHECKED_TEXT = "Not checked: the model could not be read as a supported model.";

// Fills each row's Problems cell from the check of the same model: the
// rows and the checks are both in the scan's order. A row without its check
// shows "—".
void attach_problem_counts(std::vector<ModelRow>& rows, const std::vector<health::ModelCheck>& checks);

// Whether the row's model has at least one problem.
[[nodiscard]] bool row_has_problems(const ModelRow& row);
// The rows whose models have problems, in their order.
[[nodiscard]] std::vector<const ModelRow*> rows_with_problems(const std::vector<const ModelRow*>& rows);

// One line per problem, or the one line saying there is none or that the
// model was not checked.
[[nodiscard]] std::vector<std::string> problem_lines(const health::ModelCheck& check);
// "Problems of scout.mdl (3)"
[[nodiscard]] std::string problems_dialog_title(const health::ModelCheck& check);

}  // namespace korvel::presentation
