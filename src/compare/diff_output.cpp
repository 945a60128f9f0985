/*
 * Renders a DiffReport as readable text or as a JSON tree, which can also be written to a file.
 * Both forms walk the sections in the report's order and name items through display_name and
 * identity_display, so an item reads the same in either. The text gives only the reason for a
 * section that is not comparable, while the JSON keeps the same keys for every section. Extraction
 * statuses, ambiguous identity counts and control overlap appear in the JSON alone.
 */
#include "compare/diff_output.h"

#include "common/path_text.h"
#include "common/text_file.h"
#include "common/text_forms.h"
#include "compare/item_records.h"
#include "compare/sections.h"

#include <utility>

namespace korvel::compare {

using common::Json;

namespace {

constexpr std::string_view NO_DIFFERENCES = "No factual structural differences found in comparable sections.";

template <typename T>
std::string text_or_none(const std::optional<T>& value) {
    // An absent value becomes None, so a missing version prints as "vNone" in the header.
    return common::value_text(common::Value(value));
}

void append_line(std::string& out, std::string_view line) {
    out += line;
    out += '\n';
}

void append_header(std::string& out, const DiffReport& report) {
    append_line(out, "OLD: " + common::path_text(report.old_path));
    append_line(out, "NEW: " + common::path_text(report.new_path));
    append_line(out, "");
    append_line(out, "OLD version: v" + text_or_none(report.old_version) + "    NEW version: v" +
                         text_or_none(report.new_version));
    append_line(out, "OLD model name: " + text_or_none(report.old_model_name) +
                         "    NEW model name: " + text_or_none(report.new_model_name));
    append_line(out, "OLD SHA-256: " + text_or_none(report.old_sha256));
    append_line(out, "NEW SHA-256: " + text_or_none(report.new_sha256));
    // The verdict needs both hashes; two absent ones would otherwise compare as equal and be
    // called unchanged.
    if (report.old_sha256 && report.new_sha256) {
        append_line(out, *report.old_sha256 != *report.new_sha256
                             ? "(SHA-256 changed -- metadata only, not itself a structural claim)"
                             : "(SHA-256 unchanged)");
    }
    append_line(out, "");
}

void append_section(std::string& out, SectionKey key, const SectionDiff& section) {
    append_line(out, section_display_name(key));
    // Leaves before the counts, since zeros here would read as a comparison that found nothing.
    if (!section.comparable()) {
        append_line(out, "Not comparable -- " + section.reason);
        append_line(out, "");
        return;
    }
    append_line(out, "Added: " + std::to_string(section.added.size()));
    append_line(out, "Removed: " + std::to_string(section.removed.size()));
    // Counts items, not fields: one item with three changed fields adds 1 here and four lines
    // below.
    append_line(out, "Changed: " + std::to_string(section.changed.size()));
    if (!section.note.empty()) {
        append_line(out, "Note: " + section.note);
    }
    append_line(out, "");
    for (const DiffItem& item : section.added) {
        append_line(out, "+ " + display_name(item));
    }
    for (const DiffItem& item : section.removed) {
        append_line(out, "- " + display_name(item));
    }
    for (const ChangedItem& item : section.changed) {
        // A changed item stands for a pair of records, so it is named by the identity they share
        // rather than by display_name.
        append_line(out, "~ " + common::identity_display(item.identity));
        for (const FieldChange& change : item.changed_fields) {
            // A field going from 3 to absent gives "    flags: 3 -> None", indented beneath its
            // item.
            append_line(out, "    " + change.field + ": " + common::value_text(change.old_value) + " -> " +
                                 common::value_text(change.new_value));
        }
    }
    append_line(out, "");
}

// Maps a value to the JSON type nearest to it, calling itself for the items of a sequence. Each
// test matches exactly one stored kind, so true stays a truth value and 1 a number. The bracket
// kind is dropped: a round and a square sequence of 1 and "a" both become [1, "a"].
Json value_json(const common::Value& value) {
    const auto& data = value.data;
    if (const auto* b = std::get_if<bool>(&data)) {
        return Json(*b);
    }
    if (const auto* i = std::get_if<std::int64_t>(&data)) {
        return Json(*i);
    }
    if (const auto* d = std::get_if<double>(&data)) {
        return Json(*d);
    }
    if (const auto* text = std::get_if<std::string>(&data)) {
        return Json(*text);
    }
    if (const auto* sequence = std::get_if<common::Sequence>(&data)) {
        Json out = Json::array();
        for (const common::Value& item : sequence->items) {
            out.push(value_json(item));
        }
        return out;
    }
    // Must come before the fallback, which would write the text "None" instead of an empty JSON
    // value.
    if (value.absent()) {
        return Json();
    }
    // Byte strings, records and paths never appear among compared fields;
    // should one, its value text keeps the document whole.
    return Json(common::value_text(value));
}

Json texts_json(const std::vector<std::string>& texts) {
    Json out = Json::array();
    for (const auto& text : texts) {
        out.push(text);
    }
    return out;
}

Json section_json(const SectionDiff& section) {
    Json added = Json::array();
    for (const DiffItem& item : section.added) {
        added.push(display_name(item));
    }
    Json removed = Json::array();
    for (const DiffItem& item : section.removed) {
        removed.push(display_name(item));
    }
    Json changed = Json::array();
    for (const ChangedItem& item : section.changed) {
        Json fields = Json::object();
        for (const FieldChange& change : item.changed_fields) {
            // Old value first, then new: a change from 3 to 4 is stored under the field's name as
            // [3, 4].
            fields.set(change.field, Json(Json::Array{value_json(change.old_value), value_json(change.new_value)}));
        }
        Json entry = Json::object();
        entry.set("identity", common::identity_display(item.identity));
        entry.set("changed_fields", std::move(fields));
        changed.push(std::move(entry));
    }
    Json out = Json::object();
    out.set("status", status_text(section.status));
    // Reason and note are written even when empty, so a reader can rely on the keys being present.
    out.set("reason", section.reason);
    out.set("added", std::move(added));
    out.set("removed", std::move(removed));
    out.set("changed", std::move(changed));
    out.set("ambiguous_identity_count", section.ambiguous_identity_count);
    out.set("note", section.note);
    return out;
}

Json overlap_json(const ControlOverlap& overlap) {
    Json out = Json::object();
    out.set("status", status_text(overlap.status));
    // The two outcomes have different keys: a reason alone, or the three lists without a reason. A
    // reader has to look at the status first.
    if (!overlap.comparable()) {
        out.set("reason", overlap.reason);
        return out;
    }
    out.set("shared", texts_json(overlap.shared));
    out.set("old_only", texts_json(overlap.old_only));
    out.set("new_only", texts_json(overlap.new_only));
    return out;
}

}  // namespace

std::string section_display_name(SectionKey key) { return std::string(section_names(key).heading); }

std::string format_diff_report(const DiffReport& report) {
    std::string out;
    append_header(out, report);
    for (const auto& [key, section] : report.sections) {
        append_section(out, key, section);
    }
    // Comes after all sections, so the sentence closes the report, below the zero counts and any
    // reasons for sections not compared.
    if (!report.any_comparable_section_has_changes()) {
        append_line(out, NO_DIFFERENCES);
    }
    // Sections end in a blank line; dropping all trailing line feeds and adding one back turns
    // "Changed: 0", blank line, into a text with exactly one line end.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    out += '\n';
    return out;
}

Json diff_report_to_jsonable(const DiffReport& report) {
    Json sections = Json::object();
    for (const auto& [key, section] : report.sections) {
        // Keyed by the section's key text, not by the heading shown in the text form, so rewording
        // a heading leaves the JSON keys alone.
        sections.set(std::string(section_key_text(key)), section_json(section));
    }
    Json overlap = Json::object();
    // The overlaps use the same key texts as the sections above, which lets a reader pair the two.
    overlap.set(std::string(section_key_text(SectionKey::bones)), overlap_json(report.bone_overlap));
    overlap.set(std::string(section_key_text(SectionKey::flex_ui)), overlap_json(report.flex_ui_overlap));

    Json out = Json::object();
    out.set("old_path", common::path_text(report.old_path));
    out.set("new_path", common::path_text(report.new_path));
    out.set("old_version", Json::optional(report.old_version));
    out.set("new_version", Json::optional(report.new_version));
    out.set("old_model_name", Json::optional(report.old_model_name));
    out.set("new_model_name", Json::optional(report.new_model_name));
    out.set("old_sha256", Json::optional(report.old_sha256));
    out.set("new_sha256", Json::optional(report.new_sha256));
    out.set("old_extraction_status", scan::parse_status_text(report.old_extraction_status));
    out.set("new_extraction_status", scan::parse_status_text(report.new_extraction_status));
    out.set("sections", std::move(sections));
    out.set("control_overlap", std::move(overlap));
    return out;
}

void write_diff_report_json(const DiffReport& report, const std::filesystem::path& path) {
    // The full document is built before write_text_file is called, so an exception while building
    // it leaves the target file untouched.
    common::write_text_file(path, common::to_json_text(diff_report_to_jsonable(report)));
}

}  // namespace korvel::compare
