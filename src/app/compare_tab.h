#pragma once
// The "Compare Models" tab: an old and a new model file, the comparison on a
// worker, and its result as the rollup, the bone and flex counts, the list
// of sections and, for the selected section, its changes or the full list of
// both models' bones or flex controls.

#include "app/compare_worker.h"
#include "app/message_queue.h"
#include "app/operation_guard.h"
#include "app/widgets.h"
#include "presentation/comparison_rows.h"
#include "presentation/overlap_lens.h"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;
class QBoxLayout;

namespace korvel::app {

using CompareQueue = MessageQueue<CompareMessage>;

class SectionsTableModel;
class FolderComparePanel;
class ChangesTableModel;
class OverlapTableModel;

// The change view's filter row, kept for the life of the window.
struct ChangeFilters {
    QString search;
    bool show_added = true;
    bool show_removed = true;
    bool show_changed = true;
};

// The full-list view's filter row, kept for the life of the window.
struct OverlapFilters {
    QString search;
    bool show_both = true;
    bool show_old_only = true;
    bool show_new_only = true;
};

// One model's row of the setup: its entry and the actions on its path.
struct ModelPathRow {
    QLabel* label = nullptr;
    QLineEdit* entry = nullptr;
    QPushButton* browse = nullptr;
    QPushButton* choose_folder = nullptr;  // "Folder…": a folder of models instead of one
    QPushButton* show_in_folder = nullptr;
    QPushButton* copy_path = nullptr;
};

class DiffGuiApp : public QWidget {
    Q_OBJECT

public:
    DiffGuiApp(QWidget* parent, QWidget* root, SharedOperationGuard& shared_guard);

    // The compare request of "Compare Models" and of Enter in either entry.
    void request_compare();
    // Takes every waiting message off the queue and handles it.
    void poll_queue();
    void clear_results();
    // Shows the section with this key, as selecting its row does; false when
    // the section list does not show it.
    bool select_section(compare::SectionKey key);
    // Swaps the old and the new path.
    void swap_paths();

    // Details and export (compare_tab_export.cpp).
    void export_comparison();
    void show_comparison_details();
    void show_record_details();
    void copy_names();

    [[nodiscard]] const std::shared_ptr<CompareQueue>& queue() const { return queue_; }
    [[nodiscard]] const std::shared_ptr<const compare::DiffReport>& report() const { return report_; }
    [[nodiscard]] const std::optional<compare::SectionKey>& current_section() const { return current_section_; }
    [[nodiscard]] bool showing_full_list() const;

