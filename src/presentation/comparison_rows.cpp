/*
 * Turns a diff report into the rows, columns and summary texts that the comparison views show.
 * build_change_rows flattens one section into DiffChangeRow values, which are then filtered,
 * sorted, laid out by change_table_columns or copied as names; each row carries its raw item so
 * that describe_record can expand it later. Rows hold field names and values as the diff gives
 * them, and friendlier labels are applied only on display. compute_diff_rollup condenses the whole
 * report into counts that the format functions put into words.
 */
#include "presentation/comparison_rows.h"

#include "common/text_forms.h"
#include "common/unicode.h"
#include "common/value.h"
#include "compare/diff_engine.h"
#include "compare/item_records.h"
#include "compare/sections.h"
#include "compare/snapshot.h"

#include <algorithm>
#include <array>

namespace korvel::presentation {

namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// A field missing from this table is shown under its own name.
constexpr std::array<Pair, 3> FIELD_LABELS{{
    {"stereo", "Type"},
    {"parent", "Parent Bone"},
    {"remap_type", "Flex Remap"},
}};

struct FieldValueLabel {
    std::string_view field;
    std::string_view value;
    std::string_view shown;
};

// Matching is exact, case included, against text already rendered by value_text. The field is part
// of the key, so "True" becomes "Stereo" only under stereo and stays "True" elsewhere.
constexpr std::array<FieldValueLabel, 6> FIELD_VALUE_LABELS{{
    {"stereo", "False", "Mono"},
    {"stereo", "True", "Stereo"},
    {"remap_type", "PASSTHRU", "Passthru"},
    {"remap_type", "2WAY", "2-Way"},
    {"remap_type", "NWAY", "N-Way"},
    {"remap_type", "EYELID", "Eyelid"},
}};

// Linear scan in which the first match wins; nothing found is left for the caller to replace with
// a fallback.
template <std::size_t N>
std::optional<std::string> look_up(const std::array<Pair, N>& table, std::string_view key) {
    for (const auto& [k, v] : table) {
        if (k == key) {
            return std::string(v);
        }
    }
    return std::nullopt;
}

// "n noun" with an s appended unless n is 1.
std::string counted(std::int64_t n, std::string_view noun) {
    std::string out = std::to_string(n) + " " + std::string(noun);
    if (n != 1) {
        out += 's';
    }
    return out;
}

// The flag is tested first because the rollup fills no counts for a section that cannot be
// compared, and zeros would read as "nothing changed".
std::string added_removed_text(bool comparable, std::int64_t added, std::int64_t removed) {
    if (!comparable) {
        return "not comparable";
    }
    return std::to_string(added) + " added \u00b7 " + std::to_string(removed) + " removed";
}

// Added and removed items have no single field, so field and both values stay empty and details()
// gives nothing for them.
DiffChangeRow item_row(std::string_view change_type, const compare::DiffItem& item) {
    return DiffChangeRow{std::string(change_type), compare::display_name(item), {}, {}, {}, RawItem(item)};
}

std::vector<std::pair<std::string, std::string>> describe_changed(const compare::ChangedItem& item,
                                                                  std::string_view identity_label) {
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.emplace_back(std::string(identity_label), common::identity_display(item.identity));
    // Each changed field adds two pairs after the identity. A stereo change rendered as False to
    // True gives "Type (old)" with "Mono", then "Type (new)" with "Stereo".
    for (const compare::FieldChange& change : item.changed_fields) {
        const std::string label = display_field_label(change.field);
        pairs.emplace_back(label + " (old)", display_field_value(change.field, common::value_text(change.old_value)));
        pairs.emplace_back(label + " (new)", display_field_value(change.field, common::value_text(change.new_value)));
    }
    return pairs;
}

std::vector<std::pair<std::string, std::string>> describe_item(const compare::DiffItem& item) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // An item can yield several records; their fields go into one flat list in order, so a name
    // may occur more than once. Names and values are not passed through the display tables here.
    for (const common::Record& record : compare::item_records(item)) {
        for (const auto& [name, value] : record.fields) {
            pairs.emplace_back(name, common::value_text(value));
        }
    }
    return pairs;
}

}  // namespace

std::string DiffChangeRow::details() const {
    if (change_type == CHANGE_CHANGED && !field.empty()) {
        return field + " changed";
    }
    return {};
}

