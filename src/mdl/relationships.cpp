/*
 * Reads three families of tables from a model's bytes: attachments, hitbox sets with their
 * hitboxes, and IK chains with their links. The public functions all go through extract, which
 * gates on header status, version and size, then hands the family readers one Source. Each family
 * reader checks its table, stores the outcome in the result and only then builds records. A
 * damaged record stays in its family with an anomaly attached, whereas exceeding the nested-record
 * budget empties the family. Bytes missing from a table that passed its bounds test raise
 * ModelReadError instead of setting a status.
 */
#include "mdl/relationships.h"

#include "common/unicode.h"
#include "mdl/table_status.h"

#include <map>

namespace korvel::mdl {

namespace {

using common::ByteView;

// The furthest header field read here is the IK chain index at 288, and 288 + 4 = 292, so a file
// this long holds all the fields below.
constexpr std::int64_t RELATIONSHIP_HEADER_REGION = 292;
constexpr std::int64_t NUMBONES_OFFSET = 156;
constexpr std::int64_t NUMHITBOXSETS_OFFSET = 172;
constexpr std::int64_t HITBOXSETINDEX_OFFSET = 176;
constexpr std::int64_t NUMLOCALATTACHMENTS_OFFSET = 240;
constexpr std::int64_t LOCALATTACHMENTINDEX_OFFSET = 244;
constexpr std::int64_t NUMIKCHAINS_OFFSET = 284;
constexpr std::int64_t IKCHAININDEX_OFFSET = 288;

// mstudioattachment_t
constexpr std::int64_t ATTACHMENT_NAME = 0;
constexpr std::int64_t ATTACHMENT_FLAGS = 4;
constexpr std::int64_t ATTACHMENT_BONE = 8;
constexpr std::int64_t ATTACHMENT_MATRIX = 12;
// mstudiohitboxset_t
constexpr std::int64_t HITBOXSET_NAME = 0;
constexpr std::int64_t HITBOXSET_COUNT = 4;
// The value stored here counts from the set record's own start, whereas the one at
// HITBOXSETINDEX_OFFSET counts from the start of the file.
constexpr std::int64_t HITBOXSET_INDEX = 8;
// mstudiobbox_t
constexpr std::int64_t HITBOX_BONE = 0;
constexpr std::int64_t HITBOX_GROUP = 4;
// Three 4-byte floats each: the minimum at 8, 12 and 16, the maximum at 20, 24 and 28, which puts
// the name field at 32.
constexpr std::int64_t HITBOX_BBMIN = 8;
constexpr std::int64_t HITBOX_BBMAX = 20;
constexpr std::int64_t HITBOX_NAME = 32;
// mstudioikchain_t and mstudioiklink_t
constexpr std::int64_t IKCHAIN_NAME = 0;
constexpr std::int64_t IKCHAIN_COUNT = 8;
// Counts from the chain record's start, like HITBOXSET_INDEX.
constexpr std::int64_t IKCHAIN_INDEX = 12;
constexpr std::int64_t IKLINK_BONE = 0;

// What every family reads against: the file, its header-time size and the
// bone count that decides which bone indices are valid.
struct Source {
    ByteView file;
    // Bounds tests use this size, not file.size(), so a table can pass its test and still be
    // missing bytes; block_at handles that case.
    std::int64_t file_size = 0;
    // Taken from the file as it stands. Zero or a negative count makes every bone index invalid.
    std::int32_t numbones = 0;

