/*
 * Runs every extractor over one parsed model, gathers the results in a single InspectedModel, and
 * renders that as JSON or as text for reading. Both renderers work from the gathered results
 * alone, so they show the same data and never go back to the model file. For the text, small
 * helpers turn each record into cells, then drop columns that hold nothing, then pad and write the
 * rest; the bone tree, relationships, surface and diagnostics sections are written by functions of
 * other modules into the same stream.
 */
#include "presentation/model_text.h"

#include "common/path_text.h"
#include "common/text_forms.h"
#include "common/unicode.h"
#include "mdl/bone_flags.h"
#include "presentation/record_json.h"
#include "presentation/relationships_text.h"
#include "presentation/surface_text.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace korvel::presentation {

using common::Json;

InspectedModel inspect_model(const mdl::ModelFile& model) {
    InspectedModel inspected;
    inspected.header = model.header;
    inspected.bones = mdl::extract_bones(model);
    inspected.flexes = mdl::extract_flexes(model);
    inspected.relationships = mdl::extract_relationships(model);
    inspected.surface_metadata = mdl::extract_surface_metadata(model);
    // This has to come before the two closure diagnoses below, which read the stored context
    // instead of the model.
    inspected.bone_context = mdl::build_bone_context(model);
    inspected.pose_to_bone = mdl::compare_model_space_with_pose_to_bone(model);
    inspected.hitbox_closure = mdl::diagnose_hitbox_flag_closure(inspected.bone_context);
    inspected.attachment_closure = mdl::diagnose_attachment_flag_closure(inspected.bone_context);
    return inspected;
}

Json inspected_json(const InspectedModel& inspected) {
    Json out = Json::object();
    // The path is taken from the header result and repeated at the top level, so a reader finds it
    // without opening "header".
    out.set("path", path_json(inspected.header.path));
    out.set("header", to_json(inspected.header));
    out.set("bones", to_json(inspected.bones));
    out.set("flexes", to_json(inspected.flexes));
    out.set("relationships", to_json(inspected.relationships));
    out.set("surface_metadata", to_json(inspected.surface_metadata));
    out.set("bone_context", to_json(inspected.bone_context));
    out.set("pose_to_bone", to_json(inspected.pose_to_bone));
    out.set("hitbox_closure", to_json(inspected.hitbox_closure));
    out.set("attachment_closure", to_json(inspected.attachment_closure));
    return out;
}

namespace {

// Stands for a value that is absent, as opposed to an empty cell. Because it is not empty, it also
// keeps its column from being dropped by without_empty_columns.
const std::string DASH = "\u2014";
constexpr std::size_t WRAP_WIDTH = 100;

std::string or_dash(const std::optional<std::string>& text) { return text ? *text : DASH; }

// An absent value gives a dash while a real zero gives "0", so the two stay distinct.
template <typename T>
std::string number_or_dash(const std::optional<T>& value) {
    return value ? common::grouped(static_cast<std::int64_t>(*value)) : DASH;
}

// Counts code points, not bytes. The dash is one code point but three bytes in UTF-8, so padding
// by bytes would leave its column two spaces short.
std::size_t display_width(const std::string& text) { return common::to_code_points(text).size(); }

using Row = std::vector<std::string>;

// Leaves out every column whose cells below the heading row are all empty.
std::vector<Row> without_empty_columns(const std::vector<Row>& rows) {
    std::vector<bool> used;
    // Starts below the heading, whose own text would otherwise keep every column. With the heading
    // #, name, anomalies and the single row 0, root and an empty cell, only the first two columns
    // stay. Given a heading alone, every column would go, so the callers here check for records
    // first.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        used.resize(std::max(used.size(), rows[r].size()), false);
        for (std::size_t i = 0; i < rows[r].size(); ++i) {
            used[i] = used[i] || !rows[r][i].empty();
        }
    }
    std::vector<Row> kept;
    for (const Row& row : rows) {
        Row cells;
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The size test covers a heading with more cells than any row below it; those extra
            // cells are dropped as well.
            if (i < used.size() && used[i]) {
                cells.push_back(row[i]);
            }
        }
        kept.push_back(std::move(cells));
    }
    return kept;
}

