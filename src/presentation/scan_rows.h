#pragma once
// The display-independent presentation of a scan: fixed texts and labels,
// the rows of the Controls and Models tables with their filters and sort
// orders, summary lines, footers, scope headings, provenance navigation, the
// control details dialog's size and the show-in-folder command.
//
// Rows view texts owned by their ScanReport (its shared text pool and
// records): they stay valid as long as that report lives.

#include "common/platform.h"
#include "presentation/table_columns.h"
#include "scan/scan.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::presentation {

inline constexpr std::string_view CONVENTIONAL_MASTER_FILENAME = "sfm_defaultanimationgroups.txt";
inline constexpr std::string_view CONVENTIONAL_MASTER_PARENT_DIRNAME = "cfg";
inline constexpr std::string_view MASTER_HELPER_TEXT =
    "sfm_defaultanimationgroups.txt \u00b7 normally under game\\usermod\\cfg\\";
inline constexpr std::string_view MASTER_OUTSIDE_CFG_NOTICE =
    "Selected Master is outside SFM's usual game\\usermod\\cfg\\ folder.";
inline constexpr std::string_view UNAVAILABLE = "\u2014";
inline constexpr std::string_view STATUS_READY = "Ready";
inline constexpr std::string_view STATUS_DISCOVERING = "Discovering models\u2026";
inline constexpr std::string_view STATUS_ERROR = "Error";
inline constexpr std::string_view EMPTY_BEFORE_SCAN =
    "No scan results yet.\nChoose a model or folder above, then scan.";
inline constexpr std::string_view EMPTY_NO_MDL_FILES = "No .mdl files were found in the selected folder.";
inline constexpr std::string_view EMPTY_SCANNING = "Scanning\u2026";
inline constexpr std::string_view UNREAD_FOLDERS_TAB_NAME = "Folders not read";
inline constexpr std::string_view EMPTY_NO_CONTROLS = "No bone or flex controls found.";
inline constexpr std::string_view SEARCH_CONTROLS_LABEL = "Search controls:";
inline constexpr std::string_view SEARCH_MODELS_LABEL = "Search models:";
inline constexpr std::string_view MASTER_RESULT_FILTER_LABEL = "Master result:";
inline constexpr std::string_view CONTROLS_TAB_LABEL_DEFAULT = "Controls Found";
inline constexpr std::string_view CONTROLS_TAB_LABEL_MODEL_SCOPE = "Model Controls";
inline constexpr std::string_view MODELS_TAB_LABEL_DEFAULT = "Models Scanned";
inline constexpr std::string_view MODELS_TAB_LABEL_CONTROL_SCOPE = "Models with Control";

inline constexpr std::string_view MASTER_FILTER_DEFAULT = "Missing + case mismatch";
struct MasterFilterOption {
    std::string_view option;
    std::vector<scan::MasterMatch> states;
};
// The Master filter choices, in display order; the first is the default.
[[nodiscard]] const std::vector<MasterFilterOption>& master_filter_options();

inline constexpr int CONTROL_DETAILS_MIN_WIDTH = 1020;
inline constexpr int CONTROL_DETAILS_MIN_HEIGHT = 380;
inline constexpr int CONTROL_DETAILS_MAX_HEIGHT = 520;

[[nodiscard]] const std::vector<TableColumn<ModelColumn>>& model_table_columns();
inline const TableColumn<ModelColumn> MODEL_ISSUE_COLUMN{ModelColumn::issue_label, "Read Issue", 170, false};

// One ControlEntry as the Controls table shows it. A small value of views,
// so that filtering and sorting many rows only moves a few words each.
struct ControlRow {
    std::string_view literal;
    std::string_view control_type;
    std::int64_t occurrences = 0;
    std::optional<scan::MasterMatch> master_match;  // absent without a Master
    common::PooledTexts model_paths;                // path texts, sorted
    std::span<const scan::MasterCandidate> case_only_candidates;
    std::span<const scan::GroupPath> master_exact_group_paths;  // empty unless "EXACT"

    // The variants of the entry's Master candidates, in candidate order.
    [[nodiscard]] std::vector<std::string_view> case_only_variants() const;
    // Each candidate's variant with its group paths.
    [[nodiscard]] std::vector<std::pair<std::string_view, std::span<const scan::GroupPath>>> case_only_group_paths()
        const;
};

// One ScannedModel as the Models table shows it.
struct ModelRow {
    std::filesystem::path path;
    std::string relative_path;
    std::string version;
    std::string bone_count;
    std::string flex_count;
    std::string control_count;
    std::string issue_label;
    std::string problems;  // the health check's count, "—" when not checked; empty without a check
};

struct SummaryLine {
    std::string text;
    bool emphasized = false;
};

[[nodiscard]] bool master_path_outside_conventional_location(std::string_view path_text);
[[nodiscard]] bool master_path_outside_conventional_location(const std::filesystem::path& path);

// A Master state's short label (filtering, sorting) and its long display
// text; both empty without a state (the scan had no Master).
[[nodiscard]] std::string_view match_label(std::optional<scan::MasterMatch> state);
[[nodiscard]] std::string_view master_result_display(std::optional<scan::MasterMatch> state);
[[nodiscard]] bool master_filter_allows(scan::MasterMatch state, std::string_view option);
[[nodiscard]] std::string_view model_status_label(scan::ParseStatus status);
[[nodiscard]] std::string_view model_issue_label(scan::ParseStatus status);

[[nodiscard]] std::string format_scanning_status(std::int64_t done, std::int64_t total);
[[nodiscard]] std::string_view scan_result_empty_text(bool has_run, std::int64_t models_found,
                                                      std::int64_t unique_control_count);