std::string DiffChangeRow::display_field() const { return display_field_label(field); }

std::string DiffChangeRow::display_old_value() const { return display_field_value(field, old_value); }

std::string DiffChangeRow::display_new_value() const { return display_field_value(field, new_value); }

// The first five columns give the stored text and the display_ ones the relabelled text, so
// sorting by old_value and by display_old_value can give different orders.
std::string cell_text(const DiffChangeRow& row, ChangeColumn column) {
    switch (column) {
        case ChangeColumn::change_type:
            return row.change_type;
        case ChangeColumn::identity:
            return row.identity;
        case ChangeColumn::field:
            return row.field;
        case ChangeColumn::old_value:
            return row.old_value;
        case ChangeColumn::new_value:
            return row.new_value;
        case ChangeColumn::details:
            return row.details();
        case ChangeColumn::display_field:
            return row.display_field();
        case ChangeColumn::display_old_value:
            return row.display_old_value();
        case ChangeColumn::display_new_value:
            return row.display_new_value();
    }
    return {};
}

std::string format_not_comparable_reason(std::string_view reason) {
    if (reason.empty()) {
        return "Not comparable.";
    }
    return "Not comparable \u2014 " + std::string(reason);
}

std::string section_label(compare::SectionKey section_key) {
    return std::string(compare::section_names(section_key).label);
}

DiffRollup compute_diff_rollup(const compare::DiffReport& report) {
    DiffRollup rollup;
    for (const auto& [key, section] : report.sections) {
        // Sections that cannot be compared are counted apart and skipped, so the change totals
        // cover comparable sections only.
        if (!section.comparable()) {
            ++rollup.not_comparable_count;
            continue;
        }
        const std::int64_t entries = section.change_count();
        rollup.total_changes += entries;
        if (entries != 0) {
            ++rollup.affected_section_count;
        }
    }
    // The lookup may give null, hence the test before use. When the section is absent or not
    // comparable the flag is not set, and format_bone_flex_counts then says "not comparable".
    // Changed entries are not part of these two counts.
    if (const compare::SectionDiff* bones = report.section(compare::SectionKey::bones); bones && bones->comparable()) {
        rollup.bones_comparable = true;
        rollup.bone_added = static_cast<std::int64_t>(bones->added.size());
        rollup.bone_removed = static_cast<std::int64_t>(bones->removed.size());
    }
    if (const compare::SectionDiff* flex = report.section(compare::SectionKey::flex_ui); flex && flex->comparable()) {
        rollup.flex_comparable = true;
        rollup.flex_added = static_cast<std::int64_t>(flex->added.size());
        rollup.flex_removed = static_cast<std::int64_t>(flex->removed.size());
    }
    return rollup;
}

std::string format_rollup_summary(const DiffRollup& rollup) {
    constexpr std::string_view dot = " \u00b7 ";
    const std::int64_t n = rollup.not_comparable_count;
    // Sections that could not be compared are still mentioned here, so that "no changes" is not
    // taken to cover them.
    if (rollup.total_changes == 0) {
        std::string out(NO_STRUCTURAL_CHANGES_TEXT);
        if (n != 0) {
            out += std::string(dot) + counted(n, "section") + " not comparable";
        }
        return out;
    }
    // For 3 changes in 1 section with 2 sections not comparable this gives "3 structural changes ·
    // 1 section affected · 2 not comparable".
    std::string out = counted(rollup.total_changes, "structural change");
    out += std::string(dot) + counted(rollup.affected_section_count, "section") + " affected";
    if (n != 0) {
        out += std::string(dot) + std::to_string(n) + " not comparable";
    }
    return out;
}

// One line per unread model, so two when neither side could be read and an empty text when both
// could.
std::string format_unread_models_headline(const compare::DiffReport& report) {
    std::vector<std::string> lines;
    for (const compare::UnreadModel& model : compare::unread_models(report)) {
        lines.push_back("The " + std::string(model.side) +
                        " model could not be read: " + model.snapshot->header.message);
    }
    return common::join(lines, "\n");
}

