/*
 * Runs a folder comparison on a worker thread and shows its outcome. start() takes the shared
 * guard and launches the worker, which posts messages to a queue; a timer on the UI thread drains
 * that queue into handle(), so the worker touches no widget. finish_run() gives the guard back,
 * and on_done() keeps the comparison together with the rows built from it. The search text, the
 * sort choice and those rows meet in refresh_table(), which fills the table again after any of
 * them changes.
 */
#include "app/folder_compare_panel.h"

#include "app/export_errors.h"
#include "app/folder_pairs_model.h"
#include "app/prompts.h"
#include "app/qt_text.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <thread>
#include <utility>

namespace korvel::app {

namespace fs = std::filesystem;
namespace pres = korvel::presentation;

namespace {

constexpr int QUEUE_POLL_MS = 100;

const QString STATUS_CANCELLED = QStringLiteral("Comparison cancelled");

}  // namespace

FolderComparePanel::FolderComparePanel(QWidget* parent, QWidget* root, SharedOperationGuard& shared_guard)
    : QWidget(parent), root_(root), guard_(shared_guard) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build_status_row(layout);
    build_result(layout);
    poll_timer_ = new QTimer(this);
    poll_timer_->setInterval(QUEUE_POLL_MS);
    connect(poll_timer_, &QTimer::timeout, this, &FolderComparePanel::poll_queue);
    // The timer runs for the panel's whole life, not just during a run; a tick that finds the
    // queue empty changes nothing.
    poll_timer_->start();
}

void FolderComparePanel::build_status_row(QLayout* layout) {
    status_row_ = new QWidget(this);
    auto* row = new QHBoxLayout(status_row_);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    status_label_ = new QLabel(status_row_);
    status_label_->setAccessibleDescription(QStringLiteral("Status"));
    progress_ = new QProgressBar(status_row_);
    progress_->setAccessibleName(QStringLiteral("Folder comparison progress"));
    progress_->setTextVisible(false);
    cancel_ = make_button(status_row_, QStringLiteral("Cancel"));
    row->addWidget(status_label_);
    row->addWidget(progress_, 1);
    row->addWidget(cancel_);
    status_row_->hide();
    layout->addWidget(status_row_);
    connect(cancel_, &QPushButton::clicked, this, &FolderComparePanel::cancel);
}

void FolderComparePanel::build_result(QLayout* layout) {
    auto* group = new QGroupBox(QStringLiteral("Folder Results"), this);
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    rollup_ = new WrappingLabel(group);
    set_bold(rollup_);
    rollup_->setAccessibleDescription(QStringLiteral("Summary"));
    column->addWidget(rollup_);

    auto* search_row = new QHBoxLayout();
    search_row->setSpacing(4);
    search_ = new QLineEdit(group);
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(characters_wide(search_, 28));
    search_row->addWidget(make_field_label(group, QStringLiteral("Search models:"), search_));
    search_row->addWidget(search_);
    search_row->addStretch(1);
    column->addLayout(search_row);

    model_ = new FolderPairsTableModel(group);
    table_ = make_table(group, model_, true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setAccessibleName(QStringLiteral("Model pairs"));
    layout_columns(table_, model_->columns());
    column->addWidget(table_, 1);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    open_ = make_button(group, QStringLiteral("Open Pair"));
    open_->setToolTip(QStringLiteral("Show the two models of the selected pair compared section by section"));
    open_->setEnabled(false);
    actions->addWidget(open_);
    footer_ = new QLabel(group);
    footer_->setAccessibleDescription(QStringLiteral("Footer"));
    actions->addSpacing(12);
    actions->addWidget(footer_, 1);
    column->addLayout(actions);

    auto* bottom = new QHBoxLayout();
    export_ = make_button(group, QStringLiteral("Export Folder Comparison"));
    export_->setEnabled(false);
    clear_ = make_button(group, QStringLiteral("Clear Results"));
    bottom->addWidget(export_);
    bottom->addStretch(1);
    bottom->addWidget(clear_);
    column->addLayout(bottom);
    layout->addWidget(group);

    connect(search_, &QLineEdit::textChanged, this, &FolderComparePanel::refresh_table);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // The header reports a position, while sort_ works with column keys, so a click is
        // translated through the model's column list.
        if (section >= 0 && static_cast<std::size_t>(section) < model_->columns().size()) {
            sort_.click(model_->columns()[static_cast<std::size_t>(section)].key);
            refresh_table();
        }
    });
    connect(table_, &QTableView::doubleClicked, this, &FolderComparePanel::open_selected_pair);
    // Return and the keypad's Enter are different keys in Qt, so each needs its own shortcut.
    // WidgetShortcut limits them to the table having focus; pressing Return in the search box must
    // not open a pair.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, table_);
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &FolderComparePanel::open_selected_pair);
    }
    // The selection model belongs to the model the table has now. Calling setModel() later would
    // install a new one and leave this connection behind.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FolderComparePanel::update_row_actions);
    connect(open_, &QPushButton::clicked, this, &FolderComparePanel::open_selected_pair);
    connect(export_, &QPushButton::clicked, this, &FolderComparePanel::export_comparison);
    connect(clear_, &QPushButton::clicked, this, &FolderComparePanel::clear_results);
}

