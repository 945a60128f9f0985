#pragma once
// The Compare Models tab's dialogs: Comparison Details (both models'
// metadata) and the record Details of one change row or full-list row. All
// are non-modal, kept above the main window, centred over it and closed by
// Escape.

#include "compare/diff_report.h"
#include "presentation/comparison_rows.h"
#include "presentation/overlap_lens.h"

class QDialog;
class QWidget;

namespace korvel::app {

QDialog* open_comparison_details_dialog(QWidget* root, const compare::DiffReport& report);
QDialog* open_change_details_dialog(QWidget* root, const presentation::DiffChangeRow& row,
                                    compare::SectionKey section_key);
QDialog* open_overlap_details_dialog(QWidget* root, const presentation::OverlapRow& row,
                                     compare::SectionKey section_key);

}  // namespace korvel::app
