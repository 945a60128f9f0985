/*
 * Derives what the scan tables show from a scan report: rows, cell texts, filters, sort orders,
 * labels and summaries. The build functions turn the report into rows, and filtering and sorting
 * then work on those rows without going back to it. Model rows can also be filtered and sorted
 * through pointers, which avoids copies but ties the result to the vector the rows live in; the
 * by-value functions wrap these. Counts and versions are held as display text, so sorting by them
 * parses the cells back into numbers.
 */
#include "presentation/scan_rows.h"

#include "common/path_text.h"
#include "common/text_forms.h"
#include "common/unicode.h"

#include <algorithm>
#include <charconv>

namespace korvel::presentation {

namespace fs = std::filesystem;

namespace {

// A Master state's short label (filtering, sorting) and long display text.
struct MatchTexts {
    std::string_view label;
    std::string_view display;
};

// The exact state leaves the switch and is returned below it. Without a default label, the
// compiler can point out a state that is added later and not handled.
MatchTexts match_texts(scan::MasterMatch state) {
    switch (state) {
        case scan::MasterMatch::case_only:
            return {"Case mismatch", "Case mismatch \u2014 capitalization differs"};
        case scan::MasterMatch::missing:
            return {"Missing", "Missing \u2014 not in Master"};
        case scan::MasterMatch::exact:
            break;
    }
    return {"Exact", "Exact \u2014 exact name found"};
}

// A model status's label and its issue label, which only ever names a
// problem.
struct StatusTexts {
    std::string_view label;
    std::string_view issue;
};

StatusTexts status_texts(scan::ParseStatus status) {
    switch (status) {
        case scan::ParseStatus::incomplete:
            return {"Incomplete", "Flex data unavailable"};
        case scan::ParseStatus::unsupported_version:
            return {"Unsupported", "Unsupported MDL version"};
        case scan::ParseStatus::failed:
            return {"Failed", "Read failed"};
        case scan::ParseStatus::ok:
            break;
    }
    // The empty issue text means that there is no problem; any_model_rows_have_issue tests for
    // exactly that.
    return {"Complete", ""};
}

// The number of models that fit the minimum dialog height, and the height added for each model
// beyond it.
constexpr int CONTROL_DETAILS_BASE_MODELS = 6;
constexpr int CONTROL_DETAILS_STEP = 8;

// Accepts both separators on every platform. A text without one is a single component and is
// returned whole.
std::string_view last_component(std::string_view path_text) {
    const auto separator = path_text.find_last_of("/\\");
    return separator == std::string_view::npos ? path_text : path_text.substr(separator + 1);
}

std::string_view without_last_component(std::string_view path_text) {
    const auto separator = path_text.find_last_of("/\\");
    // Without a separator there is no parent, so the result is empty rather than the name itself.
    return separator == std::string_view::npos ? std::string_view() : path_text.substr(0, separator);
}

// Prepares a search text for lowered_contains, which expects its needle already lower-cased. A
// search of white space alone becomes empty, and the filters then skip the text test.
std::string folded_needle(std::string_view search_text) {
    return common::to_lower(common::strip_white_space(search_text));
}

bool is_ascii(std::string_view text) {
    // The cast matters where char is signed: a byte of 0x80 or above would be negative there and
    // pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the lower-cased text contains the (already lower-cased) needle.
// ASCII texts, nearly all of them, are compared in place without a copy.
bool lowered_contains(std::string_view text, std::string_view needle) {
    if (!is_ascii(text)) {
        return common::to_lower(text).find(needle) != std::string::npos;
    }
    // Only the text side is lowered, one character at a time, so "Head_L" contains "head" but a
    // needle with capitals would not match.
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char a, char b) { return ascii_lower(a) == b; });
    // An empty needle in an empty text makes the search return the end, which looks like a miss,
    // so that case is answered separately.
    return found != text.end() || needle.empty();
}

std::string plain_or_unavailable(bool available, std::int64_t value) {
    return available ? std::to_string(value) : std::string(UNAVAILABLE);
}

// Reverse swaps the arguments of the comparison instead of flipping the sorted list, so equal rows
// keep their incoming order in both directions. Sorting by a second column thus preserves the
// order of the first among ties.
template <typename Row, typename Less>
std::vector<Row> stable_sorted(std::vector<Row> rows, bool reverse, Less less) {
    if (reverse) {
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return less(b, a); });
    } else {
        std::stable_sort(rows.begin(), rows.end(), less);
    }
    return rows;
}

}  // namespace

