#pragma once
// The bone table, and the one cycle-safe resolution of raw parent links into
// a forest.

#include "common/text_pool.h"
#include "common/value.h"
#include "mdl/anomaly.h"
#include "mdl/model_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::mdl {

inline constexpr ReaderStatus STATUS_INVALID_BONE_COUNT = ReaderStatus::invalid_bone_count;
inline constexpr ReaderStatus STATUS_BONE_ARRAY_OUT_OF_BOUNDS = ReaderStatus::bone_array_out_of_bounds;

inline constexpr AnomalyKind ANOMALY_INVALID_NAME_OFFSET = AnomalyKind::invalid_name_offset;
inline constexpr AnomalyKind ANOMALY_UNTERMINATED_NAME = AnomalyKind::unterminated_name;
inline constexpr AnomalyKind ANOMALY_INVALID_PARENT_INDEX = AnomalyKind::invalid_parent_index;
inline constexpr AnomalyKind ANOMALY_INVALID_PROCINDEX = AnomalyKind::invalid_procindex;
inline constexpr AnomalyKind ANOMALY_SELF_PARENT = AnomalyKind::self_parent;
inline constexpr AnomalyKind ANOMALY_HIERARCHY_CYCLE = AnomalyKind::hierarchy_cycle;

inline constexpr std::int64_t BONE_STRUCT_SIZE = 216;
inline constexpr std::int64_t MAX_SANE_BONE_COUNT = 100000;
inline constexpr std::int64_t MAX_BONE_NAME_BYTES = 1024;

using Vec3 = std::array<double, 3>;
using Quat = std::array<double, 4>;  // x, y, z, w

// A bone as the table holds it. Its texts are Text: std::string in the
// records a reader's caller keeps (BoneRecord), std::string_view in the views
// a scan reads while the model is in memory (BoneView), which point into the
// model's bytes or into the arena that holds the names that had to be decoded.
template <typename Text>
struct BasicBoneRecord {
    std::int64_t index = 0;
    std::int32_t parent_index = -1;
    bool parent_index_valid = true;
    std::optional<Text> parent_name;
    Text raw_name;
    std::optional<Text> name;
    Vec3 local_position{0.0, 0.0, 0.0};
    Quat local_quaternion{0.0, 0.0, 0.0, 1.0};
    std::int32_t flags_raw = 0;
    std::int32_t proctype_raw = 0;
    std::int32_t procindex_raw = 0;
    std::vector<Anomaly> anomalies;

    [[nodiscard]] bool is_root() const { return parent_index == -1; }

    bool operator==(const BasicBoneRecord&) const = default;
};
using BoneRecord = BasicBoneRecord<std::string>;
using BoneView = BasicBoneRecord<std::string_view>;

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Text, typename Visit>
void visit_fields(const BasicBoneRecord<Text>& r, Visit&& visit) {
    const auto& [index, parent_index, parent_index_valid, parent_name, raw_name, name, local_position, local_quaternion,
                 flags_raw, proctype_raw, procindex_raw, anomalies] = r;
    visit("index", index);
    visit("parent_index", parent_index);
    visit("parent_index_valid", parent_index_valid);
    visit("parent_name", parent_name);
    visit("raw_name", common::Bytes{std::string(raw_name)});
    visit("name", name);
    visit("local_position", local_position);
    visit("local_quaternion", local_quaternion);
    visit("flags_raw", flags_raw);
    visit("proctype_raw", proctype_raw);
    visit("procindex_raw", procindex_raw);
    visit("anomalies", anomalies);
    visit("is_root", r.is_root());
}

template <typename Text>
struct BasicBoneExtractionResult {
    ResultPath<Text> path{};
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
    std::optional<std::int32_t> bone_count;
    std::vector<BasicBoneRecord<Text>> bones;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }

    bool operator==(const BasicBoneExtractionResult&) const = default;
};
using BoneExtractionResult = BasicBoneExtractionResult<std::string>;
using BoneTableView = BasicBoneExtractionResult<std::string_view>;

template <typename Text, typename Visit>
void visit_fields(const BasicBoneExtractionResult<Text>& r, Visit&& visit) {
    const auto& [path, status, message, model_name, version, bone_count, bones] = r;
    visit("path", path);
    visit("status", status);
    visit("message", message);
    visit("model_name", model_name);
    visit("version", version);
    visit("bone_count", bone_count);
    visit("bones", bones);
    visit("ok", r.ok());
}

// The one reader of the bone table. Its texts are valid while `model`'s
// bytes and `decoded` live.
[[nodiscard]] BoneTableView read_bone_table(const ModelFile& model, common::TextArena& decoded);
// The same into `result`, whose bone list keeps its room from the last read.
void read_bone_table(const ModelFile& model, common::TextArena& decoded, BoneTableView& result);
[[nodiscard]] BoneRecord owned(const BoneView& bone);
[[nodiscard]] BoneExtractionResult owned(const BoneTableView& table);

// The same table as owning records, for callers that keep them.
[[nodiscard]] BoneExtractionResult extract_bones(const ModelFile& model);
[[nodiscard]] BoneExtractionResult extract_bones(const std::filesystem::path& path);

// What effective_parents needs of a bone: its raw link and whether it is valid.
struct ParentLink {
    std::int32_t parent_index = -1;
    bool parent_index_valid = true;
};

struct EffectiveParents {
    std::vector<std::int64_t> parents;            // -1 for a root
    std::vector<std::vector<Anomaly>> anomalies;  // extra anomalies per bone
};

[[nodiscard]] EffectiveParents effective_parents(const std::vector<ParentLink>& links);

// The bones that lie on a loop of parent links. parents[i] is the position
// of bone i's parent, or any value outside the sequence for none.
[[nodiscard]] std::vector<bool> cycle_members(const std::vector<std::int64_t>& parents);

// The links of any records that expose parent_index and parent_index_valid.
template <typename Record>
[[nodiscard]] std::vector<ParentLink> parent_links(const std::vector<Record>& records) {
    std::vector<ParentLink> links;
    links.reserve(records.size());
    for (const auto& record : records) {
        links.push_back({record.parent_index, record.parent_index_valid});
    }
    return links;
}

}  // namespace korvel::mdl