    [[nodiscard]] bool valid_bone(std::int32_t index) const { return index >= 0 && index < numbones; }
};

// Exactly one of text and anomaly is set. The raw bytes are kept beside an anomaly as well, so a
// name that failed to read can still be shown.
struct NameField {
    std::string raw;
    std::optional<std::string> text;
    std::optional<Anomaly> anomaly;
};

// A structure's name. A stored offset of 0 is an empty name: valid for
// hitboxes, invalid for everything else (and then nothing is read).
NameField read_name_field(const Source& source, std::int64_t start, std::int32_t stored, bool zero_is_empty) {
    NameField field;
    if (stored == 0) {
        if (zero_is_empty) {
            field.text = std::string();
        } else {
            field.anomaly = make_anomaly(ANOMALY_INVALID_NAME_OFFSET);
        }
        return field;
    }
    // Name offsets count from the owning record: a record at 1000 that stores 24 has its name at
    // 1024.
    common::NameRead read = common::read_bounded_name(source.file, start + stored, source.file_size);
    if (read.anomaly == common::NameReadAnomaly::none) {
        field.text = common::decode_utf8_lossy(read.raw);
    } else {
        field.anomaly = name_read_anomaly(read.anomaly);
    }
    // Moved last, because the decoding above still reads these bytes.
    field.raw = std::move(read.raw);
    return field;
}

// Has to run before flag_duplicates, which relies on both the raw name and any name anomaly being
// in place.
template <typename Record>
void take_name(Record& record, NameField field) {
    record.raw_name = std::move(field.raw);
    record.name = std::move(field.text);
    if (field.anomaly) {
        record.anomalies.push_back(std::move(*field.anomaly));
    }
}

// Marks every record whose raw name another clean record of the group shares.
// Records that already carry an anomaly, or have no name, take no part.
template <typename Record>
void flag_duplicates(std::vector<Record>& group) {
    // Grouping finishes before any marking. Marking during the first pass would make a record look
    // damaged and drop it from its own group. With names "a", "b", "a", records 0 and 2 are both
    // marked and record 1 is left alone.
    std::map<std::string, std::vector<std::size_t>> by_name;
    for (std::size_t i = 0; i < group.size(); ++i) {
        if (!group[i].raw_name.empty() && group[i].anomalies.empty()) {
            by_name[group[i].raw_name].push_back(i);
        }
    }
    for (const auto& [name, members] : by_name) {
        if (members.size() < 2) {
            continue;
        }
        for (const std::size_t i : members) {
            group[i].anomalies.push_back(make_anomaly(ANOMALY_DUPLICATE_NAME));
        }
    }
}

// Keeps the count as the file declares it, even when the check failed, so the result shows what
// was refused.
RelationshipTableResult table_result(const TableCheck& check, std::int32_t count) {
    return RelationshipTableResult{check.status, check.message, count};
}

// The bytes of a table or structure that passed its bounds test. The file
// no longer holding them means it shrank after the header was read.
ByteView block_at(const Source& source, std::int64_t start, std::int64_t length) {
    const auto block = source.file.slice(start, length);
    if (!block) {
        // Nothing in this source catches it, so it leaves extract and the caller gets no partial
        // result.
        throw ModelReadError("relationship table read returned fewer bytes than expected");
    }
    return *block;
}

Vec3 read_vec3(const ByteView& record, std::int64_t offset) {
    return {record.f32_or0(offset), record.f32_or0(offset + 4), record.f32_or0(offset + 8)};
}

// `record` holds the attachment's own bytes, while `start` is its position in the file, needed
// because the name offset counts from there. A bad bone index is kept as read and flagged, not
// replaced.
AttachmentRecord read_attachment(const Source& source, const ByteView& record, std::int64_t index, std::int64_t start) {
    AttachmentRecord attachment;
    attachment.index = index;
    attachment.flags_raw = record.u32(ATTACHMENT_FLAGS).value_or(0);
    attachment.bone_index = record.i32_or0(ATTACHMENT_BONE);
    attachment.bone_index_valid = source.valid_bone(attachment.bone_index);
    for (std::size_t k = 0; k < attachment.local_transform.size(); ++k) {
        attachment.local_transform[k] = record.f32_or0(ATTACHMENT_MATRIX + 4 * static_cast<std::int64_t>(k));
    }
    take_name(attachment, read_name_field(source, start, record.i32_or0(ATTACHMENT_NAME), false));
    if (!attachment.bone_index_valid) {
        attachment.anomalies.push_back(make_anomaly(ANOMALY_INVALID_BONE_INDEX));
    }
    return attachment;
}

void read_attachments(const Source& source, RelationshipsResult& result) {
    const std::int32_t count = source.file.i32_or0(NUMLOCALATTACHMENTS_OFFSET);
    const std::int32_t start = source.file.i32_or0(LOCALATTACHMENTINDEX_OFFSET);
    const TableCheck check = check_table(count, start, ATTACHMENT_STRIDE, source.file_size, TableWording::relationship);
    // Stored before the early return, so a refused table still reports its status, message and
    // count.
    result.attachments_table = table_result(check, count);
    if (!check.readable()) {
        return;
    }
    // Slicing the whole table at once makes a shrunken file throw before any attachment is kept.
    // The per-record slices below are dereferenced unchecked and rely on bounds.end covering count
    // strides.
    const ByteView block = block_at(source, start, check.bounds.end - start);
    // Reserving only after the check keeps an unchecked count from the file from sizing the
    // allocation.
    result.attachments.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const ByteView record = *block.slice(ATTACHMENT_STRIDE * i, ATTACHMENT_STRIDE);
        result.attachments.push_back(read_attachment(source, record, i, start + ATTACHMENT_STRIDE * i));
    }
    // Waits for the whole table, since it needs all the names and takes only records with no
    // anomaly so far, bad bone indices included.
    flag_duplicates(result.attachments);
}

HitboxRecord read_hitbox(const Source& source, const ByteView& record, std::int64_t index, std::int64_t start) {
    HitboxRecord hitbox;
    hitbox.index_within_set = index;
    hitbox.bone_index = record.i32_or0(HITBOX_BONE);
    hitbox.bone_index_valid = source.valid_bone(hitbox.bone_index);
    hitbox.group_raw = record.i32_or0(HITBOX_GROUP);
    hitbox.bbmin = read_vec3(record, HITBOX_BBMIN);
    hitbox.bbmax = read_vec3(record, HITBOX_BBMAX);
    // Here an offset of 0 is a valid empty name. It adds no anomaly, and its empty raw name keeps
    // the hitbox out of the duplicate check.
    take_name(hitbox, read_name_field(source, start, record.i32_or0(HITBOX_NAME), true));
    if (!hitbox.bone_index_valid) {
        hitbox.anomalies.push_back(make_anomaly(ANOMALY_INVALID_BONE_INDEX));
    }
    return hitbox;
}

// The family's table result once its owners have declared more nested
// records than the budget allows: the family then keeps none.
RelationshipTableResult too_many_nested(std::int32_t count, std::string_view owners, std::string_view records) {
    // `count` is the number of owners in the outer table, not of nested records, so the result
    // still shows how many sets or chains the file declared.
    return RelationshipTableResult{TABLE_STATUS_TOO_MANY_NESTED_RECORDS,
                                   "the " + std::string(owners) + " declare more than " +
                                       std::to_string(MAX_NESTED_RELATIONSHIP_RECORDS) + " " + std::string(records) +
                                       " in total",
                                   count};
}

// Reads one set and its nested table. The set is returned in every case short of an exception;
// what varies is whether it has hitboxes and which anomalies it carries.
HitboxSetRecord read_hitbox_set(const Source& source, std::int64_t index, std::int64_t start, NestedBudget& budget) {
    const ByteView record = block_at(source, start, HITBOXSET_STRIDE);
    HitboxSetRecord set;
    set.index = index;
    take_name(set, read_name_field(source, start, record.i32_or0(HITBOXSET_NAME), false));
    const std::int32_t count = record.i32_or0(HITBOXSET_COUNT);
    // Relative to this set: a set at 2000 that stores 24 has its first hitbox at 2024. The sum is
    // 64-bit, so a large stored value does not wrap.
    const std::int64_t first = start + record.i32_or0(HITBOXSET_INDEX);
    const TableCheck check = check_table(count, first, HITBOX_STRIDE, source.file_size, TableWording::relationship);
    // A bad nested table is an anomaly of this set alone; the other sets are still read.
    if (!check.ok()) {
        set.anomalies.push_back(table_failure(AnomalyKind::hitbox_table_failure, check));
        return set;
    }
    // A readable table must also fit what is left of the family's budget. The budget is charged
    // before the reserve below, so a huge declared count costs no memory.
    if (!check.readable() || !budget.take(count)) {
        return set;
    }
    const ByteView block = block_at(source, first, check.bounds.end - first);
    set.hitboxes.reserve(static_cast<std::size_t>(count));
    for (std::int64_t j = 0; j < count; ++j) {
        const ByteView hitbox = *block.slice(HITBOX_STRIDE * j, HITBOX_STRIDE);
        set.hitboxes.push_back(read_hitbox(source, hitbox, j, first + HITBOX_STRIDE * j));
    }
    // Duplicates are sought within one set, so two sets may use the same hitbox name without being
    // flagged.
    flag_duplicates(set.hitboxes);
    return set;
}

void read_hitbox_sets(const Source& source, RelationshipsResult& result) {
    const std::int32_t count = source.file.i32_or0(NUMHITBOXSETS_OFFSET);
    const std::int32_t start = source.file.i32_or0(HITBOXSETINDEX_OFFSET);
    const TableCheck check = check_table(count, start, HITBOXSET_STRIDE, source.file_size, TableWording::relationship);
    result.hitbox_sets_table = table_result(check, count);
    if (!check.readable()) {
        return;
    }
    // One budget serves all the sets, because many sets can point at the same bytes and so declare
    // far more hitboxes than the file's size suggests.
    NestedBudget budget{MAX_NESTED_RELATIONSHIP_RECORDS};
    result.hitbox_sets.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count && !budget.exhausted(); ++i) {
        result.hitbox_sets.push_back(read_hitbox_set(source, i, start + HITBOXSET_STRIDE * i, budget));
    }
    // Tested again after the loop, since the last set may be the one that used up the budget.
    // Clearing the sets and replacing the table result keeps a partial family from passing for a
    // complete one.
    if (budget.exhausted()) {
        result.hitbox_sets.clear();
        result.hitbox_sets_table = too_many_nested(count, "hitbox sets", "hitboxes");
    }
}