// Rows of cells written as columns padded to their widest cell; the last
// cell of a row is never padded.
void write_columns(std::ostream& out, const std::vector<Row>& rows, std::string_view indent) {
    // Widths need a full pass over all rows before the first line can be written. Rows may differ
    // in length, so the list grows as longer ones turn up.
    std::vector<std::size_t> widths;
    for (const Row& row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], display_width(row[i]));
        }
    }
    for (const Row& row : rows) {
        std::string line(indent);
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size()) {
                // Pads to the column's width plus a gap of two: in a column 4 wide, a cell of 2
                // gets 4 spaces. The subtraction cannot wrap below zero, since the width is the
                // maximum over these same cells.
                line.append(widths[i] - display_width(row[i]) + 2, ' ');
            }
        }
        // An empty last cell leaves the padding of the cell before it at the end of the line; this
        // removes it.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << '\n';
    }
}

// Items joined by ", " and wrapped to lines of about WRAP_WIDTH characters.
void write_wrapped(std::ostream& out, const std::vector<std::string>& items, std::string_view indent) {
    std::string line;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The comma is part of the item, so it counts towards the width and never starts a line.
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        // The 1 is the joining space. A line of 60 takes an item of 39, which makes exactly 100,
        // but an item of 40 moves to the next line. An item wider than the limit is written whole
        // on its own line, and the indent is not counted.
        if (!line.empty() && display_width(line) + 1 + display_width(item) > WRAP_WIDTH) {
            out << indent << line << '\n';
            line.clear();
        }
        line += (line.empty() ? "" : " ") + item;
    }
    if (!line.empty()) {
        out << indent << line << '\n';
    }
}

std::string hex_word(std::int32_t value) {
    char buffer[16];
    // The cast gives the format the unsigned type it expects, so -1 prints as 0xffffffff. The
    // result needs 11 bytes with its terminator, which fits the buffer.
    std::snprintf(buffer, sizeof buffer, "0x%08x", static_cast<unsigned>(value));
    return buffer;
}

// The flag word as a hex word plus short names: the "BONE_" and "USED_BY_"
// prefixes dropped and a run of vertex levels of detail written as one range.
std::string compact_flags(std::int32_t flags) {
    std::vector<std::string> names;
    const std::vector<int> lods = mdl::vertex_lods_used(flags);
    bool lods_written = false;
    for (const auto& [name, bit] : mdl::FLAG_BITS) {
        if ((flags & bit) == 0) {
            continue;
        }
        // Several table entries can fall under this mask. The first one that is set writes all
        // levels at once, and lods_written makes the others pass silently. Calling front and back
        // relies on vertex_lods_used returning at least one level whenever such a bit is set.
        if ((bit & mdl::BONE_USED_BY_VERTEX_MASK) != 0) {
            if (!lods_written) {
                // The levels form a run when their span equals their number: 0, 1, 2 gives 2 - 0 +
                // 1 = 3 and becomes "lod0-2", while 0, 2, 3 spans 4 with 3 entries and becomes
                // "lod0,2,3". This counts on ascending order without duplicates. A single level
                // takes the else branch, whose loop then adds nothing.
                const bool run = lods.back() - lods.front() + 1 == static_cast<int>(lods.size());
                // Appended piece by piece here and below: GCC 12 at -O3 takes
                // "," + text for an overlapping copy (a false -Wrestrict).
                std::string text = "lod" + std::to_string(lods.front());
                if (lods.size() > 1 && run) {
                    text += '-';
                    text += std::to_string(lods.back());
                } else {
                    for (std::size_t i = 1; i < lods.size(); ++i) {
                        text += ',';
                        text += std::to_string(lods[i]);
                    }
                }
                names.push_back(text);
                lods_written = true;
            }
            continue;
        }
        // Cuts five characters without looking at them, so every name in FLAG_BITS outside the
        // vertex mask has to start with that prefix. BONE_USED_BY_HITBOX, for example, ends up as
        // "hitbox".
        std::string text(name.substr(5));  // without "BONE_"
        if (text.rfind("USED_BY_", 0) == 0) {
            text = text.substr(8);
        }
        names.push_back(common::to_lower(text));
    }
    // Bits without a name are shown together as one hex word, so the list of names does not hide
    // them.
    if (const std::int32_t unknown = mdl::unknown_flag_bits(flags); unknown != 0) {
        names.push_back("unknown " + hex_word(unknown));
    }
    std::string compact = hex_word(flags);
    if (!names.empty()) {
        compact += ' ';
        compact += common::join(names, " ");
    }
    return compact;
}

