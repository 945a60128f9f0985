/*
 * Carries a scan from the setup form to the results on screen. request_scan checks the input,
 * takes the guard shared with other operations and gives a detached thread its own copy of the
 * job; the thread answers only through a queue that a timer empties on the GUI thread. When a
 * report arrives, on_done turns it into row lists and rebuild_results makes the whole results body
 * anew from the report, the scope and the kept filters. After that the refresh functions change
 * only the rows of the panels in place. Each of the three ways a scan can end has to clear
 * `scanning_` and finish the guard, or no further scan could start.
 */
#include "app/scan_tab.h"

#include "app/health_view.h"
#include "presentation/health_rows.h"

#include "app/capture_instance.h"
#include "app/control_skeleton.h"
#include "app/file_actions.h"
#include "app/file_drops.h"
#include "app/health_view.h"
#include "app/primary_button.h"
#include "app/prompts.h"
#include "app/qt_text.h"
#include "app/settings.h"
#include "capture/temp_storage.h"
#include "presentation/health_rows.h"
#include "presentation/scan_dialog_texts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <thread>

namespace korvel::app {

namespace fs = std::filesystem;
namespace pres = korvel::presentation;

namespace {

// A message waits at most about this long before the tab acts on it, unless the GUI thread is
// busy: ten looks at the queue a second.
constexpr int QUEUE_POLL_MS = 100;

QLabel* empty_state_label(QWidget* parent, std::string_view text) { return make_empty_state(parent, qt_text(text)); }

// The overloads with an error code do not throw for a path that cannot be reached; such a path
// counts as neither file nor folder and gives false.
bool is_file_or_folder(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec) || fs::is_directory(path, ec);
}

}  // namespace

ScanGuiApp::ScanGuiApp(QWidget* parent, QWidget* root, SharedOperationGuard& shared_guard)
    : QWidget(parent), root_(root), guard_(shared_guard) {
    const Settings settings = load_config();
    auto* layout = new QVBoxLayout(this);  // Qt's parent chain owns every widget of the tab
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    // Has to come first: the settings below are written into the fields made here, and the busy
    // listener registered later recolours the scan button.
    build_setup(layout);
    target_edit_->setText(QString::fromStdString(setting_text(settings, "target_path", "")));
    include_subfolders_->setChecked(setting_flag(settings, "recursive", true));
    master_edit_->setText(QString::fromStdString(setting_text(settings, "master_path", "")));
    master_check_->setChecked(setting_flag(settings, "master_check_enabled", false));
    content_roots_ = content_roots_setting(settings);
    // Set by hand because `toggled` fires only on a change. A saved value of false equals the
    // state of a new check box, so the handler would not run and the Master row would stay
    // visible.
    master_row_->setVisible(master_check_->isChecked());
    master_help_->setVisible(master_check_->isChecked());
    build_status_row(layout);

    layout->addSpacing(8);
    results_group_ = new QGroupBox(QStringLiteral("Results"), this);
    auto* results_layout = new QVBoxLayout(results_group_);
    results_layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(results_group_, 1);

    guard_.register_listener([this](bool busy) { set_busy(busy); });
    connect(master_edit_, &QLineEdit::textChanged, this, &ScanGuiApp::update_master_help);
    // The Master path was filled in before the signal was connected, so the help text is worked
    // out once here for the restored path.
    update_master_help();
    // Needs the results group and its layout, made above. With no scan run yet it puts in the text
    // shown before a scan.
    rebuild_results();
    setAcceptDrops(true);

    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(QUEUE_POLL_MS);
    connect(poll_timer_, &QTimer::timeout, this, &ScanGuiApp::poll_queue);
    // Started last, when every widget that a message handler touches exists.
    poll_timer_->start();
}

