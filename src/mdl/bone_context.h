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

struct IKChainRef {
    std::int64_t chain_index = 0;
    std::int64_t link_index = 0;
    std::optional<std::string> chain_name;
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
    std::vector<std::string> anomalies;
};

struct BoneContextResult {
    std::filesystem::path path;
    std::string status;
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

// The effective ancestors of a bone, from its root down to its direct
// parent, and their names in the same order.
[[nodiscard]] std::vector<std::int64_t> ancestor_indices(const BoneContextResult& context, std::int64_t bone);
[[nodiscard]] std::vector<std::optional<std::string>> ancestor_names(const BoneContextResult& context,
                                                                     std::int64_t bone);

// The effective forest of a bone table and every bone's composed bind pose,
// built breadth-first with explicit queues: no walk recurses, however deep
// or malformed the hierarchy.
struct BoneHierarchy {
    EffectiveParents effective;                      // parents, -1 for roots, and extra anomalies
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
