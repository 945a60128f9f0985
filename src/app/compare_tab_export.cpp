// The Compare Models tab's actions that open a dialog or write a file:
// Export Comparison (the text report or JSON, by the chosen name's ending),
// Comparison Details and the record Details of one row.
#include "app/compare_dialogs.h"
#include "app/compare_tab.h"
#include "app/compare_table_models.h"
#include "app/export_errors.h"
#include "app/prompts.h"
#include "app/qt_text.h"
#include "common/text_file.h"
#include "compare/diff_output.h"
#include "presentation/comparison_txt_report.h"

#include <QTableView>

namespace korvel::app {

namespace pres = korvel::presentation;

namespace {

const QString RUN_FIRST = QStringLiteral("Run a comparison first.");

}  // namespace

void DiffGuiApp::export_comparison() {
    if (!report_) {
        show_information(root_, RUN_FIRST);
        return;
    }
    const QString path =
        prompts().save_file(root_, QStringLiteral("Export Comparison"),
                            {QStringLiteral("TXT (*.txt)"), QStringLiteral("JSON (*.json)")}, QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    // Both writers go through a staging file beside the chosen one, so a
    // failed write leaves whatever was at the path as it was.
    try {
        if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
            compare::write_diff_report_json(*report_, to_path(path));
        } else {
            common::write_text_file(to_path(path), pres::format_comparison_txt_report(*report_));
        }
    } catch (const std::exception& error) {
        show_error(root_, write_error_text(path, error));
        return;
    }
    show_information(root_, QStringLiteral("Exported: ") + path);
}

void DiffGuiApp::show_comparison_details() {
    if (!report_) {
        show_information(root_, RUN_FIRST);
        return;
    }
    open_comparison_details_dialog(root_, *report_);
}

void DiffGuiApp::show_record_details() {
    const std::vector<int> selected = selected_rows(shown_table());
    if (selected.size() != 1 || !current_section_) {
        show_information(root_, QStringLiteral("Select exactly one row to see details."), QStringLiteral("Details"));
        return;
    }
    const auto index = static_cast<std::size_t>(selected.front());
    if (showing_full_list()) {
        open_overlap_details_dialog(root_, overlap_model_->rows()[index], *current_section_);
    } else {
        open_change_details_dialog(root_, changes_model_->rows()[index], *current_section_);
    }
}

}  // namespace korvel::app