void ScanGuiApp::build_setup(QVBoxLayout* layout) {
    auto* setup = new QGroupBox(QStringLiteral("Setup"), this);
    auto* column = new QVBoxLayout(setup);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(0);

    target_edit_ = new QLineEdit(setup);
    target_edit_->setAcceptDrops(false);  // a dropped file goes to the tab, which sorts it out
    auto* target_label = new QLabel(QStringLiteral("Model or Model Folder"), setup);
    target_label->setBuddy(target_edit_);
    target_edit_->setAccessibleName(target_label->text());
    column->addWidget(target_label);
    // The label stands above its field here, while the Master row below puts it beside the field.
    // In both cases the label's text is also the field's accessible name.
    column->addSpacing(2);
    auto* target_row = new QHBoxLayout();
    target_row->setSpacing(6);
    target_row->addWidget(target_edit_, 1);
    QPushButton* choose_model = make_button(setup, QStringLiteral("Choose Model"));
    QPushButton* choose_folder = make_button(setup, QStringLiteral("Choose Folder"));
    target_row->addWidget(choose_model);
    target_row->addWidget(choose_folder);
    column->addLayout(target_row);

    column->addSpacing(6);
    auto* options_row = new QHBoxLayout();
    options_row->setSpacing(0);
    include_subfolders_ = new QCheckBox(QStringLiteral("Include subfolders"), setup);
    include_subfolders_->setAccessibleName(include_subfolders_->text());
    master_check_ = new QCheckBox(QStringLiteral("Check controls against an Animation Groups Master"), setup);
    master_check_->setAccessibleName(master_check_->text());
    options_row->addWidget(include_subfolders_);
    options_row->addSpacing(20);
    options_row->addWidget(master_check_);
    options_row->addStretch(1);
    content_button_ = make_button(setup, qt_text(pres::CONTENT_FOLDERS_LABEL));
    options_row->addWidget(content_button_);
    column->addLayout(options_row);
    column->addSpacing(4);

    master_row_ = new QWidget(setup);
    auto* master_layout = new QHBoxLayout(master_row_);
    master_layout->setContentsMargins(0, 2, 0, 0);
    master_layout->setSpacing(6);
    master_edit_ = new QLineEdit(master_row_);
    // As with the target field, a drop passes on to the tab, where a model and a Master file are
    // told apart.
    master_edit_->setAcceptDrops(false);
    auto* master_label = new QLabel(QStringLiteral("Master file:"), master_row_);
    master_label->setBuddy(master_edit_);
    master_edit_->setAccessibleName(master_label->text());
    QPushButton* browse = make_button(master_row_, QStringLiteral("Browse"));
    master_layout->addWidget(master_label);
    master_layout->addWidget(master_edit_, 1);
    master_layout->addWidget(browse);
    column->addWidget(master_row_);
    master_help_ = make_grey_label(setup, QString());
    master_help_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    master_help_->setContentsMargins(0, 2, 0, 8);
    master_help_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(master_help_);

    column->addSpacing(4);
    auto* action_row = new QHBoxLayout();
    action_row->addStretch(1);
    scan_button_ = make_primary_button(setup, QStringLiteral("Scan Models"), SCAN_ACCENT);
    action_row->addWidget(scan_button_);
    column->addLayout(action_row);
    layout->addWidget(setup);

    // Return in either field starts a scan just as the button does, so request_scan cannot rely on
    // the button's state and asks the guard itself.
    connect(target_edit_, &QLineEdit::returnPressed, this, &ScanGuiApp::request_scan);
    connect(master_edit_, &QLineEdit::returnPressed, this, &ScanGuiApp::request_scan);
    connect(scan_button_, &QPushButton::clicked, this, &ScanGuiApp::request_scan);
    connect(content_button_, &QPushButton::clicked, this, &ScanGuiApp::edit_content_folders);
    // Only the visibility changes. The path stays in the field when the box is unchecked, and
    // request_scan still saves it.
    connect(master_check_, &QCheckBox::toggled, this, [this](bool checked) {
        master_row_->setVisible(checked);
        master_help_->setVisible(checked);
    });
    connect(choose_model, &QPushButton::clicked, this, [this] {
        const QString file =
            prompts().open_file(root_, QStringLiteral("Select a compiled model"),
                                {QStringLiteral("Compiled models (*.mdl)"), QStringLiteral("All files (*.*)")});
        // An empty answer means that the dialog was cancelled; the path already in the field is
        // kept.
        if (!file.isEmpty()) {
            target_edit_->setText(QDir::toNativeSeparators(file));
        }
    });
    connect(choose_folder, &QPushButton::clicked, this, [this] {
        const QString folder = prompts().choose_folder(root_, QStringLiteral("Select a model folder"));
        if (!folder.isEmpty()) {
            target_edit_->setText(QDir::toNativeSeparators(folder));
        }
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString file = prompts().open_file(
            root_, QStringLiteral("Select Animation Groups Master file"),
            {QStringLiteral("SFM Animation Groups Master (*.txt)"), QStringLiteral("All files (*.*)")});
        if (!file.isEmpty()) {
            master_edit_->setText(QDir::toNativeSeparators(file));
        }
    });
}

void ScanGuiApp::build_status_row(QVBoxLayout* layout) {
    status_row_ = new QWidget(this);
    auto* status_layout = new QVBoxLayout(status_row_);
    status_layout->setContentsMargins(0, 8, 0, 0);
    status_layout->setSpacing(4);
    status_label_ = new QLabel(qt_text(pres::STATUS_READY), status_row_);
    status_label_->setAccessibleDescription(QStringLiteral("Status"));
    // A scan or an SQLite export of this tab can be stopped from the end of the row.
    cancel_button_ = make_button(status_row_, QStringLiteral("Cancel"));
    cancel_button_->hide();
    connect(cancel_button_, &QPushButton::clicked, this, &ScanGuiApp::cancel_work);
    auto* text_line = new QHBoxLayout();
    text_line->addWidget(status_label_, 1);
    text_line->addWidget(cancel_button_, 0, Qt::AlignRight | Qt::AlignVCenter);
    progress_ = new QProgressBar(status_row_);
    progress_->setAccessibleName(QStringLiteral("Scan progress"));
    // The bar shows no percentage because the status label above it already gives the counts.
    progress_->setTextVisible(false);
    progress_->hide();
    status_layout->addLayout(text_line);
    status_layout->addWidget(progress_);
    layout->addWidget(status_row_);
}

void ScanGuiApp::show_cancel(bool shown) {
    // Enabled even when the button is being hidden: cancel_work disables it, and without this the
    // next run would show a button that cannot be pressed.
    cancel_button_->setEnabled(true);
    cancel_button_->setVisible(shown);
}

void ScanGuiApp::cancel_work() {
    // The stop request is shared with the running worker, so this only asks. The tab stays busy
    // and the button stays visible until the worker's closing message comes through the queue.
    if (stop_) {
        stop_->request();
    }
    cancel_button_->setEnabled(false);  // the worker ends at its next model
}

void ScanGuiApp::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only after the drag was accepted here, so files of no use to the tab
    // already show the "not allowed" cursor on their way in.
    if (!scan_drop(dropped_paths(event->mimeData())).empty()) {
        event->acceptProposedAction();
    }
}