const std::vector<MasterFilterOption>& master_filter_options() {
    // Built once on the first call and kept for the whole run, so references to the list stay
    // valid. The option texts are also the keys that master_filter_allows looks up.
    static const std::vector<MasterFilterOption> options = {
        {MASTER_FILTER_DEFAULT, {scan::MASTER_MATCH_MISSING, scan::MASTER_MATCH_CASE_ONLY}},
        {"Missing", {scan::MASTER_MATCH_MISSING}},
        {"Case mismatch", {scan::MASTER_MATCH_CASE_ONLY}},
        {"Exact", {scan::MASTER_MATCH_EXACT}},
        {"All controls", {scan::MASTER_MATCH_EXACT, scan::MASTER_MATCH_CASE_ONLY, scan::MASTER_MATCH_MISSING}},
    };
    return options;
}

const std::vector<TableColumn<ModelColumn>>& model_table_columns() {
    // The issue_label and problems columns are not part of this table, although cell_text and
    // sort_model_row_refs accept them.
    static const std::vector<TableColumn<ModelColumn>> columns = {
        {ModelColumn::relative_path, "Model / Relative Path", 320, true},
        {ModelColumn::version, "MDL Ver.", 70, false},
        {ModelColumn::bone_count, "Bones", 60, false},
        {ModelColumn::flex_count, "Flex Controls", 100, false},
        {ModelColumn::control_count, "Total Controls", 110, false},
    };
    return columns;
}

// True only when the file has the conventional name but its parent folder does not. A file with
// another name gives false wherever it lies. Both comparisons ignore case.
bool master_path_outside_conventional_location(std::string_view path_text) {
    if (common::to_lower(last_component(path_text)) != CONVENTIONAL_MASTER_FILENAME) {
        return false;
    }
    return common::to_lower(last_component(without_last_component(path_text))) != CONVENTIONAL_MASTER_PARENT_DIRNAME;
}

bool master_path_outside_conventional_location(const fs::path& path) {
    const std::string text = common::path_text(path);
    // The explicit view selects the text overload; a plain string converts to both a path and a
    // view, and the call would be ambiguous.
    return master_path_outside_conventional_location(std::string_view(text));
}

// No state, as when no Master result is present, gives an empty label, which sorts before the real
// ones.
std::string_view match_label(std::optional<scan::MasterMatch> state) {
    return state ? match_texts(*state).label : std::string_view();
}

std::string_view master_result_display(std::optional<scan::MasterMatch> state) {
    return state ? match_texts(*state).display : std::string_view();
}

// Options are matched by their exact text. An unknown option allows nothing, so a mistyped key
// hides every row that has a Master state.
bool master_filter_allows(scan::MasterMatch state, std::string_view option) {
    for (const MasterFilterOption& candidate : master_filter_options()) {
        if (candidate.option == option) {
            return std::find(candidate.states.begin(), candidate.states.end(), state) != candidate.states.end();
        }
    }
    return false;
}

std::string_view model_status_label(scan::ParseStatus status) { return status_texts(status).label; }

std::string_view model_issue_label(scan::ParseStatus status) { return status_texts(status).issue; }

std::string format_scanning_status(std::int64_t done, std::int64_t total) {
    return "Scanning models\u2026 " + common::grouped(done) + " / " + common::grouped(total);
}

