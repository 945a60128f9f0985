#pragma once
// A folder comparison as people and scripts read it: the rollup line, the
// per-section counts of a pair, the text form (one line per pair that is not
// unchanged, then the rollup), the JSON document, and the rows of the
// window's pairs table with their search and sorts.

#include "common/json.h"
#include "compare/folder_compare.h"
#include "presentation/table_columns.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::presentation {

// "14 changed · 2 added · 1 removed · 233 unchanged", then "· 1 unreadable"
// when a pair could not be compared.
[[nodiscard]] std::string format_folder_rollup(const compare::FolderComparison& comparison);

// "Comparing models… 3 / 250", the progress of a folder comparison.
[[nodiscard]] std::string format_comparing_status(std::int64_t done, std::int64_t total);

// The sections of a pair that changed, with their counts: "bones +1 −1,
// attachments −1"; empty when none did.
[[nodiscard]] std::string format_pair_counts(const compare::FolderPair& pair);

// One line per pair that is not unchanged ("changed     models/a.mdl  bones
// +1 −1"), then the rollup; ends with one line feed.
[[nodiscard]] std::string format_folder_comparison_text(const compare::FolderComparison& comparison);

// The JSON document: the folders, the summary counts, and every pair with
// its relative path, state, paths and (for compared pairs) sections.
[[nodiscard]] common::Json folder_comparison_to_json(const compare::FolderComparison& comparison);

// Writes the JSON document or the text form to `path`, replacing it; throws
// std::filesystem::filesystem_error naming the path.
void write_folder_comparison_json(const compare::FolderComparison& comparison, const std::filesystem::path& path);
void write_folder_comparison_text(const compare::FolderComparison& comparison, const std::filesystem::path& path);

// A path ending in ".json" in any letter case is exported as JSON; any other
// as the text form.
[[nodiscard]] bool exports_as_json(const std::filesystem::path& path);

// The pairs table's columns: the model, its state, then one per section in
// section order.
struct FolderColumn {
    enum class Kind : std::uint8_t { model, state, section };
    Kind kind = Kind::model;
    compare::SectionKey section = compare::SectionKey::bones;

    bool operator==(const FolderColumn&) const = default;
};

[[nodiscard]] std::vector<TableColumn<FolderColumn>> folder_table_columns();

// One row of the pairs table.
struct FolderPairRow {
    std::size_t pair_index = 0;  // the pair's place in the comparison
    std::string relative_path;
    compare::PairState state = compare::PairState::unchanged;
    // Per section in section order: "+a −r ~c", "not comparable", or empty
    // when it did not change or was not compared.
    std::vector<std::string> section_cells;
    // Per section: its changes, -1 when not comparable, -2 when not compared.
    std::vector<std::int64_t> section_totals;
    bool can_open = false;  // both models exist, so the pair can be shown
};

[[nodiscard]] std::vector<FolderPairRow> build_folder_rows(const compare::FolderComparison& comparison);
[[nodiscard]] std::string cell_text(const FolderPairRow& row, const FolderColumn& column);

// Rows whose relative path or state holds the search text (trimmed, in any
// letter case); order kept.
[[nodiscard]] std::vector<FolderPairRow> filter_folder_rows(const std::vector<FolderPairRow>& rows,
                                                            std::string_view search_text);
// Changed first, then added, removed, unreadable and unchanged, each by path.
[[nodiscard]] std::vector<FolderPairRow> default_sorted_folder_rows(std::vector<FolderPairRow> rows);
// By the column: paths as text, states in the default order, sections by
// their change count; stable both ways.
[[nodiscard]] std::vector<FolderPairRow> sort_folder_rows(std::vector<FolderPairRow> rows, const FolderColumn& column,
                                                          bool reverse);

// "{shown} shown / {total} models".
[[nodiscard]] std::string format_folder_footer(std::size_t shown, std::size_t total);

}  // namespace korvel::presentation
