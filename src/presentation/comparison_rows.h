#pragma once
// The Compare Models tab's display-independent logic: the rollup line, the
// bone and flex counts, model metadata, one summary row per section, the
// change rows of a section with their columns, filters, search, sorting, the
// clipboard text and the record details. Every identity text comes from the
// comparison's own display forms.

#include "compare/diff_report.h"
#include "presentation/scan_rows.h"
#include "presentation/table_columns.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::presentation {

inline constexpr std::string_view CHANGE_ADDED = "Added";
inline constexpr std::string_view CHANGE_REMOVED = "Removed";
inline constexpr std::string_view CHANGE_CHANGED = "Changed";

// STATUS_READY and STATUS_ERROR are the tabs' shared texts (scan_rows.h).
inline constexpr std::string_view STATUS_COMPARING = "Comparing models\u2026";
inline constexpr std::string_view STATUS_COMPLETE = "Comparison complete";
inline constexpr std::string_view EMPTY_BEFORE_COMPARE =
    "No comparison yet.\nChoose an old and new model, then compare.";
inline constexpr std::string_view NO_STRUCTURAL_CHANGES_TEXT =
    "No factual structural differences found in comparable sections.";
inline constexpr std::string_view NO_SECTION_SELECTED_TEXT = "Select a section on the left to view its changes.";
inline constexpr std::string_view DEFAULT_IDENTITY_COLUMN_LABEL = "Name";

inline constexpr int COMPARISON_DETAILS_WIDTH = 1020;
inline constexpr int COMPARISON_DETAILS_HEIGHT = 460;
inline constexpr int COMPARISON_DETAILS_MIN_WIDTH = 760;
inline constexpr int COMPARISON_DETAILS_MIN_HEIGHT = 320;

struct DiffRollup {
    std::int64_t total_changes = 0;
    std::int64_t affected_section_count = 0;
    std::int64_t not_comparable_count = 0;
    bool bones_comparable = false;
    std::int64_t bone_added = 0;
    std::int64_t bone_removed = 0;
    bool flex_comparable = false;
    std::int64_t flex_added = 0;
    std::int64_t flex_removed = 0;
};

struct SectionSummaryRow {
    compare::SectionKey key = compare::SectionKey::bones;
    std::string label;
    compare::SectionStatus status = compare::SECTION_COMPARABLE;
    std::string reason;
    std::int64_t added_count = 0;
    std::int64_t removed_count = 0;
    std::int64_t changed_count = 0;
    std::int64_t ambiguous_identity_count = 0;
    std::string note;

    [[nodiscard]] bool comparable() const { return status == compare::SECTION_COMPARABLE; }
    [[nodiscard]] std::int64_t total_changes() const { return added_count + removed_count + changed_count; }
};

// The record behind a change row: the added or removed record, or the whole
// changed item.
using RawItem = std::variant<compare::DiffItem, compare::ChangedItem>;

struct DiffChangeRow {
    std::string change_type;
    std::string identity;
    std::string field;      // empty for Added and Removed rows
    std::string old_value;  // value texts; empty for Added and Removed rows
    std::string new_value;
    RawItem raw_item;

    // "{field} changed" for a Changed row with a field, else empty.
    [[nodiscard]] std::string details() const;
    [[nodiscard]] std::string display_field() const;
    [[nodiscard]] std::string display_old_value() const;
    [[nodiscard]] std::string display_new_value() const;
};

// The row's text in a column: what the change table shows, and what it sorts by.
[[nodiscard]] std::string cell_text(const DiffChangeRow& row, ChangeColumn column);

[[nodiscard]] std::string format_not_comparable_reason(std::string_view reason);
[[nodiscard]] std::string section_label(compare::SectionKey section_key);

[[nodiscard]] DiffRollup compute_diff_rollup(const compare::DiffReport& report);
[[nodiscard]] std::string format_rollup_summary(const DiffRollup& rollup);

// "The old model could not be read: {reason}", one line per unread model,
// which heads the result instead of the rollup: without a model there are no
// differences to speak of. Empty when both were read.
[[nodiscard]] std::string format_unread_models_headline(const compare::DiffReport& report);
// (bones text, flex text).
[[nodiscard]] std::pair<std::string, std::string> format_bone_flex_counts(const DiffRollup& rollup);
[[nodiscard]] std::string format_model_metadata(std::string_view label, const std::optional<std::string>& model_name,
                                                const std::optional<std::int32_t>& version,
                                                const std::optional<std::string>& sha256,
                                                std::string_view hash_note = {});

[[nodiscard]] std::string identity_column_label(compare::SectionKey section_key);
[[nodiscard]] std::string display_field_label(std::string_view field_name);
[[nodiscard]] std::string display_field_value(std::string_view field_name, std::string_view value);

// Columns for the rows that the Show choices let through (absent: no rows),
// in a section or, with no section chosen, under the default identity heading.
[[nodiscard]] std::vector<TableColumn<ChangeColumn>> change_table_columns(
    std::optional<compare::SectionKey> section_key, const std::vector<DiffChangeRow>* rows = nullptr);

[[nodiscard]] std::vector<SectionSummaryRow> build_section_summaries(const compare::DiffReport& report);
[[nodiscard]] std::vector<DiffChangeRow> build_change_rows(const compare::SectionDiff& section);

[[nodiscard]] std::vector<SectionSummaryRow> filter_sections(const std::vector<SectionSummaryRow>& rows,
                                                             bool show_comparable = true,
                                                             bool show_not_comparable = true);
[[nodiscard]] std::vector<DiffChangeRow> filter_change_rows(const std::vector<DiffChangeRow>& rows,
                                                            std::string_view search_text = {}, bool show_added = true,
                                                            bool show_removed = true, bool show_changed = true);
[[nodiscard]] std::vector<DiffChangeRow> sort_change_rows(const std::vector<DiffChangeRow>& rows, ChangeColumn column,
                                                          bool reverse = false);
[[nodiscard]] std::string change_rows_to_clipboard_names(const std::vector<DiffChangeRow>& rows);

// The (label, value) pairs of the record details view.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> describe_record(
    const RawItem& item, std::string_view identity_label = "identity");

}  // namespace korvel::presentation