    [[nodiscard]] QLineEdit* old_entry() const { return old_row_.entry; }
    [[nodiscard]] QLineEdit* new_entry() const { return new_row_.entry; }
    [[nodiscard]] const ModelPathRow& old_row() const { return old_row_; }
    [[nodiscard]] const ModelPathRow& new_row() const { return new_row_; }
    [[nodiscard]] QPushButton* swap_button() const { return swap_button_; }
    [[nodiscard]] QPushButton* compare_button() const { return compare_button_; }
    [[nodiscard]] QWidget* status_row() const { return status_row_; }
    [[nodiscard]] QLabel* status_label() const { return status_label_; }
    [[nodiscard]] QProgressBar* progress_bar() const { return progress_; }
    [[nodiscard]] QLabel* old_name_label() const { return old_name_; }
    [[nodiscard]] QLabel* new_name_label() const { return new_name_; }
    [[nodiscard]] QLabel* old_version_label() const { return old_version_; }
    [[nodiscard]] QLabel* new_version_label() const { return new_version_; }
    [[nodiscard]] QLabel* summary_label() const { return summary_; }
    [[nodiscard]] QLabel* bones_count_label() const { return bones_count_; }
    [[nodiscard]] QLabel* flex_count_label() const { return flex_count_; }
    [[nodiscard]] QPushButton* comparison_details_button() const { return details_all_; }
    [[nodiscard]] QPushButton* export_button() const { return export_; }
    [[nodiscard]] QPushButton* clear_button() const { return clear_; }
    [[nodiscard]] QCheckBox* show_comparable() const { return show_comparable_; }
    [[nodiscard]] QCheckBox* show_not_comparable() const { return show_not_comparable_; }
    [[nodiscard]] QTableView* section_table() const { return section_table_; }
    [[nodiscard]] QLabel* reason_label() const { return reason_; }
    [[nodiscard]] QCheckBox* full_list_switch() const { return full_list_switch_; }
    [[nodiscard]] QWidget* change_filter_row() const { return change_filter_row_; }
    [[nodiscard]] QLineEdit* change_search() const { return change_search_; }
    [[nodiscard]] QCheckBox* show_added() const { return show_added_; }
    [[nodiscard]] QCheckBox* show_removed() const { return show_removed_; }
    [[nodiscard]] QCheckBox* show_changed() const { return show_changed_; }
    [[nodiscard]] QWidget* overlap_filter_row() const { return overlap_filter_row_; }
    [[nodiscard]] QLabel* overlap_search_label() const { return overlap_search_label_; }
    [[nodiscard]] QLineEdit* overlap_search() const { return overlap_search_; }
    [[nodiscard]] QCheckBox* show_both() const { return show_both_; }
    [[nodiscard]] QCheckBox* show_old_only() const { return show_old_only_; }
    [[nodiscard]] QCheckBox* show_new_only() const { return show_new_only_; }
    [[nodiscard]] QLabel* overlap_counts_label() const { return overlap_counts_; }
    [[nodiscard]] QTableView* change_table() const { return change_table_; }
    [[nodiscard]] QTableView* full_list_table() const { return full_list_table_; }
    [[nodiscard]] QLabel* empty_label() const { return empty_label_; }
    [[nodiscard]] QPushButton* details_button() const { return details_; }
    [[nodiscard]] QPushButton* copy_name_button() const { return copy_name_; }
    [[nodiscard]] QLabel* footer_label() const { return footer_; }
    // Folder mode (compare_tab_folders.cpp).
    [[nodiscard]] FolderComparePanel* folder_panel() const { return folder_panel_; }
    [[nodiscard]] QWidget* results_group() const { return results_group_; }
    [[nodiscard]] QPushButton* back_to_folder_button() const { return back_to_folder_; }
    // Shows the folder comparison again after one of its pairs.
    void back_to_folder();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Fills the path entries from dropped model files; `y` is where the
    // drop landed, in the tab's coordinates.
    void fill_dropped_models(const QStringList& files, int y);
    void build_setup(QVBoxLayout* layout);
    ModelPathRow make_path_row(QWidget* parent, QBoxLayout* column, const QString& label);
    void build_status_row(QVBoxLayout* layout);
    void build_results(QVBoxLayout* layout);
    QWidget* build_header(QWidget* parent);
    QWidget* build_left_column(QWidget* parent);
    QWidget* build_right_column(QWidget* parent);
    QWidget* build_change_filter_row(QWidget* parent);
    QWidget* build_overlap_filter_row(QWidget* parent);
    void connect_filters();
    void browse(QLineEdit* entry);
    void browse_folder(QLineEdit* entry);
    // Folder mode (compare_tab_folders.cpp): both paths name folders, or
    // one does and a message says so; false when neither does.
    bool request_folder_compare(const QString& old_path, const QString& new_path);
    void build_folder_mode(QVBoxLayout* layout);
    void open_folder_pair(const std::filesystem::path& old_model, const std::filesystem::path& new_model);
    void show_folder_mode(bool on);
    // Starts the two-model worker on two model files.
    void start_compare(const QString& old_path, const QString& new_path);
    void save_paths(const QString& old_path, const QString& new_path);
    void reveal(QLineEdit* entry);
    void copy_path(QLineEdit* entry);

