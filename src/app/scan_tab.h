#pragma once
// The "Scan Models" tab: the setup of a scan, its worker and queue, and the
// result as one model's controls or as linked controls and models tables.

#include "app/message_queue.h"
#include "app/operation_guard.h"
#include "app/scan_panels.h"
#include "app/scan_worker.h"

#include <QPointer>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QDragEnterEvent;
class QDropEvent;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace korvel::app {

using ScanQueue = MessageQueue<ScanMessage>;

// The model whose controls alone are shown ("View Controls").
struct ModelScope {
    std::filesystem::path path;
    QString display_text;
    std::int64_t control_count = 0;  // the model's distinct controls
};

// The control whose models alone are shown ("View Models").
struct ControlScope {
    std::string literal;
    std::string control_type;
    // Its models' path texts in text order, viewing the shown report.
    std::vector<std::string_view> model_paths;
};

class ScanGuiApp : public QWidget {
    Q_OBJECT

public:
    ScanGuiApp(QWidget* parent, QWidget* root, SharedOperationGuard& shared_guard);

    // The scan request of "Scan Models" and of Enter in either entry.
    void request_scan();
    // Takes every waiting message off the queue and handles it.
    void poll_queue();
    void clear_results();

    [[nodiscard]] const std::shared_ptr<ScanQueue>& queue() const { return queue_; }
    [[nodiscard]] const std::shared_ptr<const scan::ScanReport>& report() const { return report_; }
    // Exactly the rows of the controls table, in its order.
    [[nodiscard]] const std::vector<presentation::ControlRow>& visible_control_rows() const;
    [[nodiscard]] const std::optional<std::filesystem::path>& scan_cache_path() const { return cache_path_; }
    [[nodiscard]] bool cache_prepared() const { return cache_prepared_; }
    [[nodiscard]] QPushButton* scan_button() const { return scan_button_; }
    [[nodiscard]] QLineEdit* target_entry() const { return target_edit_; }
    [[nodiscard]] QLineEdit* master_entry() const { return master_edit_; }
    [[nodiscard]] QCheckBox* master_check() const { return master_check_; }
    [[nodiscard]] QCheckBox* include_subfolders() const { return include_subfolders_; }
    [[nodiscard]] QLabel* master_help() const { return master_help_; }
    [[nodiscard]] QWidget* master_row() const { return master_row_; }
    [[nodiscard]] QLabel* status_label() const { return status_label_; }
    [[nodiscard]] QProgressBar* progress_bar() const { return progress_; }
    [[nodiscard]] QPushButton* cancel_button() const { return cancel_button_; }
    [[nodiscard]] QWidget* status_row() const { return status_row_; }
    // Runs on the worker of a scan (after its first progress report) or of an
    // SQLite export (before it starts), so that a test can hold the job until
    // it has acted (a Cancel, say); empty in the program.
    void set_worker_gate(std::function<void()> gate) { worker_gate_ = std::move(gate); }
    [[nodiscard]] QWidget* results_body() const { return results_body_; }
    [[nodiscard]] ControlsPanel* controls_panel() const { return controls_panel_; }
    [[nodiscard]] ModelsPanel* models_panel() const { return models_panel_; }
    [[nodiscard]] QTabWidget* result_tabs() const { return result_tabs_; }
    // The health check of the shown report's models, in its model order.
    [[nodiscard]] const std::shared_ptr<const std::vector<health::ModelCheck>>& checks() const { return checks_; }
    [[nodiscard]] QPushButton* content_folders_button() const { return content_button_; }
    [[nodiscard]] const std::vector<std::filesystem::path>& content_roots() const { return content_roots_; }

protected:
    // A model file or folder dropped from the file manager sets the target;
    // a ".txt" file sets the Master and ticks its check.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_setup(QVBoxLayout* layout);
    void build_status_row(QVBoxLayout* layout);
    void set_busy(bool busy);
    void update_master_help();
    [[nodiscard]] bool validate_request(const QString& target, const QString& master, bool use_master);
    void start_scan_worker(const std::filesystem::path& target, const std::optional<std::filesystem::path>& master,
                           bool recursive);
    void show_status(const QString& text);
    void show_cancel(bool shown);
    // Asks the running scan or export to stop at its next model.
    void cancel_work();