std::string_view scan_result_empty_text(bool has_run, std::int64_t models_found, std::int64_t unique_control_count) {
    // The order of the tests matters: before a run the counts say nothing, and a scan without
    // models also has no controls, so the more basic reason has to be answered first. An empty
    // result means that there is something to show.
    if (!has_run) {
        return EMPTY_BEFORE_SCAN;
    }
    if (models_found == 0) {
        return EMPTY_NO_MDL_FILES;
    }
    if (unique_control_count == 0) {
        return EMPTY_NO_CONTROLS;
    }
    return {};
}

std::string format_model_read_issues_summary(std::int64_t incomplete, std::int64_t unsupported, std::int64_t failed) {
    // One sum covers all three kinds, so 1 incomplete and 1 failed give "2 model read issues".
    // Zero gives an empty text, not a line about no issues.
    const std::int64_t total = incomplete + unsupported + failed;
    if (total == 0) {
        return {};
    }
    return std::to_string(total) + " model read " + (total == 1 ? "issue" : "issues");
}

std::string format_unread_folders_summary(std::size_t count) {
    if (count == 0) {
        return {};
    }
    return common::grouped(static_cast<std::int64_t>(count)) + (count == 1 ? " folder" : " folders") + " not read";
}

// Gives a message only when the scan target itself is among the unread folders. An unread folder
// below the target does not count here, as the rest of the scan can still hold results.
std::optional<std::string> unreadable_target_text(const scan::ScanReport& report) {
    if (!report.target) {
        return std::nullopt;
    }
    for (const auto& [path, reason] : report.unread_folders) {
        if (path == *report.target) {
            return "Could not read the folder: " + reason;
        }
    }
    return std::nullopt;
}

// Decided by the number of models found, so a folder that holds one model counts as well as a
// single chosen file.
bool is_single_model_result(const scan::ScanReport& report) { return report.models_found == 1; }

std::vector<SummaryLine> build_scan_summary_lines(const scan::ScanReport& report, bool single_model) {
    std::vector<SummaryLine> lines;
    // With a single model the headline of totals is left out. The Master line depends only on
    // whether a summary exists, so the result can be empty.
    if (!single_model) {
        const std::int64_t controls = report.unique_control_count();
        lines.push_back({common::grouped(report.models_found) + (report.models_found == 1 ? " model" : " models") +
                             " \u00b7 " + common::grouped(controls) +
                             (controls == 1 ? " unique control" : " unique controls"),
                         true});
    }
    if (report.master_summary) {
        const scan::MasterSummary& summary = *report.master_summary;
        lines.push_back({"Master check: " + common::grouped(summary.missing) + " Missing \u00b7 " +
                             common::grouped(summary.case_only) + " Case mismatch \u00b7 " +
                             common::grouped(summary.exact) + " Exact",
                         false});
    }
    return lines;
}

std::vector<TableColumn<ControlColumn>> control_table_columns(bool is_single_model, bool has_master) {
    std::vector<TableColumn<ControlColumn>> columns = {{ControlColumn::literal, "Control Name", 190, true},
                                                       {ControlColumn::control_type, "Type", 55, false}};
    // For a single model the column would say the same in each row, so it is added only for larger
    // results. Occurrences and match are therefore optional, and callers cannot rely on fixed
    // column positions.
    if (!is_single_model) {
        columns.push_back({ControlColumn::occurrences, "Found In", 140, false});
    }
    if (has_master) {
        columns.push_back({ControlColumn::match, "Master Result", 300, false});
    }
    return columns;
}

std::string format_found_in(std::int64_t occurrences, std::int64_t models_found) {
    return common::grouped(occurrences) + " of " + common::grouped(models_found) + " models";
}