void ScanGuiApp::dropEvent(QDropEvent* event) {
    const ScanDrop drop = scan_drop(dropped_paths(event->mimeData()));
    if (drop.empty()) {
        return;
    }
    // The two parts are applied separately: dropping only a Master leaves the target as it was,
    // and the other way round.
    if (drop.target) {
        target_edit_->setText(*drop.target);
    }
    if (drop.master) {
        master_edit_->setText(*drop.master);
        // Checking the box shows the Master row through its `toggled` handler and makes the next
        // scan use the file.
        master_check_->setChecked(true);
    }
    event->acceptProposedAction();
}

// Called by the guard, so the button also follows operations started elsewhere that share the
// guard.
void ScanGuiApp::set_busy(bool busy) { set_primary_button_busy(scan_button_, SCAN_ACCENT, busy); }

void ScanGuiApp::update_master_help() {
    QString text = qt_text(pres::MASTER_HELPER_TEXT);
    const QString master = master_edit_->text().trimmed();
    // An empty field gets only the general help. The notice about the location is added as a
    // second line once a path is given, and goes away again when the text changes to a path it
    // does not apply to.
    if (!master.isEmpty() && pres::master_path_outside_conventional_location(std::string_view(master.toStdString()))) {
        text += QLatin1Char('\n') + qt_text(pres::MASTER_OUTSIDE_CFG_NOTICE);
    }
    master_help_->setText(text);
}

void ScanGuiApp::show_status(const QString& text) {
    status_label_->setText(text);
    // The row has to be shown as well, because a finished scan hides it.
    status_row_->show();
}

// Stops at the first problem, so the user sees one message at a time. The Master is looked at only
// when its check is on; a stale path in the hidden field does not block a scan.
bool ScanGuiApp::validate_request(const QString& target, const QString& master, bool use_master) {
    if (target.isEmpty()) {
        show_error(root_, QStringLiteral("Choose a model file or a model folder first."));
        return false;
    }
    // The target may be a file or a folder, while the Master below has to be a regular file.
    if (!is_file_or_folder(to_path(target))) {
        show_error(root_, QStringLiteral("The selected model or folder does not exist:\n") + target);
        return false;
    }
    if (use_master && master.isEmpty()) {
        show_error(root_, QStringLiteral("Choose an Animation Groups Master file, or uncheck \"Check controls against "
                                         "an Animation Groups Master\" to scan without one."));
        return false;
    }
    std::error_code ec;
    if (use_master && !fs::is_regular_file(to_path(master), ec)) {
        show_error(root_, QStringLiteral("The selected Master file does not exist:\n") + master);
        return false;
    }
    return true;
}

void ScanGuiApp::request_scan() {
    const QString target = target_edit_->text().trimmed();
    const QString master = master_edit_->text().trimmed();
    const bool use_master = master_check_->isChecked();
    // The order matters: the guard is taken only after the input has passed. A refused input would
    // otherwise leave the guard held with no worker to end it.
    if (!validate_request(target, master, use_master) || !guard_.try_start()) {
        return;
    }
    // Set before clear_results, whose rebuild picks the "scanning" text by this flag.
    scanning_ = true;
    clear_results();
    // The status and the progress bar are set after clear_results because that writes the ready
    // text, hides the bar and gives it the range 0 to 100.
    show_status(qt_text(pres::STATUS_DISCOVERING));
    progress_->setRange(0, 0);  // indeterminate until the first progress report
    progress_->show();

    Settings scan_settings = Settings::object();
    scan_settings["target_path"] = target.toStdString();
    scan_settings["master_path"] = master.toStdString();
    scan_settings["master_check_enabled"] = use_master;
    scan_settings["recursive"] = include_subfolders_->isChecked();
    // Saved before the worker starts, so the choices are kept even if the scan fails or is
    // cancelled.
    save_config(scan_settings);

    start_scan_worker(to_path(target), use_master ? std::optional(to_path(master)) : std::nullopt,
                      include_subfolders_->isChecked());
    // By now `stop_` belongs to this run, so a click on Cancel reaches the worker just started and
    // not an earlier one.
    show_cancel(true);
}

void ScanGuiApp::start_scan_worker(const fs::path& target, const std::optional<fs::path>& master, bool recursive) {
    // A new request for each run: a stop asked of the last scan must not end this one at once.
    stop_ = std::make_shared<common::StopRequest>();
    // The capture instance is passed as a function, so it is made ready only if and when the job
    // calls it, and on the thread that does so. The content folders are copied; editing them
    // during a scan affects the next one.
    ScanJob job{target,    master,
                recursive, []() -> capture::InstanceLock& { return ensure_structured_capture_instance(); },
                stop_,     content_roots_};
    // Detached: a worker never keeps the process alive; the queue outlives the tab.
    std::thread([job = std::move(job), queue = queue_, gate = worker_gate_] {
        // With no gate set, `held` starts true and the gate is not called. Otherwise the worker
        // calls it once, straight after its first progress message is in the queue.
        bool held = !gate;
        run_scan_job(job, [&queue, &gate, &held](ScanMessage message) {
            // Read before the message is moved into the queue; afterwards its fields can no longer
            // be relied on.
            const bool progress = message.kind == ScanMessageKind::progress;
            queue->post(std::move(message));
            if (progress && !held) {
                held = true;
                gate();
            }
        });
    }).detach();
}

void ScanGuiApp::poll_queue() {
    // The whole batch is taken out before any of it is handled. If a handler opens a dialog that
    // runs the event loop, a timer tick inside it finds only newer messages and handles none
    // twice.
    for (const ScanMessage& message : queue_->take_all()) {
        handle(message);
    }
}

