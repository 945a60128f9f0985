/*
 * Builds the report as a list of lines that the helpers append to in reading order: the two
 * models, the totals, one block per reported section, then the sections that could not be
 * compared. Each block closes with an empty line, so a block can be left out without disturbing
 * the spacing of its neighbours. The lines are joined once at the end, where the surplus line
 * feeds are trimmed.
 */
#include "presentation/comparison_txt_report.h"

#include "common/path_text.h"
#include "common/text_forms.h"
#include "common/unicode.h"
#include "common/value.h"
#include "compare/item_records.h"
#include "presentation/comparison_rows.h"

#include <string_view>
#include <utility>
#include <vector>

namespace korvel::presentation {

namespace {

using Lines = std::vector<std::string>;

void append_model(Lines& lines, std::string_view side, const std::filesystem::path& path,
                  const std::optional<std::int32_t>& version) {
    lines.push_back(std::string(side) + " Model: " + common::path_text(path.filename()));
    lines.push_back(std::string(side) + " Path: " + common::path_text(path));
    lines.push_back(std::string(side) + " MDL Version: " + common::value_text(common::Value(version)));
    lines.emplace_back();
}

// An empty list adds nothing at all, so a section without removals shows no REMOVED heading.
void append_items(Lines& lines, std::string_view title, const std::vector<compare::DiffItem>& items) {
    if (items.empty()) {
        return;
    }
    lines.emplace_back(title);
    // Builds a string of dashes as long as the title, five for "ADDED". The length is in bytes,
    // which equals the visible width only while the titles are ASCII.
    lines.emplace_back(title.size(), '-');
    for (const compare::DiffItem& item : items) {
        lines.push_back(compare::display_name(item));
    }
    lines.emplace_back();
}

void append_changed(Lines& lines, const std::vector<compare::ChangedItem>& items) {
    if (items.empty()) {
        return;
    }
    lines.emplace_back("CHANGED");
    lines.emplace_back("-------");
    for (const compare::ChangedItem& item : items) {
        lines.push_back(common::identity_display(item.identity));
        for (const compare::FieldChange& change : item.changed_fields) {
            lines.push_back("  " + display_field_label(change.field));
            lines.push_back("    Old: " + display_field_value(change.field, common::value_text(change.old_value)));
            lines.push_back("    New: " + display_field_value(change.field, common::value_text(change.new_value)));
        }
    }
    lines.emplace_back();
}

void append_section(Lines& lines, compare::SectionKey key, const compare::SectionDiff& section) {
    const std::int64_t entries = section.change_count();
    std::string heading = common::to_upper(section_label(key)) + " \u2014 " + std::to_string(entries) + " change";
    // Zero takes the plural too: "0 changes", "1 change", "2 changes".
    if (entries != 1) {
        heading += 's';
    }
    // Counted in code points because the dash in the heading takes three bytes in UTF-8 but one
    // place on screen; a byte count would make the underline too long. It has to be taken before
    // the heading is moved into the list.
    const std::size_t width = common::code_point_count(heading);
    lines.push_back(std::move(heading));
    lines.emplace_back(width, '=');
    lines.emplace_back();
    if (!section.note.empty()) {
        lines.push_back("Note: " + section.note);
        lines.emplace_back();
    }
    append_items(lines, "ADDED", section.added);
    append_items(lines, "REMOVED", section.removed);
    append_changed(lines, section.changed);
}

}  // namespace

std::string format_comparison_txt_report(const compare::DiffReport& report) {
    const DiffRollup rollup = compute_diff_rollup(report);
    Lines lines = {"COMPARISON RESULTS", std::string(18, '='), ""};
    append_model(lines, "Old", report.old_path, report.old_version);
    append_model(lines, "New", report.new_path, report.new_version);
    lines.push_back("Structural Changes: " + std::to_string(rollup.total_changes));
    lines.push_back("Sections Affected: " + std::to_string(rollup.affected_section_count));
    lines.push_back("Not Comparable: " + std::to_string(rollup.not_comparable_count));
    lines.emplace_back();

    // Held back during the loop so that these sections follow all the comparable ones instead of
    // interrupting them.
    std::vector<std::pair<std::string, std::string>> set_aside;  // (label, reason)
    for (const auto& [key, section] : report.sections) {
        if (!section.comparable()) {
            set_aside.emplace_back(section_label(key), section.reason);
            continue;
        }
        // Bones and flex_ui get their block even without changes; any other unchanged section is
        // left out.
        if (!section.has_changes() && key != compare::SectionKey::bones && key != compare::SectionKey::flex_ui) {
            continue;
        }
        append_section(lines, key, section);
    }
    if (!set_aside.empty()) {
        lines.emplace_back("NOT COMPARABLE");
        lines.emplace_back(14, '=');
        lines.emplace_back();
        for (const auto& [label, reason] : set_aside) {
            lines.push_back(label);
            lines.push_back("  " + format_not_comparable_reason(reason));
            lines.emplace_back();
        }
    }
    if (!report.any_comparable_section_has_changes()) {
        lines.emplace_back(NO_STRUCTURAL_CHANGES_TEXT);
    }
    std::string text = common::join(lines, "\n");
    // A closing block leaves an empty last line, while the sentence above does not, so the number
    // of trailing line feeds varies. Stripping them all and adding one gives the same ending in
    // both cases.
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text + "\n";
}

}  // namespace korvel::presentation