// Returns views, not copies, so the result must not outlive the texts behind the candidates.
std::vector<std::string_view> ControlRow::case_only_variants() const {
    std::vector<std::string_view> variants;
    for (const scan::MasterCandidate& candidate : case_only_candidates) {
        variants.emplace_back(candidate.variant);
    }
    return variants;
}

// Pairs each variant with its group paths in candidate order. The spans borrow the candidates'
// lists, so they stay valid only as long as those do.
std::vector<std::pair<std::string_view, std::span<const scan::GroupPath>>> ControlRow::case_only_group_paths() const {
    std::vector<std::pair<std::string_view, std::span<const scan::GroupPath>>> paths;
    for (const scan::MasterCandidate& candidate : case_only_candidates) {
        paths.emplace_back(candidate.variant, candidate.group_paths);
    }
    return paths;
}

std::vector<ControlRow> build_control_rows(const scan::ScanReport& report) {
    std::vector<ControlRow> rows;
    rows.reserve(report.controls.size());
    for (const scan::ControlEntry& entry : report.controls) {
        ControlRow row;
        row.literal = entry.literal;
        row.control_type = entry.control_type;
        row.occurrences = entry.occurrences;
        row.master_match = entry.master_match;
        row.model_paths = entry.model_paths();
        row.case_only_candidates = entry.master_candidates;
        // Group paths are taken over only for an exact match. For the other states the row's list
        // stays empty, and the exports then print an empty group field.
        if (entry.master_match == scan::MASTER_MATCH_EXACT) {
            row.master_exact_group_paths = entry.master_group_paths;
        }
        rows.push_back(row);
    }
    return rows;
}

// Keeps the rows that pass every test, in their incoming order. Type, Master filter, search text
// and model scope each apply on their own, and a test without input, such as an empty search, lets
// all rows through.
std::vector<ControlRow> filter_control_rows(const std::vector<ControlRow>& rows, std::string_view search_text,
                                            bool show_bones, bool show_flexes, std::string_view master_filter,
                                            const std::optional<fs::path>& restrict_to_model) {
    const std::string needle = folded_needle(search_text);
    const std::optional<std::string> scope =
        restrict_to_model ? std::optional(restrict_to_model->string()) : std::nullopt;
    std::vector<ControlRow> kept;
    for (const ControlRow& row : rows) {
        // Each switch hides its own type only, so a row of another type is not affected by either.
        if ((row.control_type == scan::BONE_TYPE && !show_bones) ||
            (row.control_type == scan::FLEX_TYPE && !show_flexes)) {
            continue;
        }
        // Rows without a Master state pass whatever the filter says; otherwise a scan without a
        // Master would show nothing.
        if (row.master_match && !master_filter_allows(*row.master_match, master_filter)) {
            continue;
        }
        if (!needle.empty() && !lowered_contains(row.literal, needle)) {
            continue;
        }
        // The binary search needs row.model_paths in ascending text order; in another order it
        // could miss a path that is present.
        if (scope && !std::binary_search(row.model_paths.begin(), row.model_paths.end(), std::string_view(*scope))) {
            continue;
        }
        kept.push_back(row);
    }
    return kept;
}

// Match shows the long display text here, while sort_control_rows compares the short label.
std::string cell_text(const ControlRow& row, ControlColumn column, std::int64_t models_found) {
    switch (column) {
        case ControlColumn::literal:
            return std::string(row.literal);
        case ControlColumn::control_type:
            return std::string(row.control_type);
        case ControlColumn::occurrences:
            return format_found_in(row.occurrences, models_found);
        case ControlColumn::match:
            return std::string(master_result_display(row.master_match));
    }
    return {};
}