bool FolderComparePanel::start(const fs::path& old_folder, const fs::path& new_folder) {
    // The guard comes first, so a refused start leaves the earlier result on show.
    if (!guard_.try_start()) {
        return false;
    }
    // Must precede the status set-up below: it hides the status row, and it brings back the
    // progress bar and Cancel button that finish_run() hid.
    clear_results();
    // A new request for each run, so that an earlier Cancel cannot stop this one.
    stop_ = std::make_shared<common::StopRequest>();
    status_label_->setText(qt_text(pres::format_comparing_status(0, 0)));
    progress_->setRange(0, 0);  // indeterminate until the pairs are known
    cancel_->setEnabled(true);
    status_row_->show();
    // Detached: a worker never keeps the process alive; the queue and the
    // stop request outlive the panel.
    std::thread([old_folder, new_folder, stop = stop_, queue = queue_] {
        // The thread holds its own copies of the paths and shared pointers and does not capture
        // the panel. `*stop` therefore stays valid even after finish_run() resets stop_.
        run_folder_compare_job(old_folder, new_folder, *stop,
                               [&queue](FolderCompareMessage message) { queue->post(std::move(message)); });
    }).detach();
    return true;
}

// Only asks: stop_ and the guard stay held until the worker's final message reaches finish_run(),
// so no new run can start in between. Without a run this does nothing.
void FolderComparePanel::cancel() {
    if (stop_) {
        stop_->request();
        cancel_->setEnabled(false);
        status_label_->setText(QStringLiteral("Cancelling\u2026"));
    }
}

void FolderComparePanel::poll_queue() {
    for (const FolderCompareMessage& message : queue_->take_all()) {
        handle(message);
    }
}

void FolderComparePanel::handle(const FolderCompareMessage& message) {
    switch (message.kind) {
        case FolderCompareMessageKind::progress:
            // Progress posted before the worker noticed the request may still be queued; showing
            // it would overwrite the "Cancelling" text.
            if (stop_ && !stop_->requested()) {
                // A range of 0 to 0 means "busy" to QProgressBar, so a total of 0 becomes a range
                // of 0 to 1 and the bar stands empty instead.
                progress_->setRange(0, static_cast<int>(std::max<std::int64_t>(message.total, 1)));
                progress_->setValue(static_cast<int>(message.done));
                status_label_->setText(qt_text(pres::format_comparing_status(message.done, message.total)));
            }
            return;
        case FolderCompareMessageKind::done:
            // Not checked against a Cancel: a run that completes before it sees the request still
            // shows its result.
            finish_run(QString());
            on_done(message.comparison);
            return;
        case FolderCompareMessageKind::stopped:
            finish_run(STATUS_CANCELLED);
            return;
        case FolderCompareMessageKind::error:
            // Ending the run before the error box opens means the guard is not held while the user
            // reads it.
            finish_run(QStringLiteral("Error"));
            show_error(root_, QString::fromStdString(message.text));
            return;
    }
}