// Works like read_hitbox_set, except that links have no names, so the only checks on a link
// concern its bone.
IKChainRecord read_ik_chain(const Source& source, std::int64_t index, std::int64_t start, NestedBudget& budget) {
    const ByteView record = block_at(source, start, IKCHAIN_STRIDE);
    IKChainRecord chain;
    chain.index = index;
    take_name(chain, read_name_field(source, start, record.i32_or0(IKCHAIN_NAME), false));
    const std::int32_t count = record.i32_or0(IKCHAIN_COUNT);
    const std::int64_t first = start + record.i32_or0(IKCHAIN_INDEX);
    const TableCheck check = check_table(count, first, IKLINK_STRIDE, source.file_size, TableWording::relationship);
    if (!check.ok()) {
        chain.anomalies.push_back(table_failure(AnomalyKind::link_table_failure, check));
        return chain;
    }
    if (!check.readable() || !budget.take(count)) {
        return chain;
    }
    const ByteView block = block_at(source, first, check.bounds.end - first);
    chain.links.reserve(static_cast<std::size_t>(count));
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int32_t bone = block.i32_or0(IKLINK_STRIDE * k + IKLINK_BONE);
        const bool valid = source.valid_bone(bone);
        // An invalid link is kept, so a link's position in the list still equals its index in the
        // file.
        chain.links.push_back(IKLinkRecord{k, bone, valid, std::nullopt});
        if (!valid) {
            // The anomaly goes on the chain and names the link by its zero-based index, so the
            // third link gives "link2".
            chain.anomalies.push_back(make_anomaly(ANOMALY_INVALID_BONE_INDEX, "link" + std::to_string(k)));
        }
    }
    return chain;
}