// Callers treat an empty result as nothing to report: tables can then drop the column, and the
// flex descriptions leave out their parentheses.
std::string anomaly_note(const std::vector<mdl::Anomaly>& anomalies) {
    return common::join(mdl::anomaly_texts(anomalies), ", ");
}

void write_header(std::ostream& out, const mdl::MdlHeaderInfo& header) {
    out << "Model  " << common::path_text(header.path) << '\n';
    out << "Header  " << mdl::status_text(header.status) << " (" << header.message << ")\n";
    std::vector<Row> rows = {
        {"file size", number_or_dash(header.file_size) + (header.file_size ? " bytes" : "")},
        {"SHA-256", or_dash(header.sha256)},
    };
    // The version, checksum and internal name are dereferenced without a test of their own, so
    // this check must stay in front of them. A header that failed shows just its file size and
    // hash.
    if (header.ok()) {
        rows.push_back({"version", std::to_string(*header.version)});
        rows.push_back({"checksum", std::to_string(*header.checksum)});
        rows.push_back({"internal name", *header.internal_name});
        rows.push_back({"reported length", number_or_dash(header.header_reported_length) + " bytes"});
    }
    write_columns(out, rows, "  ");
}

std::string parent_text(const mdl::BoneRecord& bone) {
    // -1 marks a bone without a parent and is tested first, so a root is never reported as
    // invalid. Any other index that fails validation is printed with its number, and a valid
    // parent without a name falls back to its position.
    if (bone.parent_index == -1) {
        return DASH;
    }
    if (!bone.parent_index_valid) {
        return "invalid " + std::to_string(bone.parent_index);
    }
    return bone.parent_name ? *bone.parent_name : common::position_text(bone.parent_index);
}

std::string procedural_text(const mdl::BoneRecord& bone) {
    // Empty rather than a dash, so the whole column disappears when no bone is procedural.
    if (bone.proctype_raw == 0) {
        return "";
    }
    return std::string(mdl::proctype_name(bone.proctype_raw)) + " @" + std::to_string(bone.procindex_raw);
}

void write_bones(std::ostream& out, const mdl::BoneExtractionResult& bones) {
    out << "\nBones  " << mdl::status_text(bones.status) << " (" << bones.message << ")";
    if (bones.bone_count) {
        out << ", " << common::grouped(*bones.bone_count) << " declared";
    }
    out << '\n';
    // The status line above is written even without bones, so a failed extraction still shows its
    // message.
    if (bones.bones.empty()) {
        return;
    }
    std::vector<Row> rows = {{"#", "name", "parent", "flags", "procedural", "anomalies"}};
    for (const auto& bone : bones.bones) {
        rows.push_back({std::to_string(bone.index), or_dash(bone.name), parent_text(bone),
                        compact_flags(bone.flags_raw), procedural_text(bone), anomaly_note(bone.anomalies)});
    }
    write_columns(out, without_empty_columns(rows), "  ");
}

template <typename Entry>
bool write_table_heading(std::ostream& out, std::string_view title,
                         const std::optional<mdl::FlexTableResult<Entry>>& table) {
    // Returns whether rows should follow. An absent table writes nothing at all, while an empty
    // one still gets its heading line but returns false.
    if (!table) {
        return false;
    }
    out << "  " << title << "  " << mdl::status_text(table->status) << " (" << table->message << ")";
    if (table->declared_count) {
        out << ", " << common::grouped(*table->declared_count) << " declared";
    }
    out << '\n';
    return !table->entries.empty();
}

std::string range_text(const mdl::FlexControllerRecord& controller) {
    // Each bound is optional by itself, so a range can read with a dash on one side only.
    return "[" + (controller.min ? common::shortest_real(*controller.min) : DASH) + ", " +
           (controller.max ? common::shortest_real(*controller.max) : DASH) + "]";
}

