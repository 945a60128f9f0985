// The Scan Models tab's result actions that open a dialog or write a file:
// the Export choice, Current Results, Full Scan Data as TSV or SQLite (on a
// worker), the control Details and the model-read Issues.
#include "app/export_errors.h"
#include "app/prompts.h"
#include "app/qt_text.h"
#include "app/scan_dialogs.h"
#include "app/scan_tab.h"
#include "capture/temp_storage.h"
#include "presentation/health_rows.h"
#include "presentation/health_text.h"
#include "presentation/missing_snippet.h"
#include "presentation/scan_exports.h"

#include <QPushButton>

#include <system_error>
#include <thread>

namespace korvel::app {

namespace fs = std::filesystem;
namespace pres = korvel::presentation;

namespace {

// The key stays a std::string because it is what the dialog hands back and export_results
// compares; only the label and description become Qt text.
ChoiceOption choice_option(const pres::ExportChoiceOption& option) {
    return {std::string(option.key), qt_text(option.label), qt_text(option.description)};
}

// The two standard choices, and the Master snippet after them when the scan
// had a Master.
ChoiceDialogContent export_choice_content(bool has_master, bool has_checks) {
    ChoiceDialogContent content{QStringLiteral("Export"),
                                QStringLiteral("What would you like to export?"),
                                {},
                                std::string(pres::EXPORT_CHOICE_DEFAULT),
                                6};
    // Push order is the order of the option list: the standard choices first, then the snippet,
    // then the problems, so with both flags set the two conditional choices come last.
    for (const pres::ExportChoiceOption& option : pres::EXPORT_CHOICE_OPTIONS) {
        content.options.push_back(choice_option(option));
    }
    if (has_master) {
        content.options.push_back(choice_option(pres::MISSING_SNIPPET_EXPORT_CHOICE));
    }
    // Offered whenever a health check exists, even one that found nothing; export_problems answers
    // that case with a message.
    if (has_checks) {
        content.options.push_back(choice_option(pres::PROBLEMS_EXPORT_CHOICE));
    }
    return content;
}

// The chosen key does double duty in export_full_scan_data: it selects the writer and is passed on
// to get the file extension. The options carry no description, hence the empty QString.
ChoiceDialogContent format_choice_content() {
    ChoiceDialogContent content{QStringLiteral("Export Full Scan Data"),
                                QStringLiteral("Export format:"),
                                {},
                                std::string(pres::FULL_SCAN_DATA_FORMAT_DEFAULT),
                                12};
    for (const pres::FullScanDataFormatOption& option : pres::FULL_SCAN_DATA_FORMAT_OPTIONS) {
        content.options.push_back({std::string(option.key), qt_text(option.label), QString()});
    }
    return content;
}

}  // namespace

void ScanGuiApp::export_results() {
    // The snippet and full-data branches below dereference report_ without testing it again, so
    // this check has to come first.
    if (!report_) {
        show_information(root_, QStringLiteral("Run a scan first."));
        return;
    }
    const std::optional<std::string> choice =
        prompts().choose(root_, export_choice_content(report_->master_summary.has_value(), checks_ != nullptr));
    if (!choice) {
        return;
    }
    // The standard choices are matched by their position in EXPORT_CHOICE_OPTIONS: entry 0 is
    // Current Results, entry 1 Full Scan Data. Reordering that table would send each choice to the
    // other's export. A key that matches no branch does nothing.
    if (*choice == pres::EXPORT_CHOICE_OPTIONS[0].key) {
        export_current_results();
    } else if (*choice == pres::EXPORT_CHOICE_OPTIONS[1].key) {
        export_full_scan_data();
    } else if (*choice == pres::MISSING_SNIPPET_EXPORT_CHOICE.key) {
        export_missing_snippet();
    } else if (*choice == pres::PROBLEMS_EXPORT_CHOICE.key) {
        export_problems();
    }
}

void ScanGuiApp::export_problems() {
    // The null test must stay on the left, as the right side dereferences checks_. Zero problems
    // ends here, before a file name is asked for.
    if (!checks_ || pres::summarize_checks(*checks_).problems == 0) {
        show_information(root_, qt_text(pres::NO_PROBLEMS_TO_EXPORT_TEXT));
        return;
    }
    const QString chosen =
        prompts().save_file(root_, QStringLiteral("Export Problems"),
                            {QStringLiteral("TSV (*.tsv)"), QStringLiteral("All files (*.*)")}, QStringLiteral("tsv"));
    if (chosen.isEmpty()) {
        return;
    }
    // Normalized before writing, so the success and error messages both name the path really used,
    // which can differ from the one picked in the dialog.
    const QString path = QString::fromStdString(pres::normalize_export_path_extension(chosen.toStdString(), "tsv"));
    try {
        pres::write_problems_tsv(*checks_, to_path(path));
    } catch (const std::exception& error) {
        show_error(root_, write_error_text(path, error));
        return;
    }
    show_information(root_, QStringLiteral("Exported: ") + path);
}

void ScanGuiApp::export_missing_snippet() {
    // Needs a report, which export_results has checked. The snippet is built once, before the
    // dialog, so the count tested here and the text written later come from the same data.
    const pres::MissingSnippet snippet = pres::build_missing_controls_snippet(*report_);
    if (snippet.missing_count == 0) {
        show_information(root_, qt_text(pres::NO_MISSING_CONTROLS_TEXT));
        return;
    }
    const QString chosen =
        prompts().save_file(root_, QStringLiteral("Export Missing Controls Snippet"),
                            {QStringLiteral("TXT (*.txt)"), QStringLiteral("All files (*.*)")}, QStringLiteral("txt"));
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = QString::fromStdString(pres::normalize_export_path_extension(chosen.toStdString(), "txt"));
    try {
        pres::write_missing_controls_snippet(snippet, to_path(path));
    } catch (const std::exception& error) {
        show_error(root_, write_error_text(path, error));
        return;
    }
    QString done = QStringLiteral("Exported: ") + path;
    // Controls that could not be written do not fail the export: the file is still reported as
    // exported, and the notice follows after a blank line.
    if (snippet.unwritable_count > 0) {
        done += QStringLiteral("\n\n") +
                QString::fromStdString(pres::format_unwritable_controls_notice(snippet.unwritable_count));
    }
    show_information(root_, done);
}

void ScanGuiApp::export_current_results() {
    // Works on the table's rows as shown, not on the whole report, so a filter that hides every
    // control ends here even though the scan found some.
    if (visible_control_rows().empty()) {
        show_information(root_, QStringLiteral("No controls to export."));
        return;
    }
    const QString path =
        prompts().save_file(root_, QStringLiteral("Export Results"),
                            {QStringLiteral("TXT (*.txt)"), QStringLiteral("TSV (*.tsv)")}, QStringLiteral("txt"));
    if (path.isEmpty()) {
        return;
    }
    try {
        // TXT and TSV share this call and no format is passed; the path is all that differs
        // between them.
        pres::write_current_results(visible_control_rows(), to_path(path));
    } catch (const std::exception& error) {
        show_error(root_, write_error_text(path, error));
        return;
    }
    show_information(root_, QStringLiteral("Exported: ") + path);
}

void ScanGuiApp::export_full_scan_data() {
    const std::optional<std::string> format = prompts().choose(root_, format_choice_content());
    if (!format) {
        return;
    }
    const bool sqlite = *format == "sqlite";
    // The extension includes its leading dot. With ".tsv" the filter reads "TSV (*.tsv)", and
    // mid(1) drops the dot to give the default suffix "tsv".
    const QString extension = qt_text(pres::export_format_extension(*format));
    const QString label = sqlite ? QStringLiteral("SQLite") : QStringLiteral("TSV");
    const QString chosen = prompts().save_file(
        root_, QStringLiteral("Export Full Scan Data"),
        {label + QStringLiteral(" (*") + extension + QLatin1Char(')'), QStringLiteral("All files (*.*)")},
        extension.mid(1));
    if (chosen.isEmpty()) {
        return;
    }
    const QString path = QString::fromStdString(pres::normalize_export_path_extension(chosen.toStdString(), *format));
    // SQLite goes to a worker and reports through the queue; TSV is written right here, so the
    // window waits until the file is done.
    if (sqlite) {
        start_sqlite_export(to_path(path));
        return;
    }
    try {
        pres::write_full_scan_data_tsv(*report_, to_path(path));
    } catch (const std::exception& error) {
        show_error(root_, write_error_text(path, error));
        return;
    }
    show_information(root_, QStringLiteral("Exported: ") + path);
}

void ScanGuiApp::start_sqlite_export(const fs::path& destination) {
    // SQLite is made from the capture cache, not from report_, so a result without a cache cannot
    // be exported this way. Checked before the guard is taken, so this return has nothing to
    // release.
    if (!cache_path_) {
        const QString reason = capture_failure_reason_ ? QString::fromStdString(*capture_failure_reason_)
                                                       : QStringLiteral("structured capture did not run for this scan");
        show_error(root_, QStringLiteral("SQLite export is unavailable for this scan result.\n\nReason: ") + reason +
                              QStringLiteral("\n\nCurrent Results and the Full Scan Data TSV export remain unaffected "
                                             "-- re-run Scan Models to try structured capture again."));
        return;
    }
    // From here on the shared guard is held, which keeps other scans and comparisons out, until
    // on_sqlite_export_finished releases it.
    if (!guard_.try_start()) {
        show_information(root_, QStringLiteral("Another scan or comparison is already running."));
        return;
    }
    show_status(QStringLiteral("Preparing SQLite export\u2026"));
    show_cancel(true);
    // Set before update_export_enabled, which reads it to disable the button, and before the
    // worker starts, so that delete_cache_when_unused already spares this cache.
    exporting_cache_ = *cache_path_;
    update_export_enabled();
    // A new request for each export, so a Cancel of an earlier job cannot stop this one.
    stop_ = std::make_shared<common::StopRequest>();
    // The thread is detached and may outlive this widget, so it captures no this, only copies and
    // shared pointers. The inner lambda's reference to queue and the raw stop pointer refer to
    // what the closure itself holds until the job returns.
    std::thread([cache = *cache_path_, destination, prepared = cache_prepared_, queue = queue_, stop = stop_,
                 gate = worker_gate_] {
        if (gate) {
            gate();
        }
        run_sqlite_export_job(
            cache, destination, prepared, [&queue](ScanMessage message) { queue->post(std::move(message)); },
            stop.get());
    }).detach();
}

void ScanGuiApp::on_sqlite_export_finished(const ScanMessage& message) {
    // Kept aside because the reset comes next: update_export_enabled must see no running export to
    // enable the button again, while the comparison below still needs the path.
    const std::optional<fs::path> exported = exporting_cache_;
    exporting_cache_.reset();
    guard_.finish();
    show_cancel(false);
    status_row_->hide();
    update_export_enabled();
    // A Clear Results or new scan during the export left its cache to delete now.
    for (const fs::path& cache : deferred_cache_deletions_) {
        capture::cleanup_cache(cache);
    }
    deferred_cache_deletions_.clear();
    if (message.kind == ScanMessageKind::sqlite_export_cancelled) {
        show_status(QStringLiteral("Export cancelled"));
    } else if (message.kind == ScanMessageKind::sqlite_export_done) {
        // Marks the cache as prepared only if it is still the current one; a cleared or replaced
        // cache_path_ does not match. The first test matters because two empty optionals compare
        // equal. The next export passes the flag to its worker.
        if (exported && cache_path_ == exported) {
            cache_prepared_ = true;
        }
        // The text of the message depends on its kind: here it completes "Exported: ", while in
        // the last branch, which takes every remaining kind, it is the whole error.
        show_information(root_, QStringLiteral("Exported: ") + QString::fromStdString(message.text));
    } else {
        show_error(root_, QString::fromStdString(message.text));
    }
}

void ScanGuiApp::delete_cache_when_unused(const fs::path& cache) {
    // Only the cache being exported is held back, and on_sqlite_export_finished deletes it later;
    // any other is deleted at once.
    if (exporting_cache_ && *exporting_cache_ == cache) {
        deferred_cache_deletions_.push_back(cache);
        return;
    }
    capture::cleanup_cache(cache);
}

void ScanGuiApp::update_export_enabled() {
    // The panel pointer is a QPointer, which turns null when the panel is destroyed, so this can
    // be called with no results shown.
    if (controls_panel_ != nullptr) {
        QPushButton* button = controls_panel_->export_button;
        // Looks at all the rows, not the visible ones: a filter that matches nothing leaves Export
        // enabled, since Full Scan Data does not depend on the filters.
        button->setEnabled(!all_control_rows_.empty() && !exporting_cache_);
        button->setToolTip(exporting_cache_ ? qt_text(pres::BUSY_BUTTON_TOOLTIP) : QString());
    }
}

void ScanGuiApp::show_control_details() {
    const std::vector<pres::ControlRow> selected = selected_control_rows();
    // No selection and a selection of two or more rows get the same message; past this point
    // front() is the one selected row.
    if (selected.size() != 1) {
        show_information(root_, QStringLiteral("Select exactly one row to see details."), QStringLiteral("Details"));
        return;
    }
    open_control_details_dialog(root_, selected.front(), single_model_form_, report_->models_found, report_->target);
}

void ScanGuiApp::show_read_issues() {
    if (report_) {
        open_read_issues_dialog(root_, *report_);
    }
}

}  // namespace korvel::app
