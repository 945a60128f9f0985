#pragma once
// Every bone in its place in the hierarchy: depth, children, descendants and
// ancestors in the effective forest, the composed model-space bind position,
// decoded flag facts, and the attachments, hitboxes and IK links that name
// the bone directly.

#include "mdl/bones.h"
#include "mdl/model_file.h"
#include "mdl/quaternions.h"
#include "mdl/relationships.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::mdl {

struct HitboxRef {
    std::int64_t hitbox_set_index = 0;
    std::int64_t hitbox_index = 0;  // within its set
    std::optional<std::string> hitbox_set_name;
    std::optional<std::string> hitbox_name;
};

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Visit>
void visit_fields(const HitboxRef& r, Visit&& visit) {
    const auto& [hitbox_set_index, hitbox_index, hitbox_set_name, hitbox_name] = r;
    visit("hitbox_set_index", hitbox_set_index);
    visit("hitbox_index", hitbox_index);
    visit("hitbox_set_name", hitbox_set_name);
    visit("hitbox_name", hitbox_name);
}

struct IKChainRef {
    std::int64_t chain_index = 0;
    std::int64_t link_index = 0;
    std::optional<std::string> chain_name;
};

template <typename Visit>
void visit_fields(const IKChainRef& r, Visit&& visit) {
    const auto& [chain_index, link_index, chain_name] = r;
    visit("chain_index", chain_index);
    visit("link_index", link_index);
    visit("chain_name", chain_name);
}

// A bone's effective ancestors from its root down, as indices or as names:
// not stored, so a form that writes them walks the context's links.
struct AncestorIndicesOf {
    std::int64_t bone = 0;
};
struct AncestorNamesOf {
    std::int64_t bone = 0;
};

// The transitive flag facts (`*_used_here_or_descendant`) say this bone or
// one below it takes part; the direct references say this bone itself is
// named. Neither is derived from the other.
struct BoneContextRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::int32_t parent_index = -1;
    bool parent_index_valid = true;
    std::optional<std::string> parent_name;
    Vec3 local_position{0.0, 0.0, 0.0};
    Quat local_quaternion{0.0, 0.0, 0.0, 1.0};
    // The parent in the effective forest, -1 for an effective root. The
    // ancestor path is read from these links (see ancestor_indices below)
    // rather than stored per bone, which would grow with the square of the
    // depth on a long chain.
    std::int64_t effective_parent_index = -1;
    std::int64_t depth = 0;
    bool is_root = true;
    bool is_leaf = true;
    std::vector<std::int64_t> child_indices;
    std::vector<std::optional<std::string>> child_names;
    std::int64_t child_count = 0;
    std::int64_t descendant_count = 0;
    Vec3 model_position{0.0, 0.0, 0.0};
    std::optional<double> distance_from_parent;
    std::int32_t flags_raw = 0;
    std::vector<std::string> decoded_flags;
    std::int32_t unknown_flag_bits = 0;
    std::vector<int> vertex_lods_used;
    std::int32_t proctype_raw = 0;
    std::string proctype_name{"NONE"};
    std::int32_t procindex_raw = 0;
    bool is_procedural = false;
    bool is_always_procedural = false;
    bool is_physically_simulated = false;
    bool is_physics_procedural = false;
    bool attachment_used_here_or_descendant = false;
    bool hitbox_used_here_or_descendant = false;
    bool vertex_used_here_or_descendant = false;
    std::vector<std::int64_t> direct_attachment_indices;
    std::vector<std::optional<std::string>> direct_attachment_names;
    std::int64_t direct_attachment_count = 0;
    std::vector<HitboxRef> direct_hitbox_refs;
    std::int64_t direct_hitbox_count = 0;
    std::vector<IKChainRef> ik_chain_refs;
    std::int64_t ik_chain_count = 0;
    std::vector<Anomaly> anomalies;
};