    void handle(const ScanMessage& message);
    void on_progress(std::int64_t done, std::int64_t total);
    void on_done(const ScanMessage& message);
    void on_error(const QString& text);
    void on_cancelled();

    void rebuild_results();
    void replace_results_body(QWidget* body);
    void add_summary_header(QWidget* body, QVBoxLayout* layout, bool single_model);
    // The read issues and folders not read, with the button that lists them;
    // nothing when there are none.
    void add_issues_row(QWidget* body, QHBoxLayout* row);
    // "2 model read issues", "1 folder not read": the parts that apply.
    [[nodiscard]] QStringList issue_summaries() const;
    void add_single_model_view(QWidget* body, QVBoxLayout* layout);
    void add_folder_view(QWidget* body, QVBoxLayout* layout);
    ControlsPanel* make_controls_panel(QWidget* parent, bool single_model);
    ModelsPanel* make_models_panel(QWidget* parent);

    void refresh_controls_table();
    void update_provenance();
    [[nodiscard]] std::vector<presentation::ControlRow> selected_control_rows() const;
    void refresh_models_table();
    void update_model_actions();
    [[nodiscard]] const presentation::ModelRow* selected_model_row() const;

    void show_problems();
    void edit_content_folders();
    void export_problems();

    void view_models();
    void view_all_models();
    void view_controls();
    void view_all_controls();
    void copy_control_names();

    // Export actions and dialogs (scan_tab_exports.cpp).
    void export_results();
    void export_current_results();
    void export_full_scan_data();
    void export_missing_snippet();
    void start_sqlite_export(const std::filesystem::path& destination);
    void on_sqlite_export_finished(const ScanMessage& message);
    void delete_cache_when_unused(const std::filesystem::path& cache);
    void update_export_enabled();
    void show_control_details();
    void show_read_issues();

    QWidget* root_ = nullptr;
    SharedOperationGuard& guard_;
    std::shared_ptr<ScanQueue> queue_ = std::make_shared<ScanQueue>();
    QTimer* poll_timer_ = nullptr;

    QLineEdit* target_edit_ = nullptr;
    QCheckBox* include_subfolders_ = nullptr;
    QCheckBox* master_check_ = nullptr;
    QWidget* master_row_ = nullptr;
    QLineEdit* master_edit_ = nullptr;
    QLabel* master_help_ = nullptr;
    QPushButton* scan_button_ = nullptr;
    QPushButton* content_button_ = nullptr;
    std::vector<std::filesystem::path> content_roots_;
    QWidget* status_row_ = nullptr;
    QLabel* status_label_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    // The stop request of the running scan or export, shared with its worker.
    std::shared_ptr<common::StopRequest> stop_;
    std::function<void()> worker_gate_;
    QGroupBox* results_group_ = nullptr;
    QWidget* results_body_ = nullptr;
    QPointer<ControlsPanel> controls_panel_;
    QPointer<ModelsPanel> models_panel_;
    QPointer<QTabWidget> result_tabs_;

    std::shared_ptr<const scan::ScanReport> report_;
    std::shared_ptr<const std::vector<health::ModelCheck>> checks_;
    bool only_problems_ = false;
    bool has_run_ = false;
    bool scanning_ = false;  // from the start of a scan until its message is handled
    std::optional<std::filesystem::path> cache_path_;
    std::optional<std::string> capture_failure_reason_;
    bool cache_prepared_ = false;
    std::vector<presentation::ControlRow> all_control_rows_;
    std::shared_ptr<const std::vector<presentation::ModelRow>> all_model_rows_ =
        std::make_shared<const std::vector<presentation::ModelRow>>();
    std::optional<ModelScope> model_scope_;
    std::optional<ControlScope> control_scope_;
    TableSort<presentation::ControlColumn> controls_sort_;
    TableSort<presentation::ModelColumn> models_sort_;
    ControlFilters controls_filters_;
    QString models_search_;
    bool single_model_form_ = false;

    // An SQLite export reads this cache; deleting it waits for the export's end.
    std::optional<std::filesystem::path> exporting_cache_;
    std::vector<std::filesystem::path> deferred_cache_deletions_;
};

}  // namespace korvel::app