[[nodiscard]] std::string format_model_read_issues_summary(std::int64_t incomplete, std::int64_t unsupported,
                                                           std::int64_t failed);
// "1 folder not read", "3 folders not read"; empty for none.
[[nodiscard]] std::string format_unread_folders_summary(std::size_t count);
// "Could not read the folder: {reason}" when the scanned folder itself could
// not be listed, which would otherwise read as a folder without models.
[[nodiscard]] std::optional<std::string> unreadable_target_text(const scan::ScanReport& report);

[[nodiscard]] bool is_single_model_result(const scan::ScanReport& report);
[[nodiscard]] std::vector<SummaryLine> build_scan_summary_lines(const scan::ScanReport& report, bool single_model);
[[nodiscard]] std::vector<TableColumn<ControlColumn>> control_table_columns(bool is_single_model, bool has_master);
[[nodiscard]] std::string format_found_in(std::int64_t occurrences, std::int64_t models_found);

[[nodiscard]] std::vector<ControlRow> build_control_rows(const scan::ScanReport& report);
[[nodiscard]] std::vector<ControlRow> filter_control_rows(
    const std::vector<ControlRow>& rows, std::string_view search_text = "", bool show_bones = true,
    bool show_flexes = true, std::string_view master_filter = MASTER_FILTER_DEFAULT,
    const std::optional<std::filesystem::path>& restrict_to_model = std::nullopt);
// The row's text in a column, as the Controls table and korvel-cli show it;
// Found In counts against `models_found`.
[[nodiscard]] std::string cell_text(const ControlRow& row, ControlColumn column, std::int64_t models_found);
[[nodiscard]] std::vector<ControlRow> sort_control_rows(std::vector<ControlRow> rows, ControlColumn column,
                                                        bool reverse = false);
[[nodiscard]] std::vector<ControlRow> default_sorted_control_rows(std::vector<ControlRow> rows);
[[nodiscard]] std::string rows_to_clipboard_literals(const std::vector<ControlRow>& rows);

// The part of `path` below `root` when it lies there, compared component by
// component (nothing is resolved on disk); absent otherwise, also for `root`
// itself.
[[nodiscard]] std::optional<std::filesystem::path> path_below(const std::filesystem::path& path,
                                                              const std::filesystem::path& root);
[[nodiscard]] std::vector<ModelRow> build_model_rows(const scan::ScanReport& report);
[[nodiscard]] bool any_model_rows_have_issue(const std::vector<ModelRow>& rows);
[[nodiscard]] std::vector<ModelRow> filter_model_rows(
    const std::vector<ModelRow>& rows, std::string_view search_text = "",
    const std::optional<std::vector<std::filesystem::path>>& restrict_to_paths = std::nullopt);
// The row's text in a column: what the Models table shows and sorts by.
[[nodiscard]] std::string_view cell_text(const ModelRow& row, ModelColumn column);
// Path, read issue: by text. Version, the three counts and problems: by number, with
// "—" after every number when ascending.
[[nodiscard]] std::vector<ModelRow> sort_model_rows(std::vector<ModelRow> rows, ModelColumn column,
                                                    bool reverse = false);
// The same filter and sort over the rows in place, for a table of tens of
// thousands of models: the kept rows are pointers into `rows`, and the
// allowed models are path texts in text order (a control's `model_paths`),
// so matching a row costs the same however many models a scope allows.
[[nodiscard]] std::vector<const ModelRow*> filter_model_row_refs(
    const std::vector<ModelRow>& rows, std::string_view search_text,
    std::optional<std::span<const std::string_view>> restrict_to_sorted_paths);
void sort_model_row_refs(std::vector<const ModelRow*>& rows, ModelColumn column, bool reverse = false);

[[nodiscard]] std::string format_controls_scope_header(std::string_view relative_path);
[[nodiscard]] std::string format_models_scope_header(std::string_view literal);
[[nodiscard]] std::string_view controls_tab_label(bool has_model_scope);
[[nodiscard]] std::string_view models_tab_label(bool has_control_scope);
[[nodiscard]] std::string format_controls_count_footer(std::int64_t shown, std::int64_t total, bool scoped);
[[nodiscard]] std::string format_models_count_footer(std::int64_t shown, std::int64_t total, bool scoped);

// (width, height) in pixels.
[[nodiscard]] std::pair<int, int> control_details_dialog_size(std::int64_t model_count);

[[nodiscard]] std::vector<std::filesystem::path> models_containing_control(const scan::ScanReport& report,
                                                                           std::string_view literal,
                                                                           std::string_view control_type);
[[nodiscard]] std::vector<scan::ControlIdentity> controls_in_model(const scan::ScanReport& report,
                                                                   const std::filesystem::path& path);

[[nodiscard]] std::vector<std::string> format_single_model_summary(const scan::ScannedModel& model);

// The argument vector that shows a file in the platform's file manager; it
// goes to process creation as it is, never through a shell.
[[nodiscard]] std::vector<std::string> show_in_folder_command(const std::filesystem::path& path,
                                                              common::Platform platform = common::current_platform());
// A model's path as a list of one scan's models shows it: relative to the
// scanned folder `root` when it lies below it (the part that tells models
// apart), else whole.
[[nodiscard]] std::string path_within_scan(const std::filesystem::path& path,
                                           const std::optional<std::filesystem::path>& root);

// The first line of the error when that command cannot be started, naming
// the platform's own file manager.
[[nodiscard]] std::string_view show_in_folder_failure_text(common::Platform platform = common::current_platform());

// Why a button is greyed while another operation of the window runs.
inline constexpr std::string_view BUSY_BUTTON_TOOLTIP = "Unavailable while a scan, comparison or SQLite export runs.";

}  // namespace korvel::presentation