// Bones come first and flex second; both are plain strings, so callers depend on this order.
std::pair<std::string, std::string> format_bone_flex_counts(const DiffRollup& rollup) {
    return {added_removed_text(rollup.bones_comparable, rollup.bone_added, rollup.bone_removed),
            added_removed_text(rollup.flex_comparable, rollup.flex_added, rollup.flex_removed)};
}

std::string format_model_metadata(std::string_view label, const std::optional<std::string>& model_name,
                                  const std::optional<std::int32_t>& version, const std::optional<std::string>& sha256,
                                  std::string_view hash_note) {
    std::string out(label);
    out += "\nInternal name: " + common::value_text(common::Value(model_name));
    out += "\nVersion: v" + common::value_text(common::Value(version));
    out += "\nSHA-256: " + common::value_text(common::Value(sha256));
    // The note continues the SHA-256 line, so that line must stay last in the block.
    if (!hash_note.empty()) {
        out += "  " + std::string(hash_note);
    }
    return out;
}

// Sections without an identity label of their own fall back to the default heading.
std::string identity_column_label(compare::SectionKey section_key) {
    const std::string_view label = compare::section_names(section_key).identity_label;
    return std::string(label.empty() ? DEFAULT_IDENTITY_COLUMN_LABEL : label);
}

std::string display_field_label(std::string_view field_name) {
    return look_up(FIELD_LABELS, field_name).value_or(std::string(field_name));
}

std::string display_field_value(std::string_view field_name, std::string_view value) {
    for (const auto& label : FIELD_VALUE_LABELS) {
        if (label.field == field_name && label.value == value) {
            return std::string(label.shown);
        }
    }
    return std::string(value);
}

std::vector<TableColumn<ChangeColumn>> change_table_columns(std::optional<compare::SectionKey> section_key,
                                                            const std::vector<DiffChangeRow>* rows) {
    using enum ChangeColumn;
    // An empty section key equals neither bones nor hierarchy, so it falls through to the general
    // layouts below, where it gets the default heading.
    if (section_key == compare::SectionKey::bones) {
        return {{change_type, "Change", 90, false}, {identity, "Bone Name", 400, true}};
    }
    if (section_key == compare::SectionKey::hierarchy) {
        return {{identity, "Bone Name", 220, true},
                {old_value, "Old Parent", 220, true},
                {new_value, "New Parent", 220, true}};
    }
    const std::string heading =
        section_key ? identity_column_label(*section_key) : std::string(DEFAULT_IDENTITY_COLUMN_LABEL);
    // The general layout depends on the kinds of row present. Only changed rows give the four
    // columns with old and new values; a mix gives a Details column; no changed rows, an empty
    // list or a null pointer give just change and identity.
    bool any_changed = false;
    bool any_other = false;
    if (rows != nullptr) {
        for (const DiffChangeRow& row : *rows) {
            (row.change_type == CHANGE_CHANGED ? any_changed : any_other) = true;
        }
    }
    if (any_changed && !any_other) {
        return {{identity, heading, 200, true},
                {display_field, "What Changed", 140, false},
                {display_old_value, "Old Value", 220, true},
                {display_new_value, "New Value", 220, true}};
    }
    // In a mixed table the value columns would be blank for added and removed rows, so details()
    // names the changed field instead.
    if (any_changed) {
        return {{change_type, "Change", 90, false}, {identity, heading, 260, true}, {details, "Details", 260, true}};
    }
    return {{change_type, "Change", 90, false}, {identity, heading, 400, true}};
}

// Sections that cannot be compared get a row too, with their status and reason; filter_sections
// can hide them later.
std::vector<SectionSummaryRow> build_section_summaries(const compare::DiffReport& report) {
    std::vector<SectionSummaryRow> rows;
    for (const auto& [key, section] : report.sections) {
        rows.push_back(SectionSummaryRow{
            key, section_label(key), section.status, section.reason, static_cast<std::int64_t>(section.added.size()),
            static_cast<std::int64_t>(section.removed.size()), static_cast<std::int64_t>(section.changed.size()),
            section.ambiguous_identity_count, section.note});
    }
    return rows;
}