void ScanGuiApp::handle(const ScanMessage& message) {
    // There is no default branch, so the compiler can warn when a new message kind is not dealt
    // with. The three endings of an SQLite export share one handler, which tells them apart by the
    // message.
    switch (message.kind) {
        case ScanMessageKind::progress:
            on_progress(message.done, message.total);
            return;
        case ScanMessageKind::done:
            on_done(message);
            return;
        case ScanMessageKind::error:
            on_error(QString::fromStdString(message.text));
            return;
        case ScanMessageKind::cancelled:
            on_cancelled();
            return;
        case ScanMessageKind::sqlite_export_done:
        case ScanMessageKind::sqlite_export_error:
        case ScanMessageKind::sqlite_export_cancelled:
            on_sqlite_export_finished(message);
            return;
    }
}

void ScanGuiApp::on_progress(std::int64_t done, std::int64_t total) {
    // A maximum of 0 marks the indeterminate bar set by request_scan, so the range is set on the
    // first report only. The total is raised to at least 1: with 0 the range would be 0 to 0 again
    // and the bar would go on running.
    if (progress_->maximum() == 0) {
        progress_->setRange(0, static_cast<int>(std::max<std::int64_t>(total, 1)));
    }
    progress_->setValue(static_cast<int>(done));
    status_label_->setText(QString::fromStdString(pres::format_scanning_status(done, total)));
}

void ScanGuiApp::on_done(const ScanMessage& message) {
    scanning_ = false;
    guard_.finish();
    show_cancel(false);
    progress_->hide();
    status_row_->hide();
    // The data is replaced as a set before the rebuild at the end, which reads all of it. Scopes
    // from an earlier result are dropped, as they name models and controls of that report.
    report_ = message.report;
    has_run_ = true;
    model_scope_.reset();
    control_scope_.reset();
    cache_path_ = message.cache_path;
    capture_failure_reason_ = message.capture_failure_reason;
    cache_prepared_ = false;
    checks_ = message.checks;
    all_control_rows_ = report_ ? pres::build_control_rows(*report_) : std::vector<pres::ControlRow>{};
    std::vector<pres::ModelRow> model_rows = report_ ? pres::build_model_rows(*report_) : std::vector<pres::ModelRow>{};
    if (checks_) {
        // The counts are written while the rows can still be changed; just below they become a
        // shared constant list that the table refers to.
        pres::attach_problem_counts(model_rows, *checks_);
    }
    all_model_rows_ = std::make_shared<const std::vector<pres::ModelRow>>(std::move(model_rows));
    rebuild_results();
}

void ScanGuiApp::on_error(const QString& text) {
    // Cleared before the rebuild, so the results area returns to the text shown before a scan and
    // does not keep saying that one is running.
    scanning_ = false;
    rebuild_results();
    guard_.finish();
    show_cancel(false);
    progress_->hide();
    show_status(qt_text(pres::STATUS_ERROR));
    // Comes last, when the guard is free and the progress bar is hidden, so the tab is already
    // ready for another scan while the message is on screen.
    show_error(root_, text);
}

void ScanGuiApp::on_cancelled() {
    scanning_ = false;
    // The results were emptied when the scan began, so a cancelled scan leaves the text for an
    // empty tab, with no partial result.
    rebuild_results();
    guard_.finish();
    show_cancel(false);
    progress_->hide();
    show_status(QStringLiteral("Scan cancelled"));
}