    void set_busy(bool busy);
    void stop_progress();
    void handle(const CompareMessage& message);
    void on_done(const std::shared_ptr<const compare::DiffReport>& report);
    void on_error(const QString& text);

    void forget_section();
    void set_full_list(bool on);
    void refresh_sections();
    void on_section_selected();
    void show_section(const presentation::SectionSummaryRow& row);
    void lay_out_details();
    void refresh_view();
    void refresh_change_view();
    void refresh_full_list_view();
    void update_row_actions();
    [[nodiscard]] QTableView* shown_table() const;

    QWidget* root_ = nullptr;
    SharedOperationGuard& guard_;
    std::shared_ptr<CompareQueue> queue_ = std::make_shared<CompareQueue>();
    QTimer* poll_timer_ = nullptr;

    ModelPathRow old_row_;
    ModelPathRow new_row_;
    QPushButton* swap_button_ = nullptr;
    QPushButton* compare_button_ = nullptr;
    QWidget* status_row_ = nullptr;
    QLabel* status_label_ = nullptr;
    QProgressBar* progress_ = nullptr;

    QLabel* old_name_ = nullptr;
    QLabel* new_name_ = nullptr;
    QLabel* old_version_ = nullptr;
    QLabel* new_version_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* bones_count_ = nullptr;
    QLabel* flex_count_ = nullptr;
    QPushButton* details_all_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* clear_ = nullptr;

    QCheckBox* show_comparable_ = nullptr;
    QCheckBox* show_not_comparable_ = nullptr;
    SectionsTableModel* sections_model_ = nullptr;
    QTableView* section_table_ = nullptr;

    QVBoxLayout* detail_layout_ = nullptr;  // between the reason label and the table area
    QLabel* reason_ = nullptr;
    QCheckBox* full_list_switch_ = nullptr;
    QWidget* change_filter_row_ = nullptr;
    QLineEdit* change_search_ = nullptr;
    QCheckBox* show_added_ = nullptr;
    QCheckBox* show_removed_ = nullptr;
    QCheckBox* show_changed_ = nullptr;
    QWidget* overlap_filter_row_ = nullptr;
    QLabel* overlap_search_label_ = nullptr;
    QLineEdit* overlap_search_ = nullptr;
    QCheckBox* show_both_ = nullptr;
    QCheckBox* show_old_only_ = nullptr;
    QCheckBox* show_new_only_ = nullptr;
    QLabel* overlap_counts_ = nullptr;
    ChangesTableModel* changes_model_ = nullptr;
    QTableView* change_table_ = nullptr;
    OverlapTableModel* overlap_model_ = nullptr;
    QTableView* full_list_table_ = nullptr;
    QLabel* empty_label_ = nullptr;
    QPushButton* details_ = nullptr;
    QPushButton* copy_name_ = nullptr;
    QLabel* footer_ = nullptr;
    QWidget* results_group_ = nullptr;
    FolderComparePanel* folder_panel_ = nullptr;
    QPushButton* back_to_folder_ = nullptr;  // shown while a pair of a folder comparison is on screen

    std::shared_ptr<const compare::DiffReport> report_;
    bool has_run_ = false;
    std::vector<presentation::SectionSummaryRow> section_rows_;
    std::optional<compare::SectionKey> current_section_;
    bool current_comparable_ = false;
    bool full_list_supported_ = false;
    const compare::ControlOverlap* current_overlap_ = nullptr;
    std::vector<presentation::DiffChangeRow> change_rows_;
    std::vector<presentation::OverlapRow> overlap_rows_;
    TableSort<presentation::ChangeColumn> change_sort_;
    TableSort<presentation::OverlapColumn> overlap_sort_;
    ChangeFilters change_filters_;
    OverlapFilters overlap_filters_;
    bool full_list_ = false;
};

}  // namespace korvel::app
