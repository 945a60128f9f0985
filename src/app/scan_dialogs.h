#pragma once
// The result dialogs of the Scan Models tab: a control's Details and the
// model-read Issues. Both are non-modal, centred over the main window, and
// close on Escape.

#include "presentation/scan_rows.h"
#include "scan/scan.h"

class QDialog;
class QWidget;

namespace korvel::app {

// `scanned` is the scan's target, within which the model paths are listed.
QDialog* open_control_details_dialog(QWidget* root, const presentation::ControlRow& row, bool single_model,
                                     std::int64_t models_found,
                                     const std::optional<std::filesystem::path>& scanned = std::nullopt);
QDialog* open_read_issues_dialog(QWidget* root, const scan::ScanReport& report);

}  // namespace korvel::app