void ScanGuiApp::clear_results() {
    // The path is needed for the deletion, so the cache is handed over before `cache_path_` is
    // reset.
    if (cache_path_) {
        delete_cache_when_unused(*cache_path_);
    }
    cache_path_.reset();
    capture_failure_reason_.reset();
    cache_prepared_ = false;
    report_.reset();
    checks_.reset();
    has_run_ = false;
    all_control_rows_.clear();
    // A new empty list takes the pointer's place instead of null, because the row functions
    // dereference it without a test. A table still holding the old list keeps that one alive.
    all_model_rows_ = std::make_shared<const std::vector<pres::ModelRow>>();
    model_scope_.reset();
    control_scope_.reset();
    // Runs after everything above is reset, so the new body is built from the empty state. It
    // serves both the Clear button and the start of a scan, which differ only in `scanning_`.
    rebuild_results();
    show_status(qt_text(pres::STATUS_READY));
    progress_->hide();
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

void ScanGuiApp::replace_results_body(QWidget* body) {
    if (results_body_ != nullptr) {
        // The old body may hold the button whose click led here: let it go later.
        results_body_->hide();
        // Taking the parent away also takes the old body out of the group's layout. It then has no
        // owner, and deleteLater frees it once control is back in the event loop.
        results_body_->setParent(nullptr);
        results_body_->deleteLater();
    }
    results_body_ = body;
    results_group_->layout()->addWidget(body);
    // A layout shows a new child of a visible parent only on a later event:
    // show it now, so the result is on screen when the scan's handler ends.
    body->show();
}

void ScanGuiApp::rebuild_results() {
    auto* body = new QWidget(results_group_);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The panels belong to the body about to be replaced. Nulling the pointers first makes the
    // refresh and update functions return early whenever the new body has no such panel.
    controls_panel_ = nullptr;
    models_panel_ = nullptr;
    result_tabs_ = nullptr;
    // New panels start in their default order. The filters and search texts are not reset, so they
    // carry over into the new body.
    controls_sort_ = {};
    models_sort_ = {};
    if (!has_run_ || !report_) {
        layout->addWidget(empty_state_label(body, scanning_ ? pres::EMPTY_SCANNING : pres::EMPTY_BEFORE_SCAN), 1);
    } else if (const std::optional<std::string> unreadable = pres::unreadable_target_text(*report_)) {
        layout->addWidget(empty_state_label(body, *unreadable), 1);
    } else if (report_->models_found == 0) {
        // Subfolders that could not be read are still named beside the text.
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        add_issues_row(body, row);
        layout->addLayout(row);
        layout->addWidget(empty_state_label(body, pres::EMPTY_NO_MDL_FILES), 1);
    } else {
        single_model_form_ = pres::is_single_model_result(*report_);
        add_summary_header(body, layout, single_model_form_);
        if (single_model_form_) {
            add_single_model_view(body, layout);
        } else {
            add_folder_view(body, layout);
        }
    }
    replace_results_body(body);
}

void ScanGuiApp::add_summary_header(QWidget* body, QVBoxLayout* layout, bool single_model) {
    const std::vector<pres::SummaryLine> lines = pres::build_scan_summary_lines(*report_, single_model);
    // With nothing to say, the separator and its spacing are left out too, and the results start
    // at the top.
    if (lines.empty() && issue_summaries().isEmpty()) {
        return;
    }
    auto* row = new QHBoxLayout();
    auto* left = new QVBoxLayout();
    left->setSpacing(0);
    for (const pres::SummaryLine& line : lines) {
        auto* label = new QLabel(QString::fromStdString(line.text), body);
        QFont font = label->font();
        font.setPointSize(9);
        font.setBold(line.emphasized);
        label->setFont(font);
        left->addWidget(label);
    }
    row->addLayout(left, 1);
    add_issues_row(body, row);
    layout->addLayout(row);
    layout->addSpacing(6);
    layout->addWidget(make_separator(body));
    layout->addSpacing(6);
}

QStringList ScanGuiApp::issue_summaries() const {
    QStringList issues;
    // Needs a report. Each formatter gives an empty text when it has nothing to tell, so the list
    // holds zero to two entries, and an empty list is how the callers know that no issues row is
    // needed.
    for (const std::string& text :
         {pres::format_model_read_issues_summary(report_->models_incomplete, report_->models_unsupported,
                                                 report_->models_failed),
          pres::format_unread_folders_summary(report_->unread_folders.size())}) {
        if (!text.empty()) {
            issues << QString::fromStdString(text);
        }
    }
    return issues;
}

// Adds nothing to `row` when there are no issues. Both callers put something stretching in front,
// which pushes the text and the button to the right.
void ScanGuiApp::add_issues_row(QWidget* body, QHBoxLayout* row) {
    const QStringList issues = issue_summaries();
    if (issues.isEmpty()) {
        return;
    }
    auto* right = new QHBoxLayout();
    right->setSpacing(6);
    right->addWidget(new QLabel(issues.join(QStringLiteral(" \u00b7 ")), body), 0, Qt::AlignTop);
    QPushButton* view_issues = make_button(body, QStringLiteral("View Model Read Issues"));
    connect(view_issues, &QPushButton::clicked, this, &ScanGuiApp::show_read_issues);
    right->addWidget(view_issues, 0, Qt::AlignTop);
    row->addLayout(right);
    row->setAlignment(right, Qt::AlignTop);
}

void ScanGuiApp::add_single_model_view(QWidget* body, QVBoxLayout* layout) {
    // Relies on the single-model test in rebuild_results: calling front() on a report without
    // models would be undefined.
    const scan::ScannedModel& model = report_->models.front();
    auto* row = new QHBoxLayout();
    QStringList summary;
    for (const std::string& line : pres::format_single_model_summary(model)) {
        summary << QString::fromStdString(line);
    }
    auto* label = new QLabel(summary.join(QLatin1Char('\n')), body);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(label, 1);
    QPushButton* show = make_button(body, QStringLiteral("Show in Folder"));
    QPushButton* copy = make_button(body, QStringLiteral("Copy Model Path"));
    row->addWidget(show, 0, Qt::AlignTop);
    row->addSpacing(6);
    row->addWidget(copy, 0, Qt::AlignTop);
    // A copy for the two handlers below, so they do not depend on the report, which clear_results
    // lets go.
    const fs::path path = model.path;
    connect(show, &QPushButton::clicked, this, [this, path] { reveal_in_file_manager(root_, path); });
    connect(copy, &QPushButton::clicked, this, [path] { copy_path_to_clipboard(path); });
    layout->addLayout(row);
    // The checks can be absent or empty; then the heading and the list are both left out. With a
    // single model only the first check is shown.
    if (checks_ && !checks_->empty()) {
        // The problems under the summary; a sound model says so in a line.
        const health::ModelCheck& check = checks_->front();
        layout->addSpacing(6);
        layout->addWidget(make_bold_label(body, QStringLiteral("Problems")));
        layout->addSpacing(2);
        QWidget* problems = make_problems_list(body, check);
        // Between one and five lines are given room: no problems still leaves a line for the
        // message, and 8 problems get 5. With a font height of 15 pixels that is 5 * 15 + 12 = 87
        // pixels.
        const int lines = static_cast<int>(std::clamp<std::size_t>(check.problems.size(), 1, 5));
        problems->setFixedHeight(problems->fontMetrics().height() * lines + 12);
        layout->addWidget(problems);
    }
    layout->addSpacing(8);
    layout->addWidget(make_separator(body));
    layout->addSpacing(8);
    layout->addWidget(with_skeleton_beside(make_controls_panel(body, true), model.path), 1);
}

void ScanGuiApp::add_folder_view(QWidget* body, QVBoxLayout* layout) {
    result_tabs_ = new QTabWidget(body);
    result_tabs_->setAccessibleName(QStringLiteral("Results"));
    const QString controls_label = qt_text(pres::controls_tab_label(model_scope_.has_value()));
    const QString models_label = qt_text(pres::models_tab_label(control_scope_.has_value()));
    // The order of the tabs is fixed: controls at 0, models at 1. view_models and view_all_models
    // select by that index, and the others rely on a new tab widget opening at 0.
    result_tabs_->addTab(make_controls_panel(result_tabs_, false), controls_label);
    result_tabs_->addTab(make_models_panel(result_tabs_), models_label);
    // Each table is named after the tab that shows it.
    controls_panel_->table->setAccessibleName(controls_label);
    models_panel_->table->setAccessibleName(models_label);
    layout->addWidget(result_tabs_, 1);
}

ControlsPanel* ScanGuiApp::make_controls_panel(QWidget* parent, bool single_model) {
    ControlsPanelForm form;
    form.single_model = single_model;
    form.has_master = report_->master_summary.has_value();
    form.models_found = report_->models_found;
    // The heading is what makes the panel build its "View All Controls" button, so the scope and
    // the way out of it appear together.
    if (model_scope_) {
        form.scope_header =
            QString::fromStdString(pres::format_controls_scope_header(model_scope_->display_text.toStdString()));
    }
    auto* panel = new ControlsPanel(parent, form, controls_filters_);
    // Stored before the first refresh below, which works on this member and would otherwise return
    // without filling the table.
    controls_panel_ = panel;
    // Each filter handler first stores the value and then refreshes, since the refresh reads the
    // kept filters and not the widgets. That is also how they survive a rebuild of the panel.
    connect(panel->search, &QLineEdit::textChanged, this, [this](const QString& text) {
        controls_filters_.search = text;
        refresh_controls_table();
    });
    connect(panel->bones, &QCheckBox::toggled, this, [this](bool on) {
        controls_filters_.show_bones = on;
        refresh_controls_table();
    });
    connect(panel->flexes, &QCheckBox::toggled, this, [this](bool on) {
        controls_filters_.show_flexes = on;
        refresh_controls_table();
    });
    if (panel->master_filter != nullptr) {
        connect(panel->master_filter, &QComboBox::currentTextChanged, this, [this](const QString& text) {
            controls_filters_.master_filter = text.toStdString();
            refresh_controls_table();
        });
    }
    connect(panel->table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, panel](int section) {
        // The section is a logical index, so it finds the right key in the model's column list.
        // Only the sort state changes here; the refresh puts the rows in order.
        controls_sort_.click(panel->model->columns()[static_cast<std::size_t>(section)].key);
        refresh_controls_table();
    });
    // This is tied to the selection model the table has now. Giving the table another model would
    // bring a new selection model and leave this connection behind, so refreshes change the rows
    // within the same model.
    connect(panel->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScanGuiApp::update_provenance);
    connect(panel->table, &QTableView::doubleClicked, this, &ScanGuiApp::show_control_details);
    if (panel->view_models != nullptr) {
        connect(panel->view_models, &QPushButton::clicked, this, &ScanGuiApp::view_models);
    }
    if (panel->view_all_controls != nullptr) {
        connect(panel->view_all_controls, &QPushButton::clicked, this, &ScanGuiApp::view_all_controls);
    }
    connect(panel->details, &QPushButton::clicked, this, &ScanGuiApp::show_control_details);
    connect(panel->copy_name, &QPushButton::clicked, this, &ScanGuiApp::copy_control_names);
    connect(panel->export_button, &QPushButton::clicked, this, &ScanGuiApp::export_results);
    connect(panel->clear, &QPushButton::clicked, this, &ScanGuiApp::clear_results);
    // Fills the new panel for the first time, using the scope and the kept filters.
    refresh_controls_table();
    return panel;
}

