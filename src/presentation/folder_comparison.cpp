/*
 * Turns a folder comparison into a one-line rollup, a text listing, a JSON document and the rows
 * of a table. The text and JSON forms read the pairs directly, while the table first gets rows
 * that hold finished cell texts beside numbers to sort by. Filtering and sorting then work on
 * those rows alone. The table's columns, cells and totals are all laid out in SECTION_ORDER, and a
 * section's place in it is the index that finds its cell and total.
 */
#include "presentation/folder_comparison.h"

#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "common/unicode.h"
#include "presentation/comparison_rows.h"

#include <algorithm>
#include <utility>

namespace korvel::presentation {

namespace fs = std::filesystem;
using compare::FolderComparison;
using compare::FolderPair;
using compare::PairState;

namespace {

// Wide enough for the longest state, "unreadable", and two blanks.
constexpr std::size_t STATE_WIDTH = 12;

// The numbers below a section cell's changes, for sorting.
constexpr std::int64_t NOT_COMPARABLE_TOTAL = -1;
// Kept apart from the value above so that an ascending sort puts sections that were not compared
// (-2) first, then not comparable (-1), then unchanged (0), then those with changes.
constexpr std::int64_t NOT_COMPARED_TOTAL = -2;

// The rank is the state's index in PAIR_STATES, so reordering that list also changes the table's
// default order. A state absent from the list would rank after all the others.
int state_rank(PairState state) {
    const auto found = std::find(compare::PAIR_STATES.begin(), compare::PAIR_STATES.end(), state);
    return static_cast<int>(found - compare::PAIR_STATES.begin());
}

std::string counted(std::int64_t count, std::string_view noun) {
    return common::grouped(count) + " " + std::string(noun);
}

// The state is padded to a fixed width so that the paths line up: "changed" has 7 letters and gets
// 5 blanks. An unreadable pair shows its problem in place of counts, and a pair with no detail
// ends right after its path.
std::string pair_line(const FolderPair& pair) {
    std::string line = common::pad_right(compare::pair_state_text(pair.state), STATE_WIDTH) + pair.relative_path;
    const std::string detail = pair.state == PairState::unreadable ? pair.problem : format_pair_counts(pair);
    if (!detail.empty()) {
        line += "  " + detail;
    }
    return line;
}

// An absent path becomes a default Json value, so both path keys are present for every pair,
// whichever side is missing.
common::Json optional_path(const std::optional<fs::path>& path) {
    return path ? common::Json(common::path_text(*path)) : common::Json();
}

// Writes every section the pair holds, including unchanged and not comparable ones, which
// format_pair_counts leaves out. The status tells a reader whether the counts mean anything.
common::Json sections_json(const FolderPair& pair) {
    common::Json sections = common::Json::object();
    for (const compare::SectionCounts& counts : pair.sections) {
        common::Json section = common::Json::object();
        section.set("status", compare::status_text(counts.status));
        section.set("added", counts.added);
        section.set("removed", counts.removed);
        section.set("changed", counts.changed);
        sections.set(std::string(compare::section_key_text(counts.key)), std::move(section));
    }
    return sections;
}

common::Json pair_json(const FolderPair& pair) {
    common::Json model = common::Json::object();
    model.set("relative_path", pair.relative_path);
    model.set("state", compare::pair_state_text(pair.state));
    model.set("old_path", optional_path(pair.old_path));
    model.set("new_path", optional_path(pair.new_path));
    // For the other states the "sections" key is missing altogether, not present as an empty
    // object.
    if (pair.state == PairState::changed || pair.state == PairState::unchanged) {
        model.set("sections", sections_json(pair));
    }
    return model;
}

// The section's cell and sort number in a row.
std::pair<std::string, std::int64_t> section_cell(const FolderPair& pair, compare::SectionKey key) {
    for (const compare::SectionCounts& counts : pair.sections) {
        if (counts.key != key) {
            continue;
        }
        // Tested before the counts are read, so a section that is not comparable can't pass for
        // one with zero changes.
        if (counts.status != compare::SECTION_COMPARABLE) {
            return {"not comparable", NOT_COMPARABLE_TOTAL};
        }
        return {common::change_counts_text(counts.added, counts.removed, counts.changed),
                counts.added + counts.removed + counts.changed};
    }
    // The pair has no entry for this section. The cell is blank, as for an unchanged section, and
    // only the number tells the two apart when sorting.
    return {"", NOT_COMPARED_TOTAL};
}

// Gives the index into both section_cells and section_totals. A key outside SECTION_ORDER yields
// the list's size, one past the last valid index.
std::size_t section_place(compare::SectionKey key) {
    const auto found = std::find(compare::SECTION_ORDER.begin(), compare::SECTION_ORDER.end(), key);
    return static_cast<std::size_t>(found - compare::SECTION_ORDER.begin());
}

}  // namespace

// The first four states appear even when their count is zero; only the unreadable part is dropped
// at zero.
std::string format_folder_rollup(const FolderComparison& comparison) {
    std::vector<std::string> parts;
    for (const PairState state : {PairState::changed, PairState::added, PairState::removed, PairState::unchanged}) {
        parts.push_back(counted(comparison.count(state), compare::pair_state_text(state)));
    }
    if (const std::int64_t unreadable = comparison.count(PairState::unreadable); unreadable != 0) {
        parts.push_back(counted(unreadable, compare::pair_state_text(PairState::unreadable)));
    }
    return common::join(parts, " \u00b7 ");
}

std::string format_comparing_status(std::int64_t done, std::int64_t total) {
    return "Comparing models\u2026 " + common::grouped(done) + " / " + common::grouped(total);
}

std::string format_pair_counts(const FolderPair& pair) {
    std::vector<std::string> parts;
    for (const compare::SectionCounts& counts : pair.sections) {
        const std::string text = common::change_counts_text(counts.added, counts.removed, counts.changed);
        // Skips sections that are not comparable whatever their counts, and comparable ones whose
        // counts give no text.
        if (counts.status == compare::SECTION_COMPARABLE && !text.empty()) {
            parts.push_back(std::string(compare::section_key_text(counts.key)) + " " + text);
        }
    }
    return common::join(parts, ", ");
}

// Unchanged pairs get no line but are still counted in the rollup, so a comparison without
// differences yields the rollup line alone.
std::string format_folder_comparison_text(const FolderComparison& comparison) {
    std::string text;
    for (const FolderPair& pair : comparison.pairs) {
        if (pair.state != PairState::unchanged) {
            text += pair_line(pair) + "\n";
        }
    }
    return text + format_folder_rollup(comparison) + "\n";
}

common::Json folder_comparison_to_json(const FolderComparison& comparison) {
    common::Json summary = common::Json::object();
    // All five states are written, zeros included, so the summary has the same keys for every
    // comparison.
    for (const PairState state :
         {PairState::unchanged, PairState::changed, PairState::added, PairState::removed, PairState::unreadable}) {
        summary.set(std::string(compare::pair_state_text(state)), comparison.count(state));
    }
    common::Json models = common::Json::array();
    for (const FolderPair& pair : comparison.pairs) {
        models.push(pair_json(pair));
    }
    common::Json document = common::Json::object();
    document.set("old_folder", common::path_text(comparison.old_folder));
    document.set("new_folder", common::path_text(comparison.new_folder));
    document.set("summary", std::move(summary));
    document.set("models", std::move(models));
    return document;
}

void write_folder_comparison_json(const FolderComparison& comparison, const fs::path& path) {
    common::write_text_file(path, common::to_json_text(folder_comparison_to_json(comparison)));
}

void write_folder_comparison_text(const FolderComparison& comparison, const fs::path& path) {
    common::write_text_file(path, format_folder_comparison_text(comparison));
}

// Only the last extension counts: "pairs.JSON" is exported as JSON, "pairs.json.txt" as text.
bool exports_as_json(const fs::path& path) { return common::to_lower(common::path_text(path.extension())) == ".json"; }

std::vector<TableColumn<FolderColumn>> folder_table_columns() {
    using Kind = FolderColumn::Kind;
    std::vector<TableColumn<FolderColumn>> columns{{{Kind::model}, "Model", 320, true},
                                                   {{Kind::state}, "State", 90, false}};
    for (const compare::SectionKey key : compare::SECTION_ORDER) {
        columns.push_back({{Kind::section, key}, section_label(key), 100, false});
    }
    return columns;
}

std::vector<FolderPairRow> build_folder_rows(const FolderComparison& comparison) {
    std::vector<FolderPairRow> rows;
    rows.reserve(comparison.pairs.size());
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i) {
        const FolderPair& pair = comparison.pairs[i];
        // The index is stored because filtering and sorting move rows about; it still leads back
        // to the pair in comparison.pairs afterwards.
        FolderPairRow row{i, pair.relative_path, pair.state, {}, {}, pair.has_both()};
        // Adds one cell and one total for every key, found or not, so both lists have the full
        // length and match the positions that section_place returns.
        for (const compare::SectionKey key : compare::SECTION_ORDER) {
            auto [cell, total] = section_cell(pair, key);
            row.section_cells.push_back(std::move(cell));
            row.section_totals.push_back(total);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string cell_text(const FolderPairRow& row, const FolderColumn& column) {
    switch (column.kind) {
        case FolderColumn::Kind::model:
            return row.relative_path;
        case FolderColumn::Kind::state:
            return std::string(compare::pair_state_text(row.state));
        case FolderColumn::Kind::section:
            break;
    }
    const std::size_t place = section_place(column.section);
    // A row without enough cells shows a blank here, whereas sorting such a row by a section
    // throws.
    return place < row.section_cells.size() ? row.section_cells[place] : std::string();
}

std::vector<FolderPairRow> filter_folder_rows(const std::vector<FolderPairRow>& rows, std::string_view search_text) {
    const std::string needle = common::to_lower(common::strip_white_space(search_text));
    // Blank search text, or white space alone, keeps all rows.
    if (needle.empty()) {
        return rows;
    }
    std::vector<FolderPairRow> kept;
    for (const FolderPairRow& row : rows) {
        // Path and state are searched as one string joined by a blank. The match is on any part of
        // it, so "changed" also keeps the "unchanged" rows.
        const std::string haystack =
            common::to_lower(row.relative_path + " " + std::string(compare::pair_state_text(row.state)));
        if (haystack.find(needle) != std::string::npos) {
            kept.push_back(row);
        }
    }
    return kept;
}

// Compares states only. The order by path within a state comes from the stable sort keeping the
// incoming order, so the rows must arrive sorted by path.
std::vector<FolderPairRow> default_sorted_folder_rows(std::vector<FolderPairRow> rows) {
    return sort_folder_rows(std::move(rows), {FolderColumn::Kind::state}, false);
}

std::vector<FolderPairRow> sort_folder_rows(std::vector<FolderPairRow> rows, const FolderColumn& column, bool reverse) {
    const auto less = [&column](const FolderPairRow& a, const FolderPairRow& b) {
        switch (column.kind) {
            case FolderColumn::Kind::model:
                return a.relative_path < b.relative_path;
            case FolderColumn::Kind::state:
                return state_rank(a.state) < state_rank(b.state);
            case FolderColumn::Kind::section:
                break;
        }
        const std::size_t place = section_place(column.section);
        // Compares the numbers, not the cell texts, so 10 changes sort above 9. at() throws
        // std::out_of_range if a row lacks the total.
        return a.section_totals.at(place) < b.section_totals.at(place);
    };
    // Swaps the operands instead of reversing the sorted list, so that equal rows keep their
    // incoming order in both directions. With totals a=2, b=2, c=5, ascending gives a, b, c and
    // descending gives c, a, b.
    if (reverse) {
        std::stable_sort(rows.begin(), rows.end(), [&less](const auto& a, const auto& b) { return less(b, a); });
    } else {
        std::stable_sort(rows.begin(), rows.end(), less);
    }
    return rows;
}

std::string format_folder_footer(std::size_t shown, std::size_t total) {
    return common::grouped(static_cast<std::int64_t>(shown)) + " shown / " +
           common::grouped(static_cast<std::int64_t>(total)) + " models";
}

}  // namespace korvel::presentation
