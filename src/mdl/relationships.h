#pragma once
// The tables that tie named features to bones directly: local attachments,
// hitbox sets with their hitboxes, and IK chains with their link bones. Each
// record says which bone it references and whether that index is valid.

#include "common/value.h"
#include "mdl/anomaly.h"
#include "mdl/bones.h"
#include "mdl/model_file.h"
#include "mdl/table_status.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mdl {

inline constexpr AnomalyKind ANOMALY_INVALID_BONE_INDEX = AnomalyKind::invalid_bone_index;
inline constexpr AnomalyKind ANOMALY_DUPLICATE_NAME = AnomalyKind::duplicate_name;

// Hitboxes and IK links are counted per set and per chain, so a damaged file
// can point thousands of owners at one large nested table. Compiled models
// hold a few hundred at most; past this many in all (each costs far more to
// compare and to write out than a surface entry) the family keeps no records
// and its table result gives this status.
inline constexpr std::int64_t MAX_NESTED_RELATIONSHIP_RECORDS = 20000;
inline constexpr TableStatus TABLE_STATUS_TOO_MANY_NESTED_RECORDS = TableStatus::too_many_nested_records;

inline constexpr std::int64_t ATTACHMENT_STRIDE = 92;
inline constexpr std::int64_t HITBOXSET_STRIDE = 12;
inline constexpr std::int64_t HITBOX_STRIDE = 68;
inline constexpr std::int64_t IKCHAIN_STRIDE = 16;
inline constexpr std::int64_t IKLINK_STRIDE = 28;

struct AttachmentRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::uint32_t flags_raw = 0;
    std::int32_t bone_index = 0;
    bool bone_index_valid = false;
    std::optional<std::string> bone_name;
    // Rows m0x, m1x, m2x in stored order; columns 0-2 rotate, column 3 translates.
    std::array<double, 12> local_transform{};
    std::vector<Anomaly> anomalies;
};

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Visit>
void visit_fields(const AttachmentRecord& r, Visit&& visit) {
    const auto& [index, raw_name, name, flags_raw, bone_index, bone_index_valid, bone_name, local_transform,
                 anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("flags_raw", flags_raw);
    visit("bone_index", bone_index);
    visit("bone_index_valid", bone_index_valid);
    visit("bone_name", bone_name);
    visit("local_transform", local_transform);
    visit("anomalies", anomalies);
}

struct HitboxRecord {
    std::int64_t index_within_set = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::int32_t bone_index = 0;
    bool bone_index_valid = false;
    std::optional<std::string> bone_name;
    std::int32_t group_raw = 0;
    Vec3 bbmin{0.0, 0.0, 0.0};
    Vec3 bbmax{0.0, 0.0, 0.0};
    std::vector<Anomaly> anomalies;
};

template <typename Visit>
void visit_fields(const HitboxRecord& r, Visit&& visit) {
    const auto& [index_within_set, raw_name, name, bone_index, bone_index_valid, bone_name, group_raw, bbmin, bbmax,
                 anomalies] = r;
    visit("index_within_set", index_within_set);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("bone_index", bone_index);
    visit("bone_index_valid", bone_index_valid);
    visit("bone_name", bone_name);
    visit("group_raw", group_raw);
    visit("bbmin", bbmin);
    visit("bbmax", bbmax);
    visit("anomalies", anomalies);
}

struct HitboxSetRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::vector<HitboxRecord> hitboxes;
    std::vector<Anomaly> anomalies;
};

template <typename Visit>
void visit_fields(const HitboxSetRecord& r, Visit&& visit) {
    const auto& [index, raw_name, name, hitboxes, anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("hitboxes", hitboxes);
    visit("anomalies", anomalies);
}

struct IKLinkRecord {
    std::int64_t index_within_chain = 0;
    std::int32_t bone_index = 0;
    bool bone_index_valid = false;
    std::optional<std::string> bone_name;
};

template <typename Visit>
void visit_fields(const IKLinkRecord& r, Visit&& visit) {
    const auto& [index_within_chain, bone_index, bone_index_valid, bone_name] = r;
    visit("index_within_chain", index_within_chain);
    visit("bone_index", bone_index);
    visit("bone_index_valid", bone_index_valid);
    visit("bone_name", bone_name);
}

struct IKChainRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::vector<IKLinkRecord> links;
    std::vector<Anomaly> anomalies;
};

template <typename Visit>
void visit_fields(const IKChainRecord& r, Visit&& visit) {
    const auto& [index, raw_name, name, links, anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{raw_name});
    visit("name", name);
    visit("links", links);
    visit("anomalies", anomalies);
}

// The outcome of one top-level table's bounds test.
struct RelationshipTableResult {
    TableStatus status = TABLE_STATUS_OK;
    std::string message;
    std::optional<std::int32_t> declared_count;
};

template <typename Visit>
void visit_fields(const RelationshipTableResult& r, Visit&& visit) {
    const auto& [status, message, declared_count] = r;
    visit("status", status);
    visit("message", message);
    visit("declared_count", declared_count);
}

struct RelationshipsResult {
    std::filesystem::path path;
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
    std::vector<AttachmentRecord> attachments;
    std::optional<RelationshipTableResult> attachments_table;
    std::vector<HitboxSetRecord> hitbox_sets;
    std::optional<RelationshipTableResult> hitbox_sets_table;
    std::vector<IKChainRecord> ik_chains;
    std::optional<RelationshipTableResult> ik_chains_table;
    // Whether each family was attempted ("ok"), excluded by its version gate
    // ("unsupported_version"), or stopped by the whole reader's failure.
    ReaderStatus attachments_status = STATUS_OK;
    ReaderStatus hitbox_sets_status = STATUS_OK;
    ReaderStatus ik_chains_status = STATUS_OK;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }
};

template <typename Visit>
void visit_fields(const RelationshipsResult& r, Visit&& visit) {
    const auto& [path, status, message, model_name, version, attachments, attachments_table, hitbox_sets,
                 hitbox_sets_table, ik_chains, ik_chains_table, attachments_status, hitbox_sets_status,
                 ik_chains_status] = r;
    visit("path", path);
    visit("status", status);
    visit("message", message);
    visit("model_name", model_name);
    visit("version", version);
    visit("attachments", attachments);
    visit("attachments_table", attachments_table);
    visit("hitbox_sets", hitbox_sets);
    visit("hitbox_sets_table", hitbox_sets_table);
    visit("ik_chains", ik_chains);
    visit("ik_chains_table", ik_chains_table);
    visit("attachments_status", attachments_status);
    visit("hitbox_sets_status", hitbox_sets_status);
    visit("ik_chains_status", ik_chains_status);
    visit("ok", r.ok());
}

// Never throws for malformed data; a file that shrank after its header was
// read throws ModelReadError.
[[nodiscard]] RelationshipsResult extract_relationships(const ModelFile& model);
[[nodiscard]] RelationshipsResult extract_relationships(const std::filesystem::path& path);
// The attachment family alone, for a caller that keeps nothing else: the
// result is the full read's, except that hitbox sets and IK chains are left
// unread (no records, no table results).
[[nodiscard]] RelationshipsResult extract_attachments(const ModelFile& model);

}  // namespace korvel::mdl