ModelsPanel* ScanGuiApp::make_models_panel(QWidget* parent) {
    std::optional<QString> scope_header;
    if (control_scope_) {
        scope_header = QString::fromStdString(pres::format_models_scope_header(control_scope_->literal));
    }
    // The issue column appears when any model of the whole result has an issue, not just the shown
    // ones, so searching does not change the columns. Problems depend on whether the scan brought
    // checks.
    auto* panel = new ModelsPanel(parent, pres::any_model_rows_have_issue(*all_model_rows_), scope_header,
                                  models_search_, checks_ != nullptr, only_problems_);
    models_panel_ = panel;
    // The filter box and the "View Problems" button are made together, so one test is enough for
    // both.
    if (panel->only_problems != nullptr) {
        connect(panel->only_problems, &QCheckBox::toggled, this, [this](bool on) {
            only_problems_ = on;
            refresh_models_table();
        });
        connect(panel->view_problems, &QPushButton::clicked, this, &ScanGuiApp::show_problems);
    }
    connect(panel->search, &QLineEdit::textChanged, this, [this](const QString& text) {
        models_search_ = text;
        refresh_models_table();
    });
    connect(panel->table->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, panel](int section) {
        models_sort_.click(panel->model->columns()[static_cast<std::size_t>(section)].key);
        refresh_models_table();
    });
    connect(panel->table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ScanGuiApp::update_model_actions);
    // A double-click opens the model's controls, or its problems from the
    // Problems cell.
    connect(panel->table, &QTableView::doubleClicked, this, [this, panel](const QModelIndex& index) {
        // The bounds are checked before the column list is read; an index outside it is treated as
        // an ordinary cell and opens the controls.
        const auto column = static_cast<std::size_t>(index.column());
        if (column < panel->model->columns().size() &&
            panel->model->columns()[column].key == pres::ModelColumn::problems) {
            show_problems();
        } else {
            view_controls();
        }
    });
    if (panel->view_all_models != nullptr) {
        connect(panel->view_all_models, &QPushButton::clicked, this, &ScanGuiApp::view_all_models);
    }
    connect(panel->view_controls, &QPushButton::clicked, this, &ScanGuiApp::view_controls);
    connect(panel->show_in_folder, &QPushButton::clicked, this, [this] {
        // The row is looked up at the click and not captured, as the selection and the shown rows
        // change after the panel is built. With none or several selected, nothing happens.
        if (const pres::ModelRow* row = selected_model_row()) {
            reveal_in_file_manager(root_, row->path);
        }
    });
    connect(panel->copy_path, &QPushButton::clicked, this, [this] {
        if (const pres::ModelRow* row = selected_model_row()) {
            copy_path_to_clipboard(row->path);
        }
    });
    connect(panel->clear, &QPushButton::clicked, this, &ScanGuiApp::clear_results);
    refresh_models_table();
    return panel;
}

