/*
 * Reads the bone table out of a model's bytes and, separately, resolves parent links into a
 * forest. A read passes the header gate, the bone count check and the table bounds check in that
 * order, and only then fills the records; a second pass names the parents. Trouble inside one bone
 * becomes an anomaly on that bone, while trouble with the table as a whole ends the read with a
 * status and a message. The views borrow their text from the model and the caller's arena, and
 * owned() copies it out for callers that outlive both.
 */
#include "mdl/bones.h"

#include "common/unicode.h"

#include <algorithm>

namespace korvel::mdl {

namespace {

using common::ByteView;

// The region ends where the later of the two fields does: 160 + 4 bytes = 164.
constexpr std::int64_t BONE_HEADER_REGION = 164;
constexpr std::int64_t NUMBONES_OFFSET = 156;
constexpr std::int64_t BONEINDEX_OFFSET = 160;

// Field offsets inside one mstudiobone_t.
constexpr std::int64_t NAME_FIELD = 0;
constexpr std::int64_t PARENT_FIELD = 4;
constexpr std::int64_t POS_FIELD = 32;
// Three 4-byte floats of position fill bytes 32 to 43 of the record, so the quaternion starts at
// 44 and ends before 60.
constexpr std::int64_t QUAT_FIELD = 44;
constexpr std::int64_t FLAGS_FIELD = 160;
constexpr std::int64_t PROCTYPE_FIELD = 164;
constexpr std::int64_t PROCINDEX_FIELD = 168;

// Writes every field of `bone`, a record kept from the last model's table in
// its place: a table holds many, and building each afresh costs more than
// reading it. Binding every member makes a member added to the record fail
// to build here until it is set.
void read_bone(BoneView& bone, const ByteView& file, const ByteView& record, std::int64_t at, std::int64_t start,
               std::int64_t file_size, std::int32_t bone_count, common::TextArena& decoded) {
    auto& [index, parent_index, parent_index_valid, parent_name, raw_name, name, local_position, local_quaternion,
           flags_raw, proctype_raw, procindex_raw, anomalies] = bone;
    index = at;
    const std::int32_t name_offset = record.i32_or0(NAME_FIELD);
    parent_index = record.i32_or0(PARENT_FIELD);
    // The parent may sit later in the table than its child, and a bone naming itself also passes;
    // effective_parents deals with that. With 3 bones, -1 and 0 to 2 are valid, while 3 and -2 are
    // not.
    parent_index_valid = parent_index == -1 || (parent_index >= 0 && parent_index < bone_count);
    parent_name.reset();  // named once every bone is read
    // The name offset counts from the start of this record, not of the file, and the sum is taken
    // in 64 bits, so a large or negative offset cannot wrap.
    const common::NameView name_read = common::read_bounded_name_view(file, start + name_offset, file_size);
    raw_name = name_read.raw;
    name.reset();
    // A bone with an empty raw name keeps `name` unset rather than holding an empty text, and its
    // children then get no parent name either.
    if (!raw_name.empty()) {
        name = common::decode_utf8_lossy(raw_name, decoded);
    }
    for (int axis = 0; axis < 3; ++axis) {
        local_position[axis] = record.f32_or0(POS_FIELD + 4 * axis);
    }
    for (int component = 0; component < 4; ++component) {
        local_quaternion[component] = record.f32_or0(QUAT_FIELD + 4 * component);
    }
    flags_raw = record.i32_or0(FLAGS_FIELD);
    proctype_raw = record.i32_or0(PROCTYPE_FIELD);
    procindex_raw = record.i32_or0(PROCINDEX_FIELD);
    anomalies.clear();
    if (name_read.anomaly != common::NameReadAnomaly::none) {
        anomalies.push_back(name_read_anomaly(name_read.anomaly));
    }
    if (!parent_index_valid) {
        anomalies.push_back(make_anomaly(ANOMALY_INVALID_PARENT_INDEX));
    }
    // The procedural index matters only when a type is set. It counts from the record's start, so
    // 0 would point back at the bone itself and is refused. For a record at 1000, an index of 216
    // gives 1216, which is an anomaly in a file of 1200 bytes.
    if (proctype_raw != 0) {
        const std::int64_t payload = start + procindex_raw;
        if (procindex_raw == 0 || payload < 0 || payload >= file_size) {
            anomalies.push_back(make_anomaly(ANOMALY_INVALID_PROCINDEX));
        }
    }
}

// Reads the table into `result`, a fresh result, and its records into
// `bones`, the records of the last model's table, written over; false when
// the table stopped before its records.
bool read_bones_into(const ModelFile& model, common::TextArena& decoded, BoneTableView& result,
                     std::vector<BoneView>& bones) {
    // Worked out once: every model read passes the gate.
    static const std::string refusal = "Bone extraction is only supported for MDL versions " +
                                       format_version_set(AUDIT_SUPPORTED_MDL_VERSIONS) + " in this milestone";
    if (stopped_at_header_gate(result, model.header, AUDIT_SUPPORTED_MDL_VERSIONS, refusal)) {
        return false;
    }
    const ByteView file = model.view();
    const std::int64_t file_size = model.file_size();
    // 164 bytes are just enough: the count takes bytes 156 to 159 and the table offset 160 to 163.
    if (file.size() < BONE_HEADER_REGION) {
        result.status = STATUS_TRUNCATED;
        result.message = "File is only " + std::to_string(file.size()) +
                         " bytes; need at least 164 to read the bone table header fields";
        return false;
    }
    const std::int32_t count = file.i32_or0(NUMBONES_OFFSET);
    const std::int32_t start = file.i32_or0(BONEINDEX_OFFSET);
    // The limit is checked before the bounds and the resize below, so a corrupt count cannot ask
    // for a huge list. The refused count is still stored in the result for the caller to see.
    if (count < 0 || count > MAX_SANE_BONE_COUNT) {
        result.status = STATUS_INVALID_BONE_COUNT;
        result.message = "numbones=" + std::to_string(count) + " is outside the sane range [0, 100000]";
        result.bone_count = count;
        return false;
    }
    result.bone_count = count;
    // An empty table is a success, yet it returns false because no record was written; the caller
    // then drops the old ones. Its offset is not checked, since nothing would be read through it.
    if (count == 0) {
        result.status = STATUS_OK;
        result.message = "No bones present (numbones == 0)";
        return false;
    }
    const common::TableBounds bounds = common::check_table_bounds(count, start, BONE_STRUCT_SIZE, file_size);
    if (bounds.outcome != common::TableBoundsOutcome::valid) {
        result.status = STATUS_BONE_ARRAY_OUT_OF_BOUNDS;
        result.message = "bone array [" + std::to_string(start) + ", " + std::to_string(bounds.end) +
                         ") does not fit within file of size " + std::to_string(file_size);
        return false;
    }
    const auto block = file.slice(start, bounds.end - start);
    if (!block) {
        result.status = STATUS_BONE_ARRAY_OUT_OF_BOUNDS;
        result.message = "bone array read returned fewer bytes than expected";
        return false;
    }
    // Records that survive the resize still hold the last model's values, which is why read_bone
    // has to set each field, including the optional ones.
    bones.resize(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        // The slice is relative to the block, whereas the position handed to read_bone is relative
        // to the file, because names and procedural data are found from there. With a table at
        // 1000, bone 2 is at 432 in the block and 1432 in the file.
        const ByteView record = *block->slice(i * BONE_STRUCT_SIZE, BONE_STRUCT_SIZE);
        read_bone(bones[static_cast<std::size_t>(i)], file, record, i, start + i * BONE_STRUCT_SIZE, file_size, count,
                  decoded);
    }
    // A second pass is needed because a parent can follow its child: bone 1 with parent 4 is read
    // before bone 4 has a name. Only the view is copied, so both bones share the same text.
    for (auto& bone : bones) {
        if (bone.parent_index_valid && bone.parent_index != -1) {
            bone.parent_name = bones[static_cast<std::size_t>(bone.parent_index)].name;
        }
    }
    result.status = STATUS_OK;
    result.message = "Bone table extracted";
    return true;
}

}  // namespace

BoneTableView read_bone_table(const ModelFile& model, common::TextArena& decoded) {
    BoneTableView result;
    read_bone_table(model, decoded, result);
    return result;
}

// The list is moved out before `result` is reset, as the reset would otherwise free the storage
// that is to be reused. Views from the earlier read are gone after this call, so whatever must
// last has to be copied first.
void read_bone_table(const ModelFile& model, common::TextArena& decoded, BoneTableView& result) {
    // A fresh result with the last one's records, written over or dropped.
    std::vector<BoneView> bones = std::move(result.bones);
    result = BoneTableView{};
    // False also covers the successful read of zero bones, so the status, not this return value,
    // tells success from failure. Clearing keeps the last model's bones out of the new result.
    if (!read_bones_into(model, decoded, result, bones)) {
        bones.clear();
    }
    result.bones = std::move(bones);
}

// Copies the borrowed texts into strings, so the record no longer depends on the model or the
// arena.
BoneRecord owned(const BoneView& bone) {
    return BoneRecord{bone.index,
                      bone.parent_index,
                      bone.parent_index_valid,
                      common::owned_text(bone.parent_name),
                      std::string(bone.raw_name),
                      common::owned_text(bone.name),
                      bone.local_position,
                      bone.local_quaternion,
                      bone.flags_raw,
                      bone.proctype_raw,
                      bone.procindex_raw,
                      bone.anomalies};
}

BoneExtractionResult owned(const BoneTableView& table) {
    BoneExtractionResult result{
        owned_path(table.path), table.status, table.message, table.model_name, table.version, table.bone_count, {}};
    result.bones.reserve(table.bones.size());
    for (const BoneView& bone : table.bones) {
        result.bones.push_back(owned(bone));
    }
    return result;
}

BoneExtractionResult extract_bones(const ModelFile& model) {
    // The arena must outlive the views into it: owned() has copied their text by the time it is
    // destroyed at the end of this function.
    common::TextArena decoded;
    return owned(read_bone_table(model, decoded));
}

// The loaded model is a temporary that lives until the call returns, which is enough because the
// result owns its text.
BoneExtractionResult extract_bones(const std::filesystem::path& path) { return extract_bones(load_model_file(path)); }

// Each bone joins a chain at most once, so the work stays linear in the number of bones. For
// parents {1, 2, 1} the walk from 0 collects 0, 1, 2 and comes back to 1, so 1 and 2 are members
// and 0, which only leads into the loop, is not. A bone that is its own parent counts as a loop of
// one.
std::vector<bool> cycle_members(const std::vector<std::int64_t>& parents) {
    enum class Mark : unsigned char { unvisited, in_progress, finished };
    const auto n = static_cast<std::int64_t>(parents.size());
    const auto at = [](std::int64_t i) { return static_cast<std::size_t>(i); };
    const auto is_bone = [n](std::int64_t i) { return i >= 0 && i < n; };
    std::vector<bool> members(parents.size(), false);
    std::vector<Mark> marks(parents.size(), Mark::unvisited);
    std::vector<std::int64_t> chain;
    for (std::int64_t start = 0; start < n; ++start) {
        // Follow the links until a root, a bone already settled, or a bone of
        // this very walk: then the walk from that bone on is a loop.
        chain.clear();
        std::int64_t current = start;
        while (is_bone(current) && marks[at(current)] == Mark::unvisited) {
            marks[at(current)] = Mark::in_progress;
            chain.push_back(current);
            current = parents[at(current)];
        }
        if (is_bone(current) && marks[at(current)] == Mark::in_progress) {
            for (auto it = std::find(chain.begin(), chain.end(), current); it != chain.end(); ++it) {
                members[at(*it)] = true;
            }
        }
        // Settling the chain keeps `in_progress` meaning "on the walk now under way"; a later walk
        // that arrives here stops without taking it for a loop of its own.
        for (const std::int64_t member : chain) {
            marks[at(member)] = Mark::finished;
        }
    }
    return members;
}

// Keeps usable links, makes the other bones roots, and returns both lists in the order of the
// input. An invalid link gets no anomaly here, so the extra ones concern only self-parents and
// longer loops.
EffectiveParents effective_parents(const std::vector<ParentLink>& links) {
    const auto n = static_cast<std::int64_t>(links.size());
    EffectiveParents result;
    result.parents.assign(links.size(), -1);
    result.anomalies.assign(links.size(), {});
    for (std::int64_t i = 0; i < n; ++i) {
        const ParentLink& link = links[static_cast<std::size_t>(i)];
        // A link claimed valid but outside the table is treated as invalid, so
        // the walk below never leaves the sequence.
        if (link.parent_index == -1 || !link.parent_index_valid || link.parent_index < 0 || link.parent_index >= n) {
            continue;
        }
        // Self-links are dropped before the loop search, so such a bone gets the self-parent
        // anomaly and not the cycle one as well.
        if (link.parent_index == i) {
            result.anomalies[static_cast<std::size_t>(i)].push_back(make_anomaly(ANOMALY_SELF_PARENT));
            continue;
        }
        result.parents[static_cast<std::size_t>(i)] = link.parent_index;
    }
    // Membership is worked out for the whole table before any link is cut, since cutting one would
    // hide the rest of its loop.
    const std::vector<bool> on_cycle = cycle_members(result.parents);
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (on_cycle[i]) {
            // Each member of a loop becomes a root, so the outcome does not depend on where the
            // walk began. Bones hanging off the loop keep their parent: {1, 2, 1} becomes {1, -1,
            // -1}.
            result.parents[i] = -1;
            result.anomalies[i].push_back(make_anomaly(ANOMALY_HIERARCHY_CYCLE));
        }
    }
    return result;
}

}  // namespace korvel::mdl