void read_ik_chains(const Source& source, RelationshipsResult& result) {
    const std::int32_t count = source.file.i32_or0(NUMIKCHAINS_OFFSET);
    const std::int32_t start = source.file.i32_or0(IKCHAININDEX_OFFSET);
    const TableCheck check = check_table(count, start, IKCHAIN_STRIDE, source.file_size, TableWording::relationship);
    result.ik_chains_table = table_result(check, count);
    if (!check.readable()) {
        return;
    }
    // A fresh budget, so the hitboxes already read do not reduce what the links may use.
    NestedBudget budget{MAX_NESTED_RELATIONSHIP_RECORDS};
    result.ik_chains.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count && !budget.exhausted(); ++i) {
        result.ik_chains.push_back(read_ik_chain(source, i, start + IKCHAIN_STRIDE * i, budget));
    }
    if (budget.exhausted()) {
        result.ik_chains.clear();
        result.ik_chains_table = too_many_nested(count, "IK chains", "links");
        return;
    }
    // A chain with a bad link already carries an anomaly and so takes no part here, even if its
    // name is shared.
    flag_duplicates(result.ik_chains);
}

// For the gates that stop the whole reader: no family was looked at, so all three report the
// reader's own status.
void set_family_statuses(RelationshipsResult& result, ReaderStatus status) {
    result.attachments_status = status;
    result.hitbox_sets_status = status;
    result.ik_chains_status = status;
}