void ScanGuiApp::refresh_controls_table() {
    ControlsPanel* panel = controls_panel_;
    if (panel == nullptr) {
        return;
    }
    // Concerns a result without any controls. Controls that are merely filtered out take the path
    // below, where the table stays visible with no rows and the footer still gives the total.
    if (all_control_rows_.empty()) {
        panel->model->set_rows({});
        panel->table->hide();
        panel->empty_label->setText(qt_text(pres::EMPTY_NO_CONTROLS));
        panel->empty_label->show();
        panel->footer->setText(QString());
        update_export_enabled();
        update_provenance();
        return;
    }
    panel->empty_label->hide();
    panel->table->show();
    const bool has_master = report_->master_summary.has_value();
    const std::string search = controls_filters_.search.toStdString();
    // Starts from all the controls each time, so loosening a filter brings rows back. Without a
    // Master the default filter is used, because a choice kept from an earlier scan could not be
    // changed with the box missing.
    std::vector<pres::ControlRow> rows = pres::filter_control_rows(
        all_control_rows_, search, controls_filters_.show_bones, controls_filters_.show_flexes,
        has_master ? std::string_view(controls_filters_.master_filter) : pres::MASTER_FILTER_DEFAULT,
        model_scope_ ? std::optional(model_scope_->path) : std::nullopt);
    // Until a heading is clicked the rows have an order of their own, not simply that of the
    // report.
    rows = controls_sort_.column
               ? pres::sort_control_rows(std::move(rows), *controls_sort_.column, controls_sort_.reverse)
               : pres::default_sorted_control_rows(std::move(rows));
    // Counted before the rows are moved into the model.
    const auto shown = static_cast<std::int64_t>(rows.size());
    panel->model->set_rows(std::move(rows));
    show_sort(panel->table, panel->model->columns(), controls_sort_);
    update_export_enabled();

    // The total follows the scope. If a model has 40 controls and the filters leave 12, the footer
    // counts 12 against 40 and not against the controls of the whole scan.
    if (model_scope_) {
        panel->footer->setText(
            QString::fromStdString(pres::format_controls_count_footer(shown, model_scope_->control_count, true)));
    } else {
        const auto total = static_cast<std::int64_t>(all_control_rows_.size());
        panel->footer->setText(QString::fromStdString(pres::format_controls_count_footer(shown, total, false)));
    }
    // Called directly because a Qt model reset drops the selection without a selectionChanged
    // signal; the text and button could otherwise still describe a control no longer selected.
    update_provenance();
}

const std::vector<pres::ControlRow>& ScanGuiApp::visible_control_rows() const {
    // Static, so the reference returned without a panel stays valid after the call. With a panel
    // it refers to the model's own rows and should not be kept across a refresh.
    static const std::vector<pres::ControlRow> none;
    return controls_panel_ != nullptr ? controls_panel_->model->rows() : none;
}

std::vector<pres::ControlRow> ScanGuiApp::selected_control_rows() const {
    std::vector<pres::ControlRow> rows;
    if (controls_panel_ == nullptr) {
        return rows;
    }
    // Selected row numbers are positions in the model's filtered and sorted list, so they must be
    // looked up there and not in `all_control_rows_`. The rows are copied out, which lets callers
    // rebuild the panel while holding them.
    const std::vector<pres::ControlRow>& shown = controls_panel_->model->rows();
    for (const int index : selected_rows(controls_panel_->table)) {
        rows.push_back(shown[static_cast<std::size_t>(index)]);
    }
    return rows;
}

void ScanGuiApp::update_provenance() {
    ControlsPanel* panel = controls_panel_;
    // The provenance line exists in the folder form only, so a single-model panel returns here.
    if (panel == nullptr || panel->provenance == nullptr) {
        return;
    }
    const std::vector<pres::ControlRow> selected = selected_control_rows();
    // Only a single control has one list of models to show; with none or several selected the text
    // is emptied and the button disabled.
    if (selected.size() == 1) {
        const auto count = static_cast<std::int64_t>(selected.front().model_paths.size());
        panel->provenance->setText(QString::fromStdString(pres::format_provenance(count)));
        panel->view_models->setEnabled(true);
    } else {
        panel->provenance->setText(QString());
        panel->view_models->setEnabled(false);
    }
}

