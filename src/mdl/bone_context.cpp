/*
 * Builds one record per bone with its place in the hierarchy, bind pose, flag facts and direct
 * references. build_bone_context reads the bone table, derives the forest of effective parents,
 * makes the records, and then hangs the relationship records on the bones they name. The
 * breadth-first order from build_bone_hierarchy drives two passes: forwards for poses and depths,
 * backwards for descendant counts. Vectors are subscripted by bone index, so the code relies on
 * each bone's index being its place in the table. Ancestor paths are walked on demand from the
 * finished records.
 */
#include "mdl/bone_context.h"

#include "mdl/bone_flags.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace korvel::mdl {

namespace {

// Rule out -1 before calling: the cast would turn it into the largest std::size_t.
std::size_t at(std::int64_t index) { return static_cast<std::size_t>(index); }

// Descendant counts, children before parents: reverse breadth-first order.
std::vector<std::int64_t> descendant_counts(const BoneHierarchy& hierarchy) {
    // The order lists each bone once, so its length serves as the bone count.
    std::vector<std::int64_t> counts(hierarchy.order.size(), 0);
    for (auto it = hierarchy.order.rbegin(); it != hierarchy.order.rend(); ++it) {
        for (const std::int64_t child : hierarchy.children[at(*it)]) {
            // A child's count is final by the time its parent adds it. For the chain 0, 1, 2 the
            // walk visits 2 (0), then 1 (1 + 0 = 1), then 0 (1 + 1 = 2).
            counts[at(*it)] += 1 + counts[at(child)];
        }
    }
    return counts;
}

// Reads flags_raw and proctype_raw from the record, so both must be set first. is_procedural comes
// from the type and is_always_procedural from a flag bit; the two can disagree, which
// procedural_anomalies reports.
void add_flag_facts(BoneContextRecord& record) {
    const std::int32_t flags = record.flags_raw;
    record.decoded_flags = decode_flags(flags);
    record.unknown_flag_bits = unknown_flag_bits(flags);
    record.vertex_lods_used = vertex_lods_used(flags);
    record.proctype_name = std::string(proctype_name(record.proctype_raw));
    record.is_procedural = record.proctype_raw != 0;
    record.is_always_procedural = (flags & BONE_ALWAYS_PROCEDURAL) != 0;
    record.is_physically_simulated = (flags & BONE_PHYSICALLY_SIMULATED) != 0;
    record.is_physics_procedural = (flags & BONE_PHYSICS_PROCEDURAL) != 0;
    record.attachment_used_here_or_descendant = (flags & BONE_USED_BY_ATTACHMENT) != 0;
    record.hitbox_used_here_or_descendant = (flags & BONE_USED_BY_HITBOX) != 0;
    // One set bit among the eight LOD bits is enough.
    record.vertex_used_here_or_descendant = (flags & BONE_USED_BY_VERTEX_MASK) != 0;
}

// Joins a table row with what the hierarchy holds for the same bone. The direct reference lists
// and their counts stay empty here; attach_relationships fills them once all records exist.
BoneContextRecord make_record(const BoneRecord& bone, const BoneHierarchy& hierarchy,
                              const std::vector<BoneRecord>& bones, std::int64_t descendants) {
    const std::size_t i = at(bone.index);
    BoneContextRecord record;
    record.index = bone.index;
    record.raw_name = bone.raw_name;
    record.name = bone.name;
    record.parent_index = bone.parent_index;
    record.parent_index_valid = bone.parent_index_valid;
    record.parent_name = bone.parent_name;
    record.local_position = bone.local_position;
    record.local_quaternion = bone.local_quaternion;
    // The raw parent_index is kept beside this one and may differ from it where a link was cut.
    // Root status, depth and children follow the effective link, so a bone with a bad raw parent
    // can still be a root.
    record.effective_parent_index = hierarchy.effective.parents[i];
    record.depth = hierarchy.depths[i];
    record.is_root = record.effective_parent_index == -1;
    record.child_indices = hierarchy.children[i];
    for (const std::int64_t child : record.child_indices) {
        record.child_names.push_back(bones[at(child)].name);
    }
    record.child_count = static_cast<std::int64_t>(record.child_indices.size());
    record.is_leaf = record.child_indices.empty();
    record.descendant_count = descendants;
    record.model_position = hierarchy.poses[i].position;
    // A root has no parent to measure from, and -1 must not reach the subscript, so its distance
    // stays absent. Otherwise it is the straight line between two model-space positions: (3, 4, 0)
    // against (0, 0, 0) gives 5.
    if (!record.is_root) {
        const Vec3& here = record.model_position;
        const Vec3& parent = hierarchy.poses[at(record.effective_parent_index)].position;
        const double dx = here[0] - parent[0];
        const double dy = here[1] - parent[1];
        const double dz = here[2] - parent[2];
        record.distance_from_parent = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    record.flags_raw = bone.flags_raw;
    record.proctype_raw = bone.proctype_raw;
    record.procindex_raw = bone.procindex_raw;
    add_flag_facts(record);

    // Anomalies are appended in a fixed order, which consumers see: those of the table row, then
    // those of the effective parent links, then the procedural mismatches, then unknown flag bits.
    record.anomalies = bone.anomalies;
    const auto& extra = hierarchy.effective.anomalies[i];
    record.anomalies.insert(record.anomalies.end(), extra.begin(), extra.end());
    const auto procedural = procedural_anomalies(bone.flags_raw, bone.proctype_raw);
    record.anomalies.insert(record.anomalies.end(), procedural.begin(), procedural.end());
    if (record.unknown_flag_bits != 0) {
        record.anomalies.push_back(make_anomaly(ANOMALY_UNKNOWN_FLAG_BITS));
    }
    return record;
}

// The display name of the bone at `index`, absent when no such bone exists.
std::optional<std::string> bone_name_at(const std::vector<BoneContextRecord>& bones, std::int64_t index) {
    // A bone that exists but has no name also yields nothing, so an absent result does not prove a
    // bad index.
    if (index < 0 || index >= static_cast<std::int64_t>(bones.size())) {
        return std::nullopt;
    }
    return bones[at(index)].name;
}

// Listing under a bone needs the record's valid flag as well as an index in range, whereas
// bone_name_at goes by range alone.
bool names_a_bone(bool valid, std::int64_t index, const std::vector<BoneContextRecord>& bones) {
    return valid && index >= 0 && index < static_cast<std::int64_t>(bones.size());
}

// Fills the relationship records' bone names and lists each record under
// the bone it names.
void attach_relationships(BoneContextResult& context, RelationshipsResult relationships) {
    // Needs the complete bone list, because records are reached by subscript. The relationships
    // arrive by value, so they can be edited in place and then moved into the context.
    auto& bones = context.bones;
    for (auto& attachment : relationships.attachments) {
        attachment.bone_name = bone_name_at(bones, attachment.bone_index);
        if (names_a_bone(attachment.bone_index_valid, attachment.bone_index, bones)) {
            BoneContextRecord& bone = bones[at(attachment.bone_index)];
            // Both lists grow together, even for an unnamed attachment, so entry k of one belongs
            // to entry k of the other.
            bone.direct_attachment_indices.push_back(attachment.index);
            bone.direct_attachment_names.push_back(attachment.name);
        }
    }
    for (auto& set : relationships.hitbox_sets) {
        for (auto& hitbox : set.hitboxes) {
            hitbox.bone_name = bone_name_at(bones, hitbox.bone_index);
            if (names_a_bone(hitbox.bone_index_valid, hitbox.bone_index, bones)) {
                // A hitbox index is only unique within its set, so the reference carries the set's
                // index too.
                bones[at(hitbox.bone_index)].direct_hitbox_refs.push_back(
                    HitboxRef{set.index, hitbox.index_within_set, set.name, hitbox.name});
            }
        }
    }
    for (auto& chain : relationships.ik_chains) {
        for (auto& link : chain.links) {
            link.bone_name = bone_name_at(bones, link.bone_index);
            if (names_a_bone(link.bone_index_valid, link.bone_index, bones)) {
                bones[at(link.bone_index)].ik_chain_refs.push_back(
                    IKChainRef{chain.index, link.index_within_chain, chain.name});
            }
        }
    }
    // Counts are taken after all three passes, when the lists no longer change.
    for (auto& bone : bones) {
        bone.direct_attachment_count = static_cast<std::int64_t>(bone.direct_attachment_indices.size());
        bone.direct_hitbox_count = static_cast<std::int64_t>(bone.direct_hitbox_refs.size());
        bone.ik_chain_count = static_cast<std::int64_t>(bone.ik_chain_refs.size());
    }
    // The moves come last, since the loops above still read and edit these vectors.
    context.attachments = std::move(relationships.attachments);
    context.hitbox_sets = std::move(relationships.hitbox_sets);
    context.ik_chains = std::move(relationships.ik_chains);
}

}  // namespace

// With effective parents {1, -1, 1}, bone 1 is the only root, children[1] is {0, 2}, the order is
// 1, 0, 2 and the depths are 1, 0, 1. A parent may therefore stand after its child in the table.
BoneHierarchy build_bone_hierarchy(const std::vector<BoneRecord>& bones) {
    BoneHierarchy hierarchy;
    hierarchy.effective = effective_parents(parent_links(bones));
    const auto& parents = hierarchy.effective.parents;
    const std::size_t n = bones.size();
    hierarchy.children.assign(n, {});
    std::deque<std::int64_t> queue;
    // Walking the indices upwards is what makes the roots and each child list ascending.
    for (std::size_t i = 0; i < n; ++i) {
        if (parents[i] == -1) {
            queue.push_back(static_cast<std::int64_t>(i));
        } else {
            hierarchy.children[at(parents[i])].push_back(static_cast<std::int64_t>(i));
        }
    }
    hierarchy.order.reserve(n);
    // Each bone has one effective parent and the forest has no loops, so a bone is queued exactly
    // once.
    while (!queue.empty()) {
        const std::int64_t bone = queue.front();
        queue.pop_front();
        hierarchy.order.push_back(bone);
        queue.insert(queue.end(), hierarchy.children[at(bone)].begin(), hierarchy.children[at(bone)].end());
    }
    hierarchy.poses.assign(n, Pose{});
    hierarchy.depths.assign(n, 0);
    // Following the breadth-first order means a parent's pose and depth are ready before its
    // children use them.
    for (const std::int64_t bone : hierarchy.order) {
        const BoneRecord& record = bones[at(bone)];
        const std::int64_t parent = parents[at(bone)];
        if (parent == -1) {
            hierarchy.poses[at(bone)] = Pose{record.local_position, record.local_quaternion};
        } else {
            hierarchy.poses[at(bone)] =
                compose(hierarchy.poses[at(parent)], record.local_position, record.local_quaternion);
            hierarchy.depths[at(bone)] = hierarchy.depths[at(parent)] + 1;
        }
    }
    return hierarchy;
}

// Gives an empty list for a root and for an index outside the table.
std::vector<std::int64_t> ancestor_indices(const BoneContextResult& context, std::int64_t bone) {
    std::vector<std::int64_t> ancestors;
    const auto n = static_cast<std::int64_t>(context.bones.size());
    if (bone < 0 || bone >= n) {
        return ancestors;
    }
    // The forest guarantees a root within n steps; the cap only guards.
    std::int64_t current = context.bones[at(bone)].effective_parent_index;
    for (std::int64_t step = 0; current >= 0 && current < n && step < n; ++step) {
        ancestors.push_back(current);
        current = context.bones[at(current)].effective_parent_index;
    }
    // The walk collects nearest first: for the chain 0, 1, 2 and bone 2 it gathers 1, 0, which
    // becomes 0, 1.
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}

// Unnamed ancestors keep an empty entry, so the result lines up with ancestor_indices.
std::vector<std::optional<std::string>> ancestor_names(const BoneContextResult& context, std::int64_t bone) {
    std::vector<std::optional<std::string>> names;
    for (const std::int64_t ancestor : ancestor_indices(context, bone)) {
        names.push_back(context.bones[at(ancestor)].name);
    }
    return names;
}

BoneContextResult build_bone_context(const ModelFile& model) {
    const BoneExtractionResult table = extract_bones(model);
    BoneContextResult context;
    context.path = table.path;
    context.status = table.status;
    context.message = table.message;
    context.model_name = table.model_name;
    context.version = table.version;
    context.bone_count = table.bone_count;
    // The header fields are already copied, so a failed or empty table still reports its own
    // status and message, with no bones.
    if (!table.ok() || table.bones.empty()) {
        return context;
    }
    const BoneHierarchy hierarchy = build_bone_hierarchy(table.bones);
    const std::vector<std::int64_t> descendants = descendant_counts(hierarchy);
    context.bones.reserve(table.bones.size());
    for (const BoneRecord& bone : table.bones) {
        context.bones.push_back(make_record(bone, hierarchy, table.bones, descendants[at(bone.index)]));
    }
    RelationshipsResult relationships = extract_relationships(model);
    // A failed read here leaves the status as it was: the bones are still valid without their
    // direct references.
    if (relationships.ok()) {
        attach_relationships(context, std::move(relationships));
    }
    context.message = "Bone context computed";
    return context;
}

BoneContextResult build_bone_context(const std::filesystem::path& path) {
    return build_bone_context(load_model_file(path));
}

}  // namespace korvel::mdl
