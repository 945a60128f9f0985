/*
 * Builds the JSON for relationships, bone context and the two kinds of diagnostic result. Each
 * record has its own function that copies fields under their own names, and list_json joins these
 * into nested arrays, so a hitbox set carries its hitboxes and a chain its links. Absent optional
 * values become null instead of dropping their key. The bone context needs one extra step: before
 * any bone is written, the ancestor paths are measured against a limit, and that one answer
 * decides for all bones whether the paths are listed.
 */
#include "cli/relationships_json.h"

#include "cli/model_json.h"

namespace korvel::cli {

using common::Json;

namespace {

// These must be declared before list_json. The template calls to_json without a qualifier on types
// from mdl, and argument-dependent lookup searches that namespace, not this one, so an overload
// first declared after the template would not be found when it is instantiated. A new record type
// that goes through list_json needs its line here too.
Json to_json(const mdl::AttachmentRecord& record);
Json to_json(const mdl::HitboxRecord& record);
Json to_json(const mdl::HitboxSetRecord& record);
Json to_json(const mdl::IKLinkRecord& record);
Json to_json(const mdl::IKChainRecord& record);
Json to_json(const mdl::HitboxRef& ref);
Json to_json(const mdl::IKChainRef& ref);

template <typename Number, std::size_t N>
Json numbers_json(const std::array<Number, N>& values) {
    Json list = Json::array();
    for (const Number v : values) {
        list.push(v);
    }
    return list;
}

// An empty vector gives an empty array and not null, so a bone without children still has a list
// to read.
template <typename Number>
Json numbers_json(const std::vector<Number>& values) {
    Json list = Json::array();
    for (const Number v : values) {
        list.push(v);
    }
    return list;
}

// An absent name becomes null and keeps its place: arm, nothing, hand gives three elements with
// null in the middle. Skipping it would shift the later names against the index list beside them.
Json names_json(const std::vector<std::optional<std::string>>& names) {
    Json list = Json::array();
    for (const auto& name : names) {
        list.push(Json::optional(name));
    }
    return list;
}

// Picks the to_json overload by the record type, and nests when that overload calls list_json
// again for its own members.
template <typename Record>
Json list_json(const std::vector<Record>& records) {
    Json list = Json::array();
    for (const auto& record : records) {
        list.push(to_json(record));
    }
    return list;
}

Json to_json(const mdl::AttachmentRecord& record) {
    Json out = Json::object();
    out.set("index", record.index);
    // The raw bytes go out as hexadecimal beside the text, so a name that has no text form, and is
    // null below, can still be told apart.
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("flags_raw", record.flags_raw);
    // The index is written even when it is not valid, so a reader must look at bone_index_valid
    // before using it.
    out.set("bone_index", record.bone_index);
    out.set("bone_index_valid", record.bone_index_valid);
    out.set("bone_name", Json::optional(record.bone_name));
    out.set("local_transform", numbers_json(record.local_transform));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

Json to_json(const mdl::HitboxRecord& record) {
    Json out = Json::object();
    out.set("index_within_set", record.index_within_set);
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("bone_index", record.bone_index);
    out.set("bone_index_valid", record.bone_index_valid);
    out.set("bone_name", Json::optional(record.bone_name));
    out.set("group_raw", record.group_raw);
    out.set("bbmin", numbers_json(record.bbmin));
    out.set("bbmax", numbers_json(record.bbmax));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

Json to_json(const mdl::HitboxSetRecord& record) {
    Json out = Json::object();
    out.set("index", record.index);
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("hitboxes", list_json(record.hitboxes));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

Json to_json(const mdl::IKLinkRecord& record) {
    Json out = Json::object();
    out.set("index_within_chain", record.index_within_chain);
    out.set("bone_index", record.bone_index);
    out.set("bone_index_valid", record.bone_index_valid);
    out.set("bone_name", Json::optional(record.bone_name));
    return out;
}

Json to_json(const mdl::IKChainRecord& record) {
    Json out = Json::object();
    out.set("index", record.index);
    out.set("raw_name", hex_json(record.raw_name));
    out.set("name", Json::optional(record.name));
    out.set("links", list_json(record.links));
    out.set("anomalies", text_list_json(record.anomalies));
    return out;
}

Json table_json(const std::optional<mdl::RelationshipTableResult>& table) {
    if (!table) {
        // Null means that there is no table result at all. A result whose count is unknown is
        // still an object, with its status and message and a null declared_count.
        return Json();
    }
    Json out = Json::object();
    out.set("status", table->status);
    out.set("message", table->message);
    out.set("declared_count", Json::optional(table->declared_count));
    return out;
}

// Refers to a hitbox by indices and names and leaves out its bounds, which are found under the
// document's hitbox_sets.
Json to_json(const mdl::HitboxRef& ref) {
    Json out = Json::object();
    out.set("hitbox_set_index", ref.hitbox_set_index);
    out.set("hitbox_index", ref.hitbox_index);
    out.set("hitbox_set_name", Json::optional(ref.hitbox_set_name));
    out.set("hitbox_name", Json::optional(ref.hitbox_name));
    return out;
}

Json to_json(const mdl::IKChainRef& ref) {
    Json out = Json::object();
    out.set("chain_index", ref.chain_index);
    out.set("link_index", ref.link_index);
    out.set("chain_name", Json::optional(ref.chain_name));
    return out;
}

// Every bone lists its whole ancestor path, so a long chain writes the square
// of its length. Compiled models stay far below this many entries in all;
// past it no bone lists its path (each is null) and the document says why.
constexpr std::int64_t MAX_LISTED_ANCESTORS = 200000;

// Whether the bones' ancestor paths fit the budget: their lengths are the
// bones' depths, so nothing is walked to find out.
bool ancestors_fit(const mdl::BoneContextResult& context) {
    // In a single chain the depths are 0, 1, 2 and so on. With 632 bones they add up to 199396 and
    // the paths are listed; with 633 they reach 200028 and are left out. A sum of exactly 200000
    // still fits.
    std::int64_t total = 0;
    for (const auto& bone : context.bones) {
        total += bone.depth;
        if (total > MAX_LISTED_ANCESTORS) {
            return false;
        }
    }
    return true;
}

// The ancestors from the root down to the direct parent, as indices and as
// names, walked once per bone.
std::pair<Json, Json> ancestors_json(const mdl::BoneContextResult& context, const mdl::BoneContextRecord& bone) {
    const std::vector<std::int64_t> path = mdl::ancestor_indices(context, bone.index);
    Json indices = Json::array();
    Json names = Json::array();
    for (const std::int64_t ancestor : path) {
        indices.push(ancestor);
        // An ancestor's index is used directly as its position in bones, without a bounds check,
        // so the context must hold its bones in index order and ancestor_indices must return only
        // indices inside it.
        names.push(Json::optional(context.bones[static_cast<std::size_t>(ancestor)].name));
    }
    return {std::move(indices), std::move(names)};
}

Json bone_json(const mdl::BoneContextResult& context, const mdl::BoneContextRecord& bone, bool list_ancestors) {
    Json out = Json::object();
    out.set("index", bone.index);
    out.set("raw_name", hex_json(bone.raw_name));
    out.set("name", Json::optional(bone.name));
    out.set("parent_index", bone.parent_index);
    out.set("parent_index_valid", bone.parent_index_valid);
    out.set("parent_name", Json::optional(bone.parent_name));
    out.set("local_position", numbers_json(bone.local_position));
    out.set("local_quaternion", numbers_json(bone.local_quaternion));
    out.set("depth", bone.depth);
    out.set("is_root", bone.is_root);
    out.set("is_leaf", bone.is_leaf);
    out.set("child_indices", numbers_json(bone.child_indices));
    out.set("child_names", names_json(bone.child_names));
    // This count and the others below are the record's own fields and are not taken from the
    // lists, so changing a list here would not change them.
    out.set("child_count", bone.child_count);
    out.set("descendant_count", bone.descendant_count);
    // A default-made pair holds two null values, so both keys stay present when the paths are not
    // listed, and null can be told from the empty list of a root bone.
    auto [ancestor_indices, ancestor_names] = list_ancestors ? ancestors_json(context, bone) : std::pair<Json, Json>();
    out.set("ancestor_indices", std::move(ancestor_indices));
    out.set("ancestor_names", std::move(ancestor_names));
    out.set("model_position", numbers_json(bone.model_position));
    out.set("distance_from_parent", Json::optional(bone.distance_from_parent));
    // The raw value, the decoded names and the leftover bits are all written, so a flag without a
    // name is not lost.
    out.set("flags_raw", bone.flags_raw);
    out.set("decoded_flags", text_list_json(bone.decoded_flags));
    out.set("unknown_flag_bits", bone.unknown_flag_bits);
    out.set("vertex_lods_used", numbers_json(bone.vertex_lods_used));
    out.set("proctype_raw", bone.proctype_raw);
    out.set("proctype_name", bone.proctype_name);
    out.set("procindex_raw", bone.procindex_raw);
    out.set("is_procedural", bone.is_procedural);
    out.set("is_always_procedural", bone.is_always_procedural);
    out.set("is_physically_simulated", bone.is_physically_simulated);
    out.set("is_physics_procedural", bone.is_physics_procedural);
    out.set("attachment_used_here_or_descendant", bone.attachment_used_here_or_descendant);
    out.set("hitbox_used_here_or_descendant", bone.hitbox_used_here_or_descendant);
    out.set("vertex_used_here_or_descendant", bone.vertex_used_here_or_descendant);
    out.set("direct_attachment_indices", numbers_json(bone.direct_attachment_indices));
    out.set("direct_attachment_names", names_json(bone.direct_attachment_names));
    out.set("direct_attachment_count", bone.direct_attachment_count);
    out.set("direct_hitbox_refs", list_json(bone.direct_hitbox_refs));
    out.set("direct_hitbox_count", bone.direct_hitbox_count);
    out.set("ik_chain_refs", list_json(bone.ik_chain_refs));
    out.set("ik_chain_count", bone.ik_chain_count);
    out.set("anomalies", text_list_json(bone.anomalies));
    return out;
}

}  // namespace

Json to_json(const mdl::RelationshipsResult& relationships) {
    Json out = Json::object();
    out.set("path", path_json(relationships.path));
    out.set("status", relationships.status);
    out.set("message", relationships.message);
    out.set("model_name", Json::optional(relationships.model_name));
    out.set("version", Json::optional(relationships.version));
    out.set("attachments", list_json(relationships.attachments));
    // The list alone cannot show why it is empty; the table result beside it carries the status,
    // message and declared count.
    out.set("attachments_table", table_json(relationships.attachments_table));
    out.set("hitbox_sets", list_json(relationships.hitbox_sets));
    out.set("hitbox_sets_table", table_json(relationships.hitbox_sets_table));
    out.set("ik_chains", list_json(relationships.ik_chains));
    out.set("ik_chains_table", table_json(relationships.ik_chains_table));
    out.set("attachments_status", relationships.attachments_status);
    out.set("hitbox_sets_status", relationships.hitbox_sets_status);
    out.set("ik_chains_status", relationships.ik_chains_status);
    out.set("ok", relationships.ok());
    return out;
}

Json to_json(const mdl::BoneContextResult& context) {
    const bool list_ancestors = ancestors_fit(context);
    Json bones = Json::array();
    for (const auto& bone : context.bones) {
        bones.push(bone_json(context, bone, list_ancestors));
    }
    Json out = Json::object();
    out.set("path", path_json(context.path));
    out.set("status", context.status);
    out.set("message", context.message);
    out.set("model_name", Json::optional(context.model_name));
    out.set("version", Json::optional(context.version));
    out.set("bone_count", Json::optional(context.bone_count));
    // The key exists only when paths were left out, so its presence explains the nulls in the
    // bones. Depth and child_indices stay in each bone and are enough to rebuild the paths.
    if (!list_ancestors) {
        out.set("ancestors_omitted", "the bones' ancestor paths hold more than " +
                                         std::to_string(MAX_LISTED_ANCESTORS) +
                                         " entries in all; each bone's depth and child_indices give them");
    }
    out.set("bones", std::move(bones));
    out.set("attachments", list_json(context.attachments));
    out.set("hitbox_sets", list_json(context.hitbox_sets));
    out.set("ik_chains", list_json(context.ik_chains));
    out.set("ok", context.ok());
    return out;
}

Json to_json(const mdl::PoseToBoneValidationResult& validation) {
    Json out = Json::object();
    out.set("status", validation.status);
    out.set("message", validation.message);
    out.set("bone_count", validation.bone_count);
    out.set("position_tolerance", validation.position_tolerance);
    out.set("rotation_tolerance", validation.rotation_tolerance);
    // Null when the result holds no difference, which is not the same as a difference of 0.
    out.set("max_position_diff", Json::optional(validation.max_position_diff));
    out.set("max_rotation_diff", Json::optional(validation.max_rotation_diff));
    out.set("position_outside_tolerance", validation.position_outside_tolerance);
    out.set("rotation_outside_tolerance", validation.rotation_outside_tolerance);
    return out;
}

Json to_json(const mdl::ClosureDiagnosticResult& closure) {
    Json out = Json::object();
    out.set("kind", closure.kind);
    // All four lists are written even when matches is true, with an empty array where there is
    // nothing to report. The matches value is copied from the result and not worked out from the
    // lists.
    out.set("expected_bone_indices", numbers_json(closure.expected_bone_indices));
    out.set("actual_flagged_bone_indices", numbers_json(closure.actual_flagged_bone_indices));
    out.set("false_positive_indices", numbers_json(closure.false_positive_indices));
    out.set("false_negative_indices", numbers_json(closure.false_negative_indices));
    out.set("matches", closure.matches);
    out.set("note", closure.note);
    return out;
}

}  // namespace korvel::cli