// Found In sorts by the count and Master Result by the short label, the
// other columns by their text.
std::vector<ControlRow> sort_control_rows(std::vector<ControlRow> rows, ControlColumn column, bool reverse) {
    // Just one case runs, so moving rows in each of them is fine, and the return after the switch
    // still has them intact.
    switch (column) {
        case ControlColumn::literal:
            return stable_sorted(std::move(rows), reverse,
                                 [](const ControlRow& a, const ControlRow& b) { return a.literal < b.literal; });
        case ControlColumn::control_type:
            return stable_sorted(std::move(rows), reverse, [](const ControlRow& a, const ControlRow& b) {
                return a.control_type < b.control_type;
            });
        case ControlColumn::occurrences:
            return stable_sorted(std::move(rows), reverse, [](const ControlRow& a, const ControlRow& b) {
                return a.occurrences < b.occurrences;
            });
        case ControlColumn::match:
            return stable_sorted(std::move(rows), reverse, [](const ControlRow& a, const ControlRow& b) {
                return match_label(a.master_match) < match_label(b.master_match);
            });
    }
    return rows;
}

std::vector<ControlRow> default_sorted_control_rows(std::vector<ControlRow> rows) {
    // Most widespread controls first, then by name and type ascending. With counts 5, 9 and 9 for
    // c, b and a, the order is a, b, c.
    std::stable_sort(rows.begin(), rows.end(), [](const ControlRow& a, const ControlRow& b) {
        if (a.occurrences != b.occurrences) {
            return a.occurrences > b.occurrences;
        }
        if (a.literal != b.literal) {
            return a.literal < b.literal;
        }
        return a.control_type < b.control_type;
    });
    return rows;
}

// One name per line without a line feed at the end, so pasting a single name adds no line break.
std::string rows_to_clipboard_literals(const std::vector<ControlRow>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            out += '\n';
        }
        out += rows[i].literal;
    }
    return out;
}

// Compares whole path components, not characters: "models/ab" is not below "models/a", although
// its text starts the same way. The comparison is purely lexical and does not touch the disk.
std::optional<fs::path> path_below(const fs::path& path, const fs::path& root) {
    auto part = path.begin();
    for (const fs::path& root_part : root) {
        // A root written with a trailing separator ends in an empty component, which would match
        // nothing in the path.
        if (root_part.empty()) {
            continue;
        }
        if (part == path.end() || *part != root_part) {
            return std::nullopt;
        }
        ++part;
    }
    fs::path rest;
    for (; part != path.end(); ++part) {
        rest /= *part;
    }
    // A path equal to the root has nothing left over and does not count as lying below it.
    if (rest.empty()) {
        return std::nullopt;
    }
    return rest;
}

// Falls back to the full path when there is no root or the path lies outside it, so the text still
// identifies the model.
std::string path_within_scan(const fs::path& path, const std::optional<fs::path>& root) {
    const std::optional<fs::path> relative = root ? path_below(path, *root) : std::nullopt;
    return common::path_text(relative ? *relative : path);
}

std::vector<ModelRow> build_model_rows(const scan::ScanReport& report) {
    std::optional<fs::path> root;
    std::error_code ec;
    // The overload with an error code does not throw; a target that is a file or can no longer be
    // read leaves root empty, and rows then show full paths.
    if (report.target && fs::is_directory(*report.target, ec)) {
        root = *report.target;
    }
    std::vector<ModelRow> rows;
    rows.reserve(report.models.size());
    for (const scan::ScannedModel& model : report.models) {
        ModelRow row;
        row.path = model.path;
        row.relative_path = path_within_scan(model.path, root);
        row.version = model.mdl_version ? "v" + std::to_string(*model.mdl_version) : std::string(UNAVAILABLE);
        const bool ok = model.status == scan::PARSE_STATUS_OK;
        // Incomplete models keep their bone count, because only the flex data is missing. The
        // total includes flexes, so it is unavailable along with the flex count.
        row.bone_count = plain_or_unavailable(ok || model.status == scan::PARSE_STATUS_INCOMPLETE, model.bone_count);
        row.flex_count = plain_or_unavailable(ok, model.flex_ui_count);
        row.control_count = plain_or_unavailable(ok, model.total_control_count);
        row.issue_label = model_issue_label(model.status);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool any_model_rows_have_issue(const std::vector<ModelRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const ModelRow& row) { return !row.issue_label.empty(); });
}