std::vector<DiffChangeRow> build_change_rows(const compare::SectionDiff& section) {
    std::vector<DiffChangeRow> rows;
    for (const compare::DiffItem& item : section.added) {
        rows.push_back(item_row(CHANGE_ADDED, item));
    }
    for (const compare::DiffItem& item : section.removed) {
        rows.push_back(item_row(CHANGE_REMOVED, item));
    }
    for (const compare::ChangedItem& item : section.changed) {
        const std::string identity = common::identity_display(item.identity);
        // One row per changed field: an item with 3 changed fields gives 3 rows with the same
        // identity, so the row count can exceed the number of changed items. Each of them carries
        // the whole item.
        for (const compare::FieldChange& change : item.changed_fields) {
            rows.push_back(DiffChangeRow{std::string(CHANGE_CHANGED), identity, change.field,
                                         common::value_text(change.old_value), common::value_text(change.new_value),
                                         RawItem(item)});
        }
    }
    return rows;
}

std::vector<SectionSummaryRow> filter_sections(const std::vector<SectionSummaryRow>& rows, bool show_comparable,
                                               bool show_not_comparable) {
    std::vector<SectionSummaryRow> out;
    for (const SectionSummaryRow& row : rows) {
        // The row's own state picks which of the two switches decides, so with both off nothing is
        // kept.
        if (row.comparable() ? show_comparable : show_not_comparable) {
            out.push_back(row);
        }
    }
    return out;
}

std::vector<DiffChangeRow> filter_change_rows(const std::vector<DiffChangeRow>& rows, std::string_view search_text,
                                              bool show_added, bool show_removed, bool show_changed) {
    // Trimmed and lowercased once for all rows; a search of blanks only becomes empty and filters
    // nothing.
    const std::string needle = common::to_lower(common::strip_white_space(search_text));
    std::vector<DiffChangeRow> out;
    for (const DiffChangeRow& row : rows) {
        const bool allowed = (row.change_type == CHANGE_ADDED && show_added) ||
                             (row.change_type == CHANGE_REMOVED && show_removed) ||
                             (row.change_type == CHANGE_CHANGED && show_changed);
        if (!allowed) {
            continue;
        }
        if (!needle.empty()) {
            // The search runs over the stored values, not the display labels, so "false" finds a
            // stereo row whose old value is shown as "Mono". The parts are joined by spaces, so "1
            // 2" also matches a row going from 1 to 2.
            const std::string haystack =
                common::to_lower(row.identity + " " + row.field + " " + row.old_value + " " + row.new_value);
            if (haystack.find(needle) == std::string::npos) {
                continue;
            }
        }
        out.push_back(row);
    }
    return out;
}

std::vector<DiffChangeRow> sort_change_rows(const std::vector<DiffChangeRow>& rows, ChangeColumn column, bool reverse) {
    // Each sort key is built once per row rather than in every comparison. The pointers refer into
    // the caller's rows, which stay untouched while the result is copied out.
    std::vector<std::pair<std::string, const DiffChangeRow*>> keyed;
    keyed.reserve(rows.size());
    for (const DiffChangeRow& row : rows) {
        keyed.emplace_back(cell_text(row, column), &row);
    }
    // Keys compare as text, so "10" sorts before "9". Descending order swaps the operands instead
    // of reversing the result, which keeps rows with equal keys in their incoming order in both
    // directions.
    std::stable_sort(keyed.begin(), keyed.end(), [reverse](const auto& a, const auto& b) {
        return reverse ? b.first < a.first : a.first < b.first;
    });
    std::vector<DiffChangeRow> out;
    out.reserve(rows.size());
    for (const auto& entry : keyed) {
        out.push_back(*entry.second);
    }
    return out;
}

// One line per row without merging, so an item with two changed fields in the list appears twice.
std::string change_rows_to_clipboard_names(const std::vector<DiffChangeRow>& rows) {
    std::vector<std::string> names;
    names.reserve(rows.size());
    for (const DiffChangeRow& row : rows) {
        names.push_back(row.identity);
    }
    return common::join(names, "\n");
}

// The identity label is used only for changed items, since the fields of other items already have
// names. Anything that is not a ChangedItem must hold a DiffItem, or std::get throws.
std::vector<std::pair<std::string, std::string>> describe_record(const RawItem& item, std::string_view identity_label) {
    if (const auto* changed = std::get_if<compare::ChangedItem>(&item)) {
        return describe_changed(*changed, identity_label);
    }
    return describe_item(std::get<compare::DiffItem>(item));
}

}  // namespace korvel::presentation