void ScanGuiApp::refresh_models_table() {
    ModelsPanel* panel = models_panel_;
    if (panel == nullptr) {
        return;
    }
    std::optional<std::span<const std::string_view>> allowed;
    if (control_scope_) {
        // A view of the scope's own list, not a copy, so `control_scope_` must not change before
        // the end of this function. Left empty, it lets every model through.
        allowed = control_scope_->model_paths;
    }
    std::vector<const pres::ModelRow*> rows =
        pres::filter_model_row_refs(*all_model_rows_, models_search_.toStdString(), allowed);
    // The choice is kept between scans, so it is ignored when this result has no checks and the
    // panel has no box to switch it off.
    if (only_problems_ && checks_) {
        rows = pres::rows_with_problems(rows);
    }
    // Without a chosen column the rows stay in the order of `all_model_rows_`.
    if (models_sort_.column) {
        pres::sort_model_row_refs(rows, *models_sort_.column, models_sort_.reverse);
    }
    const auto shown = static_cast<std::int64_t>(rows.size());
    // The shared list goes along with the pointers into it, so the model can keep the rows alive
    // for as long as it shows them.
    panel->model->set_rows(all_model_rows_, std::move(rows));
    show_sort(panel->table, panel->model->columns(), models_sort_);
    const std::string footer =
        allowed ? pres::format_models_count_footer(shown, static_cast<std::int64_t>(allowed->size()), true)
                : pres::format_models_count_footer(shown, static_cast<std::int64_t>(all_model_rows_->size()), false);
    panel->footer->setText(QString::fromStdString(footer));
    update_model_actions();
}

// Returns null unless exactly one row is selected. The pointer leads into `all_model_rows_`, so it
// outlives a refresh of the table but not a new scan or a clear.
const pres::ModelRow* ScanGuiApp::selected_model_row() const {
    if (models_panel_ == nullptr) {
        return nullptr;
    }
    const std::vector<int> rows = selected_rows(models_panel_->table);
    if (rows.size() != 1) {
        return nullptr;
    }
    return models_panel_->model->rows()[static_cast<std::size_t>(rows.front())];
}

void ScanGuiApp::update_model_actions() {
    if (models_panel_ == nullptr) {
        return;
    }
    // All the actions share this one condition, the same that their handlers test again when
    // clicked.
    const bool one = selected_model_row() != nullptr;
    models_panel_->view_controls->setEnabled(one);
    models_panel_->show_in_folder->setEnabled(one);
    models_panel_->copy_path->setEnabled(one);
    if (models_panel_->view_problems != nullptr) {
        models_panel_->view_problems->setEnabled(one);
    }
}

void ScanGuiApp::show_problems() {
    const pres::ModelRow* row = selected_model_row();
    if (row == nullptr || !checks_) {
        return;
    }
    // The shown rows point into all the rows, which are in the checks' order.
    const auto index = static_cast<std::size_t>(row - all_model_rows_->data());
    if (index < checks_->size()) {
        open_problems_dialog(root_, (*checks_)[index]);
    }
}

void ScanGuiApp::edit_content_folders() {
    ContentFoldersDialog dialog(root_, content_roots_);
    // Cancelling leaves both the folders in use and the saved ones as they were. Accepted folders
    // reach a worker with the next scan.
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    content_roots_ = dialog.roots();
    save_content_roots(content_roots_);
}

void ScanGuiApp::view_models() {
    const std::vector<pres::ControlRow> selected = selected_control_rows();
    if (selected.size() != 1) {
        return;
    }
    const common::PooledTexts paths = selected.front().model_paths;
    // The literal and the type are copied into strings because `selected` ends with this function,
    // while the scope is read again at each refresh.
    control_scope_ = ControlScope{std::string(selected.front().literal),
                                  std::string(selected.front().control_type),
                                  {paths.begin(), paths.end()}};
    // Setting one scope clears the other, so at most one of the two tables is narrowed at a time.
    model_scope_.reset();
    rebuild_results();
    // The rebuild made a new tab widget that opens on the controls; this goes on to the models,
    // which the user asked for.
    if (result_tabs_ != nullptr) {
        result_tabs_->setCurrentIndex(1);
    }
}

void ScanGuiApp::view_all_models() {
    control_scope_.reset();
    rebuild_results();
    if (result_tabs_ != nullptr) {
        result_tabs_->setCurrentIndex(1);
    }
}

void ScanGuiApp::view_controls() {
    const pres::ModelRow* row = selected_model_row();
    if (row == nullptr) {
        return;
    }
    // Counted once from the report and kept in the scope, as the total for the footer however the
    // filters narrow the rows.
    const auto control_count = static_cast<std::int64_t>(pres::controls_in_model(*report_, row->path).size());
    model_scope_ = ModelScope{row->path, QString::fromStdString(row->relative_path), control_count};
    control_scope_.reset();
    // No tab is selected afterwards: the new tab widget opens at the first one, which holds the
    // controls.
    rebuild_results();
}

void ScanGuiApp::view_all_controls() {
    // Only the scope goes. Search, type and Master filters stay, so the full list can still be
    // narrowed by them.
    model_scope_.reset();
    rebuild_results();
}

void ScanGuiApp::copy_control_names() {
    const std::vector<pres::ControlRow> selected = selected_control_rows();
    // Leaves before the clipboard is cleared, so pressing the button with nothing selected does
    // not lose what was copied earlier.
    if (selected.empty()) {
        return;
    }
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(pres::rows_to_clipboard_literals(selected)));
}

}  // namespace korvel::app
