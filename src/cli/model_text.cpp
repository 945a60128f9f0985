/*
 * Runs the model extractors on one opened model and renders the combined result either as one JSON
 * object or as indented text. inspect_model fills an InspectedModel, and inspected_json and
 * inspected_text only read it, so both forms show the same data without going back to the model.
 * The text form is built in one string stream that is handed in turn to the writers here and to
 * those for relationships and surface data. In these text writers a dash stands for an absent
 * value.
 */
#include "cli/model_text.h"

#include "cli/model_json.h"
#include "cli/relationships_json.h"
#include "cli/relationships_text.h"
#include "cli/surface_json.h"
#include "cli/surface_text.h"
#include "common/text_forms.h"
#include "mdl/bone_flags.h"

#include <sstream>

namespace korvel::cli {

using common::Json;

InspectedModel inspect_model(const mdl::ModelFile& model) {
    InspectedModel inspected;
    inspected.header = model.header;
    inspected.bones = mdl::extract_bones(model);
    inspected.flexes = mdl::extract_flexes(model);
    inspected.relationships = mdl::extract_relationships(model);
    inspected.surface_metadata = mdl::extract_surface_metadata(model);
    inspected.bone_context = mdl::build_bone_context(model);
    inspected.pose_to_bone = mdl::compare_model_space_with_pose_to_bone(model);
    // Both closure diagnoses read the bone context stored two steps above, so it must be built
    // first; moved earlier, they would judge an empty context.
    inspected.hitbox_closure = mdl::diagnose_hitbox_flag_closure(inspected.bone_context);
    inspected.attachment_closure = mdl::diagnose_attachment_flag_closure(inspected.bone_context);
    return inspected;
}

Json inspected_json(const InspectedModel& inspected) {
    Json out = Json::object();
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

std::string or_dash(const std::optional<std::string>& text) {
    return text ? *text : std::string("\u2014");
}

// Only an absent value becomes a dash; a present zero prints as 0, so a file size of 0 does not
// look unread.
template <typename T>
std::string number_or_dash(const std::optional<T>& value) {
    return value ? std::to_string(*value) : std::string("\u2014");
}

void write_header(std::ostream& out, const mdl::MdlHeaderInfo& header) {
    out << "Model: " << header.path.string() << '\n';
    out << "Header: " << header.status << " (" << header.message << ")\n";
    out << "  File size: " << number_or_dash(header.file_size) << " bytes\n";
    out << "  SHA-256: " << or_dash(header.sha256) << '\n';
    // These four optional fields are read without a test, so they may be touched only once ok()
    // holds. Size and hash stand outside the block and still print, as a value or a dash, when the
    // header failed.
    if (header.ok()) {
        out << "  Version: " << *header.version << '\n';
        out << "  Checksum: " << *header.checksum << '\n';
        out << "  Internal name: " << *header.internal_name << '\n';
        out << "  Reported length: " << *header.header_reported_length << '\n';
    }
}

// Adds to the end of a record's line and writes no line break, so the caller must end the line
// after it. An empty list leaves the line unchanged.
void write_anomalies(std::ostream& out, const std::vector<std::string>& anomalies) {
    if (!anomalies.empty()) {
        out << "  [" << common::join(anomalies, ", ") << ']';
    }
}

void write_bones(std::ostream& out, const mdl::BoneExtractionResult& bones) {
    out << "\nBones: " << bones.status << " (" << bones.message << ")\n";
    for (const auto& bone : bones.bones) {
        // Bone 2 named arm under bone 0 starts as 2, arm, parent 0; flags, proctype and anomalies
        // follow only when there are some, so lines differ in length.
        out << "  " << bone.index << "  " << or_dash(bone.name) << "  parent " << bone.parent_index;
        const auto flags = mdl::decode_flags(bone.flags_raw);
        if (!flags.empty()) {
            out << "  " << common::join(flags, "|");
        }
        if (bone.proctype_raw != 0) {
            out << "  " << mdl::proctype_name(bone.proctype_raw);
        }
        write_anomalies(out, bone.anomalies);
        out << '\n';
    }
}

// Writes one title line and then one line per entry, where the given function supplies the text
// between the index and the anomalies. An absent table prints nothing, while one with no entries
// still prints its title, status and message.
template <typename Entry, typename Line>
void write_table(std::ostream& out, std::string_view title, const std::optional<mdl::FlexTableResult<Entry>>& table,
                 Line line) {
    if (!table) {
        return;
    }
    out << "  " << title << ": " << table->status << " (" << table->message << ")\n";
    for (const auto& entry : table->entries) {
        out << "    " << entry.index << "  " << line(entry);
        write_anomalies(out, entry.anomalies);
        out << '\n';
    }
}

void write_flexes(std::ostream& out, const mdl::FlexExtractionResult& flexes) {
    out << "\nFlexes: " << flexes.status << " (" << flexes.message << ")\n";
    write_table(out, "Flex descriptions", flexes.flexdesc,
                [](const mdl::FlexDescRecord& r) { return or_dash(r.name); });
    write_table(out, "Flex controllers", flexes.flexcontrollers, [](const mdl::FlexControllerRecord& r) {
        return or_dash(r.name) + "  (" + or_dash(r.type) + ")  [" +
               (r.min ? common::shortest_real(*r.min) : "\u2014") + ", " +
               (r.max ? common::shortest_real(*r.max) : "\u2014") + "]";
    });
    write_table(out, "Flex controls", flexes.flexcontrollerui, [](const mdl::FlexControllerUIRecord& r) {
        // A raw value without a symbol is shown by number, so 9 would read "remap 9".
        std::string text = or_dash(r.name) + "  " + (r.stereo ? "stereo" : "mono") + "  " +
                           (r.remap_type_symbol ? *r.remap_type_symbol : "remap " + std::to_string(r.raw_remap_type));
        return text;
    });
}

}  // namespace

std::string inspected_text(const InspectedModel& inspected) {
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

}  // namespace korvel::cli