// Returns pointers into rows, in row order, so the vector must outlive the result and must not be
// resized meanwhile. The allowed paths must be sorted as texts. No restriction lets every row
// through, whereas an empty list lets none through.
std::vector<const ModelRow*> filter_model_row_refs(
    const std::vector<ModelRow>& rows, std::string_view search_text,
    std::optional<std::span<const std::string_view>> restrict_to_sorted_paths) {
    const std::string needle = folded_needle(search_text);
    std::vector<const ModelRow*> kept;
    kept.reserve(rows.size());
    for (const ModelRow& row : rows) {
        if (restrict_to_sorted_paths &&
            !std::binary_search(restrict_to_sorted_paths->begin(), restrict_to_sorted_paths->end(),
                                common::path_text(row.path))) {
            continue;
        }
        // The search covers the shown relative path, so folders below the scan root can be found
        // but the root's own path is not searched.
        if (!needle.empty() && !lowered_contains(row.relative_path, needle)) {
            continue;
        }
        kept.push_back(&row);
    }
    return kept;
}

std::vector<ModelRow> filter_model_rows(const std::vector<ModelRow>& rows, std::string_view search_text,
                                        const std::optional<std::vector<fs::path>>& restrict_to_paths) {
    // The span borrows from views, and views borrow from texts, so all three are declared outside
    // the block and live until the filtering is done.
    std::optional<std::span<const std::string_view>> allowed;
    std::vector<std::string> texts;
    std::vector<std::string_view> views;
    if (restrict_to_paths) {
        for (const fs::path& path : *restrict_to_paths) {
            texts.push_back(common::path_text(path));
        }
        // Sorting has to come before the views are taken: it moves strings between slots, and a
        // view taken earlier would then show another path or stale text.
        std::sort(texts.begin(), texts.end());
        views.assign(texts.begin(), texts.end());
        allowed = views;
    }
    std::vector<ModelRow> kept;
    for (const ModelRow* row : filter_model_row_refs(rows, search_text, allowed)) {
        kept.push_back(*row);
    }
    return kept;
}