// The ancestor paths come between the descendant count and the model
// position; the effective parent they are read from is not written.
template <typename Visit>
void visit_fields(const BoneContextRecord& r, Visit&& visit) {
    const auto& [index, raw_name, name, parent_index, parent_index_valid, parent_name, local_position, local_quaternion,
                 effective_parent_index, depth, is_root, is_leaf, child_indices, child_names, child_count,
                 descendant_count, model_position, distance_from_parent, flags_raw, decoded_flags, unknown_flag_bits,
                 vertex_lods_used, proctype_raw, proctype_name, procindex_raw, is_procedural, is_always_procedural,
                 is_physically_simulated, is_physics_procedural, attachment_used_here_or_descendant,
                 hitbox_used_here_or_descendant, vertex_used_here_or_descendant, direct_attachment_indices,
                 direct_attachment_names, direct_attachment_count, direct_hitbox_refs, direct_hitbox_count,
                 ik_chain_refs, ik_chain_count, anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("parent_index", parent_index);
    visit("parent_index_valid", parent_index_valid);
    visit("parent_name", parent_name);
    visit("local_position", local_position);
    visit("local_quaternion", local_quaternion);
    visit("depth", depth);
    visit("is_root", is_root);
    visit("is_leaf", is_leaf);
    visit("child_indices", child_indices);
    visit("child_names", child_names);
    visit("child_count", child_count);
    visit("descendant_count", descendant_count);
    visit("ancestor_indices", AncestorIndicesOf{index});
    visit("ancestor_names", AncestorNamesOf{index});
    visit("model_position", model_position);
    visit("distance_from_parent", distance_from_parent);
    visit("flags_raw", flags_raw);
    visit("decoded_flags", decoded_flags);
    visit("unknown_flag_bits", unknown_flag_bits);
    visit("vertex_lods_used", vertex_lods_used);
    visit("proctype_raw", proctype_raw);
    visit("proctype_name", proctype_name);
    visit("procindex_raw", procindex_raw);
    visit("is_procedural", is_procedural);
    visit("is_always_procedural", is_always_procedural);
    visit("is_physically_simulated", is_physically_simulated);
    visit("is_physics_procedural", is_physics_procedural);
    visit("attachment_used_here_or_descendant", attachment_used_here_or_descendant);
    visit("hitbox_used_here_or_descendant", hitbox_used_here_or_descendant);
    visit("vertex_used_here_or_descendant", vertex_used_here_or_descendant);
    visit("direct_attachment_indices", direct_attachment_indices);
    visit("direct_attachment_names", direct_attachment_names);
    visit("direct_attachment_count", direct_attachment_count);
    visit("direct_hitbox_refs", direct_hitbox_refs);
    visit("direct_hitbox_count", direct_hitbox_count);
    visit("ik_chain_refs", ik_chain_refs);
    visit("ik_chain_count", ik_chain_count);
    visit("anomalies", anomalies);
}

struct BoneContextResult {
    std::filesystem::path path;
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
    std::optional<std::int32_t> bone_count;
    std::vector<BoneContextRecord> bones;
    // The relationship records with their bone names filled in; empty when
    // the relationships could not be read.
    std::vector<AttachmentRecord> attachments;
    std::vector<HitboxSetRecord> hitbox_sets;
    std::vector<IKChainRecord> ik_chains;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }
};

template <typename Visit>
void visit_fields(const BoneContextResult& r, Visit&& visit) {
    const auto& [path, status, message, model_name, version, bone_count, bones, attachments, hitbox_sets, ik_chains] =
        r;
    visit("path", path);
    visit("status", status);
    visit("message", message);
    visit("model_name", model_name);
    visit("version", version);
    visit("bone_count", bone_count);
    visit("bones", bones);
    visit("attachments", attachments);
    visit("hitbox_sets", hitbox_sets);
    visit("ik_chains", ik_chains);
    visit("ok", r.ok());
}

// The effective ancestors of a bone, from its root down to its direct
// parent, and their names in the same order.
[[nodiscard]] std::vector<std::int64_t> ancestor_indices(const BoneContextResult& context, std::int64_t bone);
[[nodiscard]] std::vector<std::optional<std::string>> ancestor_names(const BoneContextResult& context,
                                                                     std::int64_t bone);

// The effective forest of a bone table and every bone's composed bind pose,
// built breadth-first with explicit queues: no walk recurses, however deep
// or malformed the hierarchy.
struct BoneHierarchy {
    EffectiveParents effective;                       // parents, -1 for roots, and extra anomalies
    std::vector<std::vector<std::int64_t>> children;  // ascending
    std::vector<std::int64_t> order;                  // breadth-first, roots ascending first
    std::vector<Pose> poses;                          // model space
    std::vector<std::int64_t> depths;
};
[[nodiscard]] BoneHierarchy build_bone_hierarchy(const std::vector<BoneRecord>& bones);

// Never throws for malformed data. A relationship table that cannot be read
// only leaves the direct references empty.
[[nodiscard]] BoneContextResult build_bone_context(const ModelFile& model);
[[nodiscard]] BoneContextResult build_bone_context(const std::filesystem::path& path);

}  // namespace korvel::mdl