// A resolved controller reference as its name and slot.
std::string reference_text(const std::optional<std::int64_t>& slot,
                           const std::vector<mdl::FlexControllerRecord>& controllers) {
    if (!slot) {
        return DASH;
    }
    // A negative slot turns into a very large unsigned value here, so the one comparison below
    // rejects both ends of the range. A slot that does not resolve keeps its number next to a
    // dash, so the bad reference stays visible.
    const auto at = static_cast<std::size_t>(*slot);
    const std::string name = at < controllers.size() ? or_dash(controllers[at].name) : DASH;
    return name + " #" + std::to_string(*slot);
}

std::string references_text(const mdl::FlexControllerUIRecord& control,
                            const std::vector<mdl::FlexControllerRecord>& controllers) {
    // A stereo control reads its left and right slots and a mono control its single one. The n-way
    // remap adds a value controller in either mode.
    std::string text = control.stereo ? "left: " + reference_text(control.left_controller_index, controllers) +
                                            ", right: " + reference_text(control.right_controller_index, controllers)
                                      : reference_text(control.mono_controller_index, controllers);
    if (control.raw_remap_type == mdl::REMAP_NWAY) {
        text += ", value: " + reference_text(control.nway_value_controller_index, controllers);
    }
    return text;
}

void write_flexes(std::ostream& out, const mdl::FlexExtractionResult& flexes) {
    out << "\nFlexes  " << mdl::status_text(flexes.status) << " (" << flexes.message << ")\n";
    if (write_table_heading(out, "Descriptions", flexes.flexdesc)) {
        std::vector<std::string> names;
        for (const auto& entry : flexes.flexdesc->entries) {
            const std::string note = anomaly_note(entry.anomalies);
            names.push_back(or_dash(entry.name) + (note.empty() ? "" : " (" + note + ")"));
        }
        write_wrapped(out, names, "    ");
    }
    // Gives the reference below something lasting to bind to when there is no controller table; an
    // unnamed empty vector in its place would make the conditional copy the entries. The controls
    // section needs the list too, to resolve its slots to names.
    static const std::vector<mdl::FlexControllerRecord> no_controllers;
    const auto& controllers = flexes.flexcontrollers ? flexes.flexcontrollers->entries : no_controllers;
    if (write_table_heading(out, "Raw controllers", flexes.flexcontrollers)) {
        std::vector<Row> rows = {{"#", "name", "type", "range", "anomalies"}};
        for (const auto& entry : controllers) {
            rows.push_back({std::to_string(entry.index), or_dash(entry.name), or_dash(entry.type), range_text(entry),
                            anomaly_note(entry.anomalies)});
        }
        write_columns(out, without_empty_columns(rows), "    ");
    }
    if (write_table_heading(out, "Controls", flexes.flexcontrollerui)) {
        std::vector<Row> rows = {{"#", "name", "mode", "remap", "controllers", "anomalies"}};
        for (const auto& entry : flexes.flexcontrollerui->entries) {
            // A remap type without a symbol is shown by its raw number, such as "remap 9".
            const std::string remap =
                entry.remap_type_symbol ? *entry.remap_type_symbol : "remap " + std::to_string(entry.raw_remap_type);
            rows.push_back({std::to_string(entry.index), or_dash(entry.name), entry.stereo ? "stereo" : "mono", remap,
                            references_text(entry, controllers), anomaly_note(entry.anomalies)});
        }
        write_columns(out, without_empty_columns(rows), "    ");
    }
}

}  // namespace

std::string inspected_text(const InspectedModel& inspected) {
    // Every section writes to this one stream, so the order of the calls is the order on the page.
    // The sections after the header begin with their own line breaks where they are written here,
    // as the bones and flexes are.
    std::ostringstream out;
    write_header(out, inspected.header);
    write_bones(out, inspected.bones);
    write_flexes(out, inspected.flexes);
    write_bone_tree(out, inspected.bone_context);
    write_relationships(out, inspected.relationships, inspected.bone_context);
    write_surface_text(out, inspected.surface_metadata);
    write_diagnostics(out, inspected.pose_to_bone, inspected.hitbox_closure, inspected.attachment_closure,
                      inspected.bone_context);
    return out.str();
}

}  // namespace korvel::presentation