// The families the version allows, and of the nested ones only when
// `nested_families` asks for them.
RelationshipsResult extract(const ModelFile& model, bool nested_families) {
    RelationshipsResult result;
    result.path = model.header.path;
    if (!model.header.ok()) {
        result.status = model.header.status;
        result.message = model.header.message;
        set_family_statuses(result, result.status);
        return result;
    }
    result.model_name = model.header.internal_name;
    result.version = model.header.version;
    const std::int32_t version = *model.header.version;
    // Version 49 allows all three families, 44 and 48 only attachments. Version 46 is refused here
    // although read_included_models accepts it.
    const bool attachments = ATTACHMENT_SUPPORTED_VERSIONS.contains(version);
    const bool hitboxes_and_chains = version == SUPPORTED_VERSION;
    if (!attachments && !hitboxes_and_chains) {
        result.status = STATUS_UNSUPPORTED_VERSION;
        result.message =
            "Attachment extraction is supported for MDL versions " + format_version_set(ATTACHMENT_SUPPORTED_VERSIONS) +
            "; hitbox/IK-chain extraction is supported for MDL v49 only; this file is v" + std::to_string(version);
        set_family_statuses(result, result.status);
        return result;
    }
    const ByteView file = model.view();
    // Without this test the zero-on-missing reads would turn absent counts into zeros, and a short
    // file would look like a model with empty tables.
    if (file.size() < RELATIONSHIP_HEADER_REGION) {
        result.status = STATUS_TRUNCATED;
        result.message = "File is only " + std::to_string(file.size()) +
                         " bytes; need at least 292 to read the relationship header fields";
        set_family_statuses(result, result.status);
        return result;
    }
    const Source source{file, model.file_size(), file.i32_or0(NUMBONES_OFFSET)};
    if (attachments) {
        read_attachments(source, result);
    } else {
        result.attachments_status = STATUS_UNSUPPORTED_VERSION;
    }
    if (hitboxes_and_chains) {
        // When the nested families are not asked for, their statuses keep the values a new
        // RelationshipsResult starts with.
        if (nested_families) {
            read_hitbox_sets(source, result);
            read_ik_chains(source, result);
        }
    } else {
        result.hitbox_sets_status = STATUS_UNSUPPORTED_VERSION;
        result.ik_chains_status = STATUS_UNSUPPORTED_VERSION;
    }
    // Means only that the gates were passed. A table that failed its own check is reported in that
    // family's table result.
    result.status = STATUS_OK;
    result.message = "Relationship tables processed";
    return result;
}

}  // namespace

RelationshipsResult extract_relationships(const ModelFile& model) { return extract(model, true); }

// The same gates apply as for the full read, including the 292-byte minimum that covers the IK
// chain fields.
RelationshipsResult extract_attachments(const ModelFile& model) { return extract(model, false); }

// A file that cannot be opened or read comes back as a status, because load_model_file puts the
// failure in the header and extract copies it.
RelationshipsResult extract_relationships(const std::filesystem::path& path) {
    return extract_relationships(load_model_file(path));
}

}  // namespace korvel::mdl
