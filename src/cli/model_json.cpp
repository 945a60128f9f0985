/*
 * Turns the model readers' records into JSON objects, field by field. The public overloads for
 * header, bones and flexes build the outer objects, and the helpers in the unnamed namespace build
 * the records and tables inside them. Each object sets the same keys whether or not a value was
 * read, so a consumer can rely on the keys being there. Status and message travel beside the data,
 * which lets a failed read be written in the same shape as a good one.
 */
#include "cli/model_json.h"

#include "common/text_forms.h"

namespace korvel::cli {

using common::Json;

// Raw names are bytes from the file and need not be valid text, so they are written as hexadecimal
// digits: the two bytes "ab" become "6162".
Json hex_json(const std::string& bytes) {
    return Json(common::hex_lower(bytes));
}

// An empty list gives an empty array, so the key that holds it keeps its type.
Json text_list_json(const std::vector<std::string>& texts) {
    Json list = Json::array();
    for (const auto& text : texts) {
        list.push(text);
    }
    return list;
}

Json path_json(const std::filesystem::path& path) {
    return Json(path.string());
}

namespace {

// The length comes from the array's type, so positions and quaternions share this one helper; the
// order of the components is kept.
template <std::size_t N>
Json numbers_json(const std::array<double, N>& values) {
    Json list = Json::array();
    for (const double v : values) {
        list.push(v);
    }
    return list;
}

// The name appears twice on purpose: raw_name holds the exact bytes as hexadecimal, while name is
// optional text. A bone whose name gives no text can still be told apart by its bytes and index.
Json to_json(const mdl::BoneRecord& bone) {
    Json out = Json::object();
    out.set("index", bone.index);
    out.set("parent_index", bone.parent_index);
    out.set("parent_index_valid", bone.parent_index_valid);
    out.set("parent_name", Json::optional(bone.parent_name));
    out.set("raw_name", hex_json(bone.raw_name));
    out.set("name", Json::optional(bone.name));
    out.set("local_position", numbers_json(bone.local_position));
    out.set("local_quaternion", numbers_json(bone.local_quaternion));
    out.set("flags_raw", bone.flags_raw);
    out.set("proctype_raw", bone.proctype_raw);
    out.set("procindex_raw", bone.procindex_raw);
    out.set("anomalies", text_list_json(bone.anomalies));
    // Computed by the record's method rather than read from a field, so a consumer need not repeat
    // the rule for what counts as a root.
    out.set("is_root", bone.is_root());
    return out;
}

Json to_json(const mdl::FlexDescRecord& record) {
    Json out = Json::object();
    out.set("index", record.index);
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

// Type and name both keep their raw bytes beside the optional text, and either limit can be absent
// independently of the other.
Json to_json(const mdl::FlexControllerRecord& record) {
    Json out = Json::object();
    out.set("index", record.index);
    out.set("raw_type", hex_json(record.raw_type));
    out.set("type", Json::optional(record.type));
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("min", Json::optional(record.min));
    out.set("max", Json::optional(record.max));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

// The four controller indexes are optional one by one, and each key is set even when its index is
// absent. The raw remap type stays beside its optional symbol, so a value without a symbol is
// still reported.
Json to_json(const mdl::FlexControllerUIRecord& record) {
    Json out = Json::object();
    out.set("index", record.index);
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("stereo", record.stereo);
    out.set("raw_remap_type", record.raw_remap_type);
    out.set("remap_type_symbol", Json::optional(record.remap_type_symbol));
    out.set("mono_controller_index", Json::optional(record.mono_controller_index));
    out.set("left_controller_index", Json::optional(record.left_controller_index));
    out.set("right_controller_index", Json::optional(record.right_controller_index));
    out.set("nway_value_controller_index", Json::optional(record.nway_value_controller_index));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

// Entry selects the to_json overload for its record type. Those overloads must be declared above
// this template: they live in this namespace, not in that of the records, so a later one would not
// be found.
template <typename Entry>
Json table_json(const std::optional<mdl::FlexTableResult<Entry>>& table) {
    // An absent table gives an empty Json value, whereas a table that is present but has no
    // entries gives an object with an empty array.
    if (!table) {
        return Json();
    }
    Json entries = Json::array();
    for (const auto& entry : table->entries) {
        entries.push(to_json(entry));
    }
    Json out = Json::object();
    out.set("status", table->status);
    out.set("message", table->message);
    // The declared count is written on its own, not taken from the entries: a table that declares
    // 5 and yields 3 entries shows both facts.
    out.set("declared_count", Json::optional(table->declared_count));
    // Moved to avoid a copy of the whole list; entries must not be used after this line.
    out.set("entries", std::move(entries));
    return out;
}

}  // namespace

Json to_json(const mdl::MdlHeaderInfo& header) {
    Json out = Json::object();
    out.set("path", path_json(header.path));
    out.set("status", header.status);
    out.set("message", header.message);
    out.set("file_size", Json::optional(header.file_size));
    out.set("sha256", Json::optional(header.sha256));
    // Tested by hand because hex_json takes a string, not an optional; without a tag the key still
    // appears, with an empty Json value.
    out.set("signature_tag", header.signature_tag ? hex_json(*header.signature_tag) : Json());
    out.set("version", Json::optional(header.version));
    out.set("checksum", Json::optional(header.checksum));
    out.set("internal_name", Json::optional(header.internal_name));
    out.set("header_reported_length", Json::optional(header.header_reported_length));
    out.set("ok", header.ok());
    return out;
}

// Bones are written in the order of the result's list, so array positions follow that list while
// each record also carries its own index.
Json to_json(const mdl::BoneExtractionResult& bones) {
    Json list = Json::array();
    for (const auto& bone : bones.bones) {
        list.push(to_json(bone));
    }
    Json out = Json::object();
    out.set("path", path_json(bones.path));
    out.set("status", bones.status);
    out.set("message", bones.message);
    out.set("model_name", Json::optional(bones.model_name));
    out.set("version", Json::optional(bones.version));
    // Comes from the result's own optional field, not from the length of the list built above, so
    // the two can differ.
    out.set("bone_count", Json::optional(bones.bone_count));
    out.set("bones", std::move(list));
    out.set("ok", bones.ok());
    return out;
}

// The three tables are converted separately, each with its own status and message, so one absent
// table leaves the other two as they are.
Json to_json(const mdl::FlexExtractionResult& flexes) {
    Json out = Json::object();
    out.set("path", path_json(flexes.path));
    out.set("status", flexes.status);
    out.set("message", flexes.message);
    out.set("model_name", Json::optional(flexes.model_name));
    out.set("version", Json::optional(flexes.version));
    out.set("flexdesc", table_json(flexes.flexdesc));
    out.set("flexcontrollers", table_json(flexes.flexcontrollers));
    out.set("flexcontrollerui", table_json(flexes.flexcontrollerui));
    out.set("ok", flexes.ok());
    return out;
}

}  // namespace korvel::cli
