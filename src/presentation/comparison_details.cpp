/*
 * Builds the titles and plain-text bodies of the comparison dialogs from a diff report or from one
 * table row. The wording of metadata, field labels and values comes from the helpers in
 * comparison_rows, so dialogs and tables show the same terms.
 */
#include "presentation/comparison_details.h"

#include "common/path_text.h"

namespace korvel::presentation {

using common::path_text;

std::string comparison_hash_note(const compare::DiffReport& report) {
    // With either digest missing nothing can be said about a change, and format_model_metadata
    // adds no note for an empty string.
    if (!report.old_sha256 || !report.new_sha256) {
        return {};
    }
    return *report.old_sha256 == *report.new_sha256 ? "(SHA-256 unchanged)" : "(SHA-256 changed)";
}

std::string format_comparison_details_text(const compare::DiffReport& report) {
    std::string text = "Old path:\n  " + path_text(report.old_path) + "\n\n";
    text += format_model_metadata("Old Model", report.old_model_name, report.old_version, report.old_sha256);
    // The metadata block ends without a newline, so the blank line before the next heading is
    // added here.
    text += "\n\nNew path:\n  " + path_text(report.new_path) + "\n\n";
    text += format_model_metadata("New Model", report.new_model_name, report.new_version, report.new_sha256,
                                  comparison_hash_note(report));
    return text;
}

std::string change_details_title(const DiffChangeRow& row) { return "Details -- " + row.identity; }

std::string format_change_details_text(const DiffChangeRow& row, compare::SectionKey section_key) {
    std::string text = row.change_type + ": " + row.identity + "\n";
    // The raw item is the whole record, so a row for one changed field still lists all changed
    // fields of its item. Each line begins with a newline, which leaves a blank line under the
    // heading and none at the end.
    for (const auto& [label, value] : describe_record(row.raw_item, identity_column_label(section_key))) {
        text += "\n" + label + ": " + value;
    }
    return text;
}

std::string overlap_details_title(const OverlapRow& row) { return "Details -- " + row.literal; }

std::string format_overlap_details_text(const OverlapRow& row, compare::SectionKey section_key) {
    return identity_column_label(section_key) + ":\n  " + row.literal + "\n\nFound in: " + row.presence;
}

}  // namespace korvel::presentation