namespace {

// A count or version cell as a number for sorting; "—" and anything
// else that is not a number sorts after every number.
std::optional<std::int64_t> cell_number(std::string_view text) {
    // Version cells carry a leading v, so "v48" is read as 48. Comparing texts instead would put
    // "v10" before "v9".
    if (!text.empty() && text.front() == 'v') {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number. "12a" stops at the a and is rejected, as is a number too
    // large for 64 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Two missing numbers are equal, which keeps the ordering consistent and leaves such rows in their
// incoming order. Since stable_sorted reverses by swapping arguments, missing numbers come first
// in a reversed sort.
bool number_less(const std::optional<std::int64_t>& a, const std::optional<std::int64_t>& b) {
    if (a && b) {
        return *a < *b;
    }
    return a.has_value() && !b.has_value();
}

void sort_by_number(std::vector<const ModelRow*>& rows, ModelColumn column, bool reverse) {
    // Each cell is parsed once up front and sorted together with its row, instead of being parsed
    // again in every comparison.
    std::vector<std::pair<std::optional<std::int64_t>, const ModelRow*>> keyed;
    keyed.reserve(rows.size());
    for (const ModelRow* row : rows) {
        keyed.emplace_back(cell_number(cell_text(*row, column)), row);
    }
    keyed = stable_sorted(std::move(keyed), reverse,
                          [](const auto& a, const auto& b) { return number_less(a.first, b.first); });
    // Both lists have the same length, so the sorted pointers overwrite the old order in place.
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        rows[i] = keyed[i].second;
    }
}

// Compares the cell texts byte by byte, so capital ASCII letters come before small ones.
void sort_by_text(std::vector<const ModelRow*>& rows, ModelColumn column, bool reverse) {
    rows = stable_sorted(std::move(rows), reverse, [column](const ModelRow* a, const ModelRow* b) {
        return cell_text(*a, column) < cell_text(*b, column);
    });
}

}  // namespace

// Returns a view into the row, so it is valid only while the row exists and that field is
// unchanged. The overload for control rows builds a string instead, since some of its cells are
// composed on the fly.
std::string_view cell_text(const ModelRow& row, ModelColumn column) {
    switch (column) {
        case ModelColumn::relative_path:
            return row.relative_path;
        case ModelColumn::version:
            return row.version;
        case ModelColumn::bone_count:
            return row.bone_count;
        case ModelColumn::flex_count:
            return row.flex_count;
        case ModelColumn::control_count:
            return row.control_count;
        case ModelColumn::issue_label:
            return row.issue_label;
        case ModelColumn::problems:
            return row.problems;
    }
    return {};
}

// Reorders the pointers only; the rows themselves neither move nor change. Columns with counts or
// versions are sorted as numbers, the others as text.
void sort_model_row_refs(std::vector<const ModelRow*>& rows, ModelColumn column, bool reverse) {
    switch (column) {
        case ModelColumn::relative_path:
        case ModelColumn::issue_label:
            sort_by_text(rows, column, reverse);
            return;
        case ModelColumn::version:
        case ModelColumn::bone_count:
        case ModelColumn::flex_count:
        case ModelColumn::control_count:
        case ModelColumn::problems:
            sort_by_number(rows, column, reverse);
            return;
    }
}

std::vector<ModelRow> sort_model_rows(std::vector<ModelRow> rows, ModelColumn column, bool reverse) {
    // Sorts pointers and copies each row once at the end, instead of moving whole rows around
    // during the sort. The pointers refer to the rows parameter, which lives until the function
    // returns.
    std::vector<const ModelRow*> refs;
    refs.reserve(rows.size());
    for (const ModelRow& row : rows) {
        refs.push_back(&row);
    }
    sort_model_row_refs(refs, column, reverse);
    std::vector<ModelRow> sorted;
    sorted.reserve(rows.size());
    for (const ModelRow* row : refs) {
        sorted.push_back(*row);
    }
    return sorted;
}

std::string format_controls_scope_header(std::string_view relative_path) {
    return "Controls in " + std::string(relative_path);
}

std::string format_models_scope_header(std::string_view literal) {
    return "Models containing \"" + std::string(literal) + "\"";
}

std::string_view controls_tab_label(bool has_model_scope) {
    return has_model_scope ? CONTROLS_TAB_LABEL_MODEL_SCOPE : CONTROLS_TAB_LABEL_DEFAULT;
}

// The two tabs narrow each other: a chosen control scopes the models tab, as a chosen model scopes
// the controls tab.
std::string_view models_tab_label(bool has_control_scope) {
    return has_control_scope ? MODELS_TAB_LABEL_CONTROL_SCOPE : MODELS_TAB_LABEL_DEFAULT;
}

// The scope changes only the wording. The caller has to pass a total that fits it, such as 12 of
// 340 controls in one model.
std::string format_controls_count_footer(std::int64_t shown, std::int64_t total, bool scoped) {
    return common::grouped(shown) + " shown / " + common::grouped(total) +
           (scoped ? " controls in this model" : " total controls");
}

std::string format_models_count_footer(std::int64_t shown, std::int64_t total, bool scoped) {
    return common::grouped(shown) + " shown / " + common::grouped(total) +
           (scoped ? " models containing this control" : " total models");
}

std::pair<int, int> control_details_dialog_size(std::int64_t model_count) {
    // Up to six models add nothing, because the difference is held at zero. Ten models give 4
    // extra and so 32 on top of the minimum height, until the maximum caps it. The width is fixed.
    const std::int64_t extra = std::max<std::int64_t>(0, model_count - CONTROL_DETAILS_BASE_MODELS);
    const std::int64_t height =
        std::min<std::int64_t>(CONTROL_DETAILS_MAX_HEIGHT, CONTROL_DETAILS_MIN_HEIGHT + extra * CONTROL_DETAILS_STEP);
    return {CONTROL_DETAILS_MIN_WIDTH, static_cast<int>(height)};
}

// Both name and type must match, since a bone and a flex can share a name. The first matching
// entry decides, and an unknown control gives an empty list.
std::vector<fs::path> models_containing_control(const scan::ScanReport& report, std::string_view literal,
                                                std::string_view control_type) {
    for (const scan::ControlEntry& entry : report.controls) {
        if (entry.literal == literal && entry.control_type == control_type) {
            // The views in texts depend on this object, so it is held in a variable until the
            // paths have been built from them.
            const common::PooledTexts paths = entry.model_paths();
            std::vector<std::string_view> texts(paths.begin(), paths.end());
            std::stable_sort(texts.begin(), texts.end());
            return {texts.begin(), texts.end()};
        }
    }
    return {};
}

// Only the exact spelling of the path in the report is found: "a/b" and "a//b" differ here. An
// unknown path gives an empty list, the same as a model without controls.
std::vector<scan::ControlIdentity> controls_in_model(const scan::ScanReport& report, const fs::path& path) {
    // The report's own path texts: compared as texts, not component by component.
    for (const scan::ScannedModel& model : report.models) {
        if (model.path.native() == path.native()) {
            return model.controls();
        }
    }
    return {};
}

// File name and version come first, then lines that depend on the status. Numbers are given only
// as far as the model was read: all three when complete, bones alone when incomplete, none
// otherwise.
std::vector<std::string> format_single_model_summary(const scan::ScannedModel& model) {
    std::vector<std::string> lines;
    lines.push_back(common::path_text(model.path.filename()));
    lines.push_back(model.mdl_version ? "MDL v" + std::to_string(*model.mdl_version) : "MDL version unknown");
    if (model.status == scan::PARSE_STATUS_OK) {
        lines.push_back(std::to_string(model.bone_count) + " bones \u00b7 " + std::to_string(model.flex_ui_count) +
                        " flex controls \u00b7 " + std::to_string(model.total_control_count) + " total controls");
    } else if (model.status == scan::PARSE_STATUS_INCOMPLETE) {
        lines.push_back(std::to_string(model.bone_count) + " bones \u00b7 flex controls unavailable");
        lines.emplace_back("Flex data unavailable");
    } else {
        const std::string_view issue = model_issue_label(model.status);
        // The issue text says more than the status label and is preferred; the label steps in when
        // a status has no issue text.
        lines.emplace_back(issue.empty() ? model_status_label(model.status) : issue);
        if (!model.status_detail.empty()) {
            lines.push_back(model.status_detail);
        }
    }
    return lines;
}

std::string_view show_in_folder_failure_text(common::Platform platform) {
    return platform == common::Platform::windows ? "Could not open File Explorer:" : "Could not open the file manager:";
}

// Returns the program and its argument as separate entries, so a path with spaces needs no quoting
// at this level. Windows selects the file itself, while the other branch opens the folder that
// holds it.
std::vector<std::string> show_in_folder_command(const fs::path& path, common::Platform platform) {
    if (platform == common::Platform::windows) {
        // Explorer takes the path in the system's own form, with backslashes.
        return {"explorer", "/select," + common::path_text(fs::path(path).make_preferred())};
    }
    const fs::path folder = path.parent_path();
    // A bare file name has no parent path, so the current folder is opened instead of passing an
    // empty argument.
    return {"xdg-open", folder.empty() ? std::string(".") : common::path_text(folder)};
}

}  // namespace korvel::presentation
