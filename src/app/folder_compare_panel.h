#pragma once
// The Compare Models tab's folder mode: two folders compared on a worker
// with progress and Cancel, the result as a rollup line and a searchable,
// sortable table of pairs (changed first), a pair opened in the two-model
// view, and the export of the whole comparison as JSON or text.

#include "app/folder_compare_worker.h"
#include "app/message_queue.h"
#include "app/operation_guard.h"
#include "app/widgets.h"
#include "presentation/folder_comparison.h"

#include <QWidget>

#include <filesystem>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace korvel::app {

using FolderCompareQueue = MessageQueue<FolderCompareMessage>;

class FolderPairsTableModel;

class FolderComparePanel : public QWidget {
    Q_OBJECT

public:
    FolderComparePanel(QWidget* parent, QWidget* root, SharedOperationGuard& shared_guard);

    // Clears the result and compares the two folders on a worker; false
    // when other work is running.
    bool start(const std::filesystem::path& old_folder, const std::filesystem::path& new_folder);
    // Asks the running comparison to stop at its next pair.
    void cancel();
    // Takes every waiting message off the queue and handles it.
    void poll_queue();
    void clear_results();
    void export_comparison();
    // Opens the selected pair when both of its models exist.
    void open_selected_pair();

    [[nodiscard]] const std::shared_ptr<const compare::FolderComparison>& comparison() const { return comparison_; }
    [[nodiscard]] bool running() const { return stop_ != nullptr; }
    [[nodiscard]] QLabel* status_label() const { return status_label_; }
    [[nodiscard]] QProgressBar* progress_bar() const { return progress_; }
    [[nodiscard]] QPushButton* cancel_button() const { return cancel_; }
    [[nodiscard]] QLabel* rollup_label() const { return rollup_; }
    [[nodiscard]] QLineEdit* search() const { return search_; }
    [[nodiscard]] QTableView* pairs_table() const { return table_; }
    [[nodiscard]] QPushButton* open_button() const { return open_; }
    [[nodiscard]] QPushButton* export_button() const { return export_; }
    [[nodiscard]] QPushButton* clear_button() const { return clear_; }
    [[nodiscard]] QLabel* footer_label() const { return footer_; }

signals:
    // A pair whose two models the two-model view should show.
    void pair_requested(const std::filesystem::path& old_model, const std::filesystem::path& new_model);

private:
    void build_status_row(QLayout* layout);
    void build_result(QLayout* layout);
    void handle(const FolderCompareMessage& message);
    void finish_run(const QString& status);
    void on_done(const std::shared_ptr<const compare::FolderComparison>& comparison);
    void refresh_table();
    void update_row_actions();
    [[nodiscard]] const presentation::FolderPairRow* selected_row() const;

    QWidget* root_ = nullptr;
    SharedOperationGuard& guard_;
    std::shared_ptr<FolderCompareQueue> queue_ = std::make_shared<FolderCompareQueue>();
    std::shared_ptr<common::StopRequest> stop_;  // while a comparison runs
    QTimer* poll_timer_ = nullptr;

    QWidget* status_row_ = nullptr;
    QLabel* status_label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLabel* rollup_ = nullptr;
    QLineEdit* search_ = nullptr;
    FolderPairsTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* open_ = nullptr;
    QLabel* footer_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* clear_ = nullptr;

    std::shared_ptr<const compare::FolderComparison> comparison_;
    std::vector<presentation::FolderPairRow> rows_;
    TableSort<presentation::FolderColumn> sort_;
};

}  // namespace korvel::app
