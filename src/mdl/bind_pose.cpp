/*
 * Resolves each bone's parent link, poses the bones that hang from a root, and places attachments
 * on posed bones. derive_bone_poses turns parent indices into positions in the input list, marks
 * bones whose own link is bad, spreads a mark to their descendants, and only then composes from
 * the roots outward. Bones are addressed by list position throughout, so bone indices need be
 * neither dense nor sorted. attachment_model_matrix stands apart and expects a pose that has
 * already been derived.
 */
#include "mdl/bind_pose.h"

#include "mdl/bones.h"

#include <deque>
#include <unordered_map>

namespace korvel::mdl {

namespace {

// Each bone's parent link as a position among the bones: -1 for a root,
// nothing when the link names no bone of the model.
std::vector<std::optional<std::int64_t>> parent_positions(const std::vector<PoseBone>& bones) {
    std::unordered_map<std::int64_t, std::int64_t> positions;
    positions.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        // emplace keeps an existing entry, so when bones share an index, children attach to the
        // first of them.
        positions.emplace(bones[i].bone_index, static_cast<std::int64_t>(i));
    }
    std::vector<std::optional<std::int64_t>> parents;
    parents.reserve(bones.size());
    for (const PoseBone& bone : bones) {
        if (bone.parent_index == -1) {
            parents.emplace_back(-1);
            continue;
        }
        // An absent link and an unknown index both end up as nullopt. With bone indices 10 and 20,
        // a parent index of 10 gives position 0.
        const auto found = bone.parent_index ? positions.find(*bone.parent_index) : positions.end();
        parents.push_back(found == positions.end() ? std::nullopt : std::optional<std::int64_t>(found->second));
    }
    return parents;
}

// The status of every bone that cannot be posed, nothing for the others.
std::vector<std::optional<PoseStatus>> broken_bones(const std::vector<std::optional<std::int64_t>>& parents) {
    const std::size_t count = parents.size();
    std::vector<std::optional<PoseStatus>> marks(count);
    // Broken and self links stay -1 like a root's, so cycle_members is handed only links between
    // different bones of the list.
    std::vector<std::int64_t> links(count, -1);
    for (std::size_t i = 0; i < count; ++i) {
        if (!parents[i]) {
            marks[i] = PoseStatus::invalid_parent;
        } else if (*parents[i] == static_cast<std::int64_t>(i)) {
            marks[i] = PoseStatus::self_parent;
        } else {
            links[i] = *parents[i];
        }
    }
    const std::vector<bool> on_cycle = cycle_members(links);
    for (std::size_t i = 0; i < count; ++i) {
        if (on_cycle[i]) {
            marks[i] = PoseStatus::cycle;
        }
    }
    return marks;
}

}  // namespace

std::vector<BonePose> derive_bone_poses(const std::vector<PoseBone>& bones) {
    const std::size_t count = bones.size();
    const auto parents = parent_positions(bones);
    auto marks = broken_bones(parents);

    // Children through the links of unmarked bones only.
    std::vector<std::vector<std::size_t>> children(count);
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < count; ++i) {
        if (marks[i]) {
            continue;
        }
        // Unmarked bones have a parent position, since a missing one was marked invalid_parent, so
        // this dereference needs no test.
        if (*parents[i] == -1) {
            roots.push_back(i);
        } else {
            children[static_cast<std::size_t>(*parents[i])].push_back(i);
        }
    }
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < count; ++i) {
        if (marks[i]) {
            pending.push_back(i);
        }
    }
    // Marks flow down from the broken bones. If bone 0 has an invalid parent and 2 hangs from 1,
    // which hangs from 0, then 1 and 2 become ancestor_invalid. A bone with a fault of its own
    // keeps that status, and each bone enters the list at most once, so the loop ends.
    while (!pending.empty()) {
        const std::size_t bone = pending.back();
        pending.pop_back();
        for (const std::size_t child : children[bone]) {
            if (!marks[child]) {
                marks[child] = PoseStatus::ancestor_invalid;
                pending.push_back(child);
            }
        }
    }

    std::vector<BonePose> result(count);
    std::deque<std::size_t> queue;
    for (const std::size_t root : roots) {
        if (!marks[root]) {
            result[root] = {PoseStatus::ok, Pose{bones[root].local_position, bones[root].local_quaternion}};
            queue.push_back(root);
        }
    }
    while (!queue.empty()) {
        const std::size_t bone = queue.front();
        queue.pop_front();
        for (const std::size_t child : children[bone]) {
            if (!marks[child]) {
                // The parent's pose was stored before the parent was queued, so its model is
                // present here.
                result[child] = {PoseStatus::ok, compose(*result[bone].model, bones[child].local_position,
                                                         bones[child].local_quaternion)};
                queue.push_back(child);
            }
        }
    }
    // A default BonePose reads ok with no model, so marked bones must have their status written
    // explicitly.
    for (std::size_t i = 0; i < count; ++i) {
        if (marks[i]) {
            result[i] = {*marks[i], std::nullopt};
        }
    }
    return result;
}

std::array<double, 12> attachment_model_matrix(const Pose& bone, const std::array<double, 12>& local) {
    const Mat3 rotation = quat_to_rotmat(bone.orientation);
    const Vec3 offset = qrotate(bone.orientation, {local[3], local[7], local[11]});
    std::array<double, 12> out{};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            double sum = 0.0;
            for (std::size_t k = 0; k < 3; ++k) {
                // k * 4 + column steps down one column of the 3x4 layout: for column 1 it reads
                // local[1], local[5] and local[9].
                sum += rotation[row][k] * local[k * 4 + column];
            }
            out[row * 4 + column] = sum;
        }
        out[row * 4 + 3] = bone.position[row] + offset[row];
    }
    return out;
}

}  // namespace korvel::mdl