// Ends a run: the guard is free again; the status row stays only to say
// why there is no result.
void FolderComparePanel::finish_run(const QString& status) {
    // running() reads this pointer, so resetting it is what marks the panel idle.
    stop_.reset();
    guard_.finish();
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->hide();
    cancel_->hide();
    status_label_->setText(status);
    status_row_->setVisible(!status.isEmpty());
}

void FolderComparePanel::on_done(const std::shared_ptr<const compare::FolderComparison>& comparison) {
    // Without a comparison the table stays empty, as start() left it.
    if (!comparison) {
        return;
    }
    comparison_ = comparison;
    // Each row's pair_index points into comparison_->pairs, so rows_ and comparison_ have to be
    // replaced together.
    rows_ = pres::build_folder_rows(*comparison_);
    rollup_->setText(qt_text(pres::format_folder_rollup(*comparison_)));
    export_->setEnabled(true);
    refresh_table();
}

// Drops the data before refreshing, because refresh_table() blanks the footer when comparison_ is
// null. The search text and sort choice are kept for the next result.
void FolderComparePanel::clear_results() {
    comparison_.reset();
    rows_.clear();
    rollup_->clear();
    export_->setEnabled(false);
    status_row_->hide();
    progress_->show();
    cancel_->show();
    refresh_table();
}

void FolderComparePanel::refresh_table() {
    // Filters from the full rows_ each time, so shortening the search text brings rows back.
    std::vector<pres::FolderPairRow> rows = pres::filter_folder_rows(rows_, search_->text().toStdString());
    rows = sort_.column ? pres::sort_folder_rows(std::move(rows), *sort_.column, sort_.reverse)
                        : pres::default_sorted_folder_rows(std::move(rows));
    // Counted here because the next line moves the rows away.
    const std::size_t shown = rows.size();
    model_->set_rows(std::move(rows));
    show_sort(table_, model_->columns(), sort_);
    footer_->setText(comparison_ ? qt_text(pres::format_folder_footer(shown, rows_.size())) : QString());
    // Called directly because Qt's selection model does not emit selectionChanged when a model
    // reset clears it; Open Pair could otherwise stay enabled with nothing selected.
    update_row_actions();
}

const pres::FolderPairRow* FolderComparePanel::selected_row() const {
    const std::vector<int> selected = selected_rows(table_);
    if (selected.size() != 1) {
        return nullptr;
    }
    // The index counts the rows as filtered and sorted, so it is looked up in the model and not in
    // rows_. Use the pointer before the next refresh_table(), which replaces those rows.
    return &model_->rows()[static_cast<std::size_t>(selected.front())];
}

void FolderComparePanel::update_row_actions() {
    const pres::FolderPairRow* row = selected_row();
    open_->setEnabled(row != nullptr && row->can_open);
}

void FolderComparePanel::open_selected_pair() {
    const pres::FolderPairRow* row = selected_row();
    // Double-click and the Enter shortcuts arrive here whatever the button's state, so can_open is
    // tested again; the path dereferences below depend on it.
    if (row == nullptr || !row->can_open || !comparison_) {
        return;
    }
    const compare::FolderPair& pair = comparison_->pairs[row->pair_index];
    emit pair_requested(*pair.old_path, *pair.new_path);
}

void FolderComparePanel::export_comparison() {
    if (!comparison_) {
        show_information(root_, QStringLiteral("Run a comparison first."));
        return;
    }
    const QString path =
        prompts().save_file(root_, QStringLiteral("Export Folder Comparison"),
                            {QStringLiteral("TXT (*.txt)"), QStringLiteral("JSON (*.json)")}, QStringLiteral("txt"));
    // An empty path means no file was chosen, so nothing is written or reported.
    if (path.isEmpty()) {
        return;
    }
    try {
        // The chosen path decides the format. Both writers get comparison_ itself, so the search
        // filter and sort order do not affect the export.
        if (pres::exports_as_json(to_path(path))) {
            pres::write_folder_comparison_json(*comparison_, to_path(path));
        } else {
            pres::write_folder_comparison_text(*comparison_, to_path(path));
        }
    } catch (const std::exception& error) {
        show_error(root_, write_error_text(path, error));
        // Leaves before the "Exported" message, which would otherwise follow the error box.
        return;
    }
    show_information(root_, QStringLiteral("Exported: ") + path);
}

}  // namespace korvel::app
