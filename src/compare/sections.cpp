/*
 * Compares two structural snapshots section by section. build_sections takes the keys in
 * SECTION_ORDER, finds each descriptor, asks its reason function whether both sides can be
 * compared, and runs its diff function only when there is no reason against it. All the diff
 * functions except those for hierarchy and skins hand an identity function to
 * diff_identity_groups, which pairs records through match_identity_groups; those two join maps of
 * their own. Added and removed entries point into the snapshots, so the snapshots must outlive the
 * result. The two overlap builders reuse the same reason checks but compare names as plain sets.
 */
#include "compare/sections.h"

#include "common/text_forms.h"
#include "compare/identity_groups.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <set>

namespace korvel::compare {

using common::Value;

namespace {

using Reason = std::optional<std::string>;

// The lists are left as constructed, so the status has to be read before empty lists are taken to
// mean that nothing differs.
SectionDiff not_comparable(std::string reason) {
    SectionDiff section;
    section.status = SECTION_NOT_COMPARABLE;
    section.reason = std::move(reason);
    return section;
}

// Absent identities are dropped and repeats collapse, so a name carried by two records counts once
// in an overlap, where the section comparison would call it ambiguous.
std::set<std::string> identity_set(const std::vector<std::optional<std::string>>& identities) {
    std::set<std::string> out;
    for (const auto& identity : identities) {
        if (identity) {
            out.insert(*identity);
        }
    }
    return out;
}

// The set-based membership of identities: each literal once, sorted by code
// point; with a reason the overlap is not comparable and holds nothing.
ControlOverlap control_overlap(const std::vector<std::optional<std::string>>& old_identities,
                               const std::vector<std::optional<std::string>>& new_identities,
                               const std::optional<std::string>& reason) {
    // Only the failing path sets a status; a successful overlap keeps the one that ControlOverlap
    // starts with.
    ControlOverlap overlap;
    if (reason) {
        overlap.status = SECTION_NOT_COMPARABLE;
        overlap.reason = *reason;
        return overlap;
    }
    // std::set of std::string orders by unsigned bytes, which is code-point order for UTF-8.
    const std::set<std::string> old_set = identity_set(old_identities);
    const std::set<std::string> new_set = identity_set(new_identities);
    // The set algorithms need both ranges sorted by the same order, which std::set provides. Old
    // {a, b} and new {b, c} give shared b, old_only a and new_only c.
    std::set_intersection(old_set.begin(), old_set.end(), new_set.begin(), new_set.end(),
                          std::back_inserter(overlap.shared));
    std::set_difference(old_set.begin(), old_set.end(), new_set.begin(), new_set.end(),
                        std::back_inserter(overlap.old_only));
    std::set_difference(new_set.begin(), new_set.end(), old_set.begin(), old_set.end(),
                        std::back_inserter(overlap.new_only));
    return overlap;
}

// ---- Comparability checks: old side first, the first reason wins.

std::string version_text(const std::optional<std::int32_t>& version) { return common::value_text(Value(version)); }

// "{side} model: {reason} ({detail})".
std::string side_reason(std::string_view side, std::string_view reason, const std::string& detail) {
    return std::string(side) + " model: " + std::string(reason) + " (" + detail + ")";
}

// The detail is the version behind a "v", so version 49 ends the reason with "(v49)".
std::string unsupported_version_reason(std::string_view side, const std::optional<std::int32_t>& version) {
    return side_reason(side, REASON_UNSUPPORTED_VERSION, "v" + version_text(version));
}

Reason model_report_side_reason(const scan::ModelReport& report, std::string_view side) {
    // usable() is a weaker demand than ok(), which flex_side_reason adds on top. A report that is
    // usable but not ok still has its bone sections compared while both flex sections are refused.
    if (report.usable()) {
        return std::nullopt;
    }
    // This status is singled out because the version number explains it; any other unusable status
    // is reported with the report's own detail text.
    if (report.parse_status == scan::PARSE_STATUS_UNSUPPORTED_VERSION) {
        return unsupported_version_reason(side, report.mdl_version);
    }
    return side_reason(side, REASON_EXTRACTION_FAILED, report.status_detail);
}

Reason model_report_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    // The new side is looked at only when the old side passes, so when both fail the reader sees
    // the old side's reason alone.
    if (Reason reason = model_report_side_reason(old_snapshot.model_report, "old")) {
        return reason;
    }
    return model_report_side_reason(new_snapshot.model_report, "new");
}

Reason flex_side_reason(const scan::ModelReport& report, std::string_view side) {
    // The general check goes first, so a report that is not usable at all gets the same reason
    // here as in the bone sections.
    if (Reason reason = model_report_side_reason(report, side)) {
        return reason;
    }
    if (!report.ok()) {
        return std::string(side) + " model: flex data incomplete (" + report.status_detail + ")";
    }
    return std::nullopt;
}

Reason flex_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    if (Reason reason = flex_side_reason(old_snapshot.model_report, "old")) {
        return reason;
    }
    return flex_side_reason(new_snapshot.model_report, "new");
}

// The reason a reader result with this status cannot be compared.
std::string reader_reason(std::string_view side, mdl::ReaderStatus status, const std::string& message,
                          const std::optional<std::int32_t>& version) {
    // The reader's message is dropped here, since the version says enough. Other statuses keep it,
    // in the form "status: message".
    if (status == mdl::STATUS_UNSUPPORTED_VERSION) {
        return unsupported_version_reason(side, version);
    }
    return side_reason(side, REASON_TABLE_UNAVAILABLE, std::string(mdl::status_text(status)) + ": " + message);
}

using FamilyStatus = mdl::ReaderStatus mdl::RelationshipsResult::*;

// The family is a pointer to a status member of the result, which lets one function serve
// attachments, hitbox sets and IK chains.
Reason relationship_side_reason(const mdl::RelationshipsResult& result, std::string_view side, FamilyStatus family) {
    // A failure of the whole result comes before the family status and blocks all three
    // relationship sections.
    if (!result.ok()) {
        return reader_reason(side, result.status, result.message, result.version);
    }
    // Only an unsupported version rules the family out. With any other family status the section
    // is compared on the records that the result holds.
    if (result.*family == mdl::STATUS_UNSUPPORTED_VERSION) {
        return unsupported_version_reason(side, result.version);
    }
    return std::nullopt;
}

Reason relationship_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot,
                           FamilyStatus family) {
    if (Reason reason = relationship_side_reason(old_snapshot.relationships, "old", family)) {
        return reason;
    }
    return relationship_side_reason(new_snapshot.relationships, "new", family);
}

// This function and the two after it differ only in the status they name, so an unsupported hitbox
// table does not stop attachments or IK chains from being compared.
Reason attachments_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return relationship_reason(old_snapshot, new_snapshot, &mdl::RelationshipsResult::attachments_status);
}

Reason hitboxes_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return relationship_reason(old_snapshot, new_snapshot, &mdl::RelationshipsResult::hitbox_sets_status);
}

Reason ik_chains_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return relationship_reason(old_snapshot, new_snapshot, &mdl::RelationshipsResult::ik_chains_status);
}

// There is no status per family here: bodygroups, skins and materials are comparable together or
// not at all.
Reason surface_side_reason(const mdl::SurfaceMetadataResult& result, std::string_view side) {
    if (!result.ok()) {
        return reader_reason(side, result.status, result.message, result.version);
    }
    return std::nullopt;
}

Reason surface_reason(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    if (Reason reason = surface_side_reason(old_snapshot.surface_metadata, "old")) {
        return reason;
    }
    return surface_side_reason(new_snapshot.surface_metadata, "new");
}

// ---- The generic identity comparison over one kind of record.

template <typename Item>
using IdentityFunction = std::function<std::optional<Value>(const Item&)>;
// May be empty, as bones_diff and materials_diff pass it; the section then reports presence only,
// without field changes.
template <typename Item>
using CompareFunction = std::function<std::vector<FieldChange>(const Item&, const Item&)>;

// Copied by value because the item already holds pointers into the snapshot. The list it sits in
// is a temporary made by hitboxes_diff, so a pointer to the list element would dangle.
DiffItem as_diff_item(const HitboxItem& item) { return item; }
template <typename Record>
DiffItem as_diff_item(const Record& record) {
    // Takes the address of the element in the caller's list. Callers must therefore pass the
    // snapshot's own vector; a local copy would leave dangling pointers in the section.
    return &record;
}

// Callers name Item explicitly, because it cannot be deduced from a plain function or from {}
// given for a std::function parameter.
template <typename Item>
SectionDiff diff_identity_groups(const std::vector<Item>& old_items, const std::vector<Item>& new_items,
                                 const IdentityFunction<Item>& identity, const CompareFunction<Item>& compare) {
    std::vector<std::optional<Value>> old_keys;
    std::vector<std::optional<Value>> new_keys;
    old_keys.reserve(old_items.size());
    new_keys.reserve(new_items.size());
    for (const Item& item : old_items) {
        // An item without identity still adds an empty key. Skipping it would shift the later
        // keys, and the positions in the groups would no longer index the item lists.
        old_keys.push_back(identity(item));
    }
    for (const Item& item : new_items) {
        new_keys.push_back(identity(item));
    }
    const IdentityGroups groups = match_identity_groups(old_keys, new_keys);

    SectionDiff section;
    section.status = SECTION_COMPARABLE;
    // Added positions index the new list and removed positions the old one; a match carries one
    // index for each.
    for (const std::size_t i : groups.added) {
        section.added.push_back(as_diff_item(new_items[i]));
    }
    for (const std::size_t i : groups.removed) {
        section.removed.push_back(as_diff_item(old_items[i]));
    }
    // Calling an empty std::function throws, so sections without a field comparison must skip this
    // loop.
    if (compare) {
        for (const IdentityMatch& match : groups.matched) {
            std::vector<FieldChange> fields = compare(old_items[match.old_index], new_items[match.new_index]);
            // A pair whose compared fields all agree leaves no trace in the section.
            if (!fields.empty()) {
                section.changed.push_back({match.identity, std::move(fields)});
            }
        }
    }
    section.ambiguous_identity_count = groups.ambiguous_identity_count;
    section.note = ambiguity_note(groups.ambiguous_identity_count);
    return section;
}

// Appends the field when its two values differ.
void check_field(std::vector<FieldChange>& changes, std::string_view field, Value old_value, Value new_value) {
    // Each call adds at most one entry, so the order of the calls in a compare function is the
    // order of the fields in the result.
    if (!(old_value == new_value)) {
        changes.push_back({std::string(field), std::move(old_value), std::move(new_value)});
    }
}

// Serves the kinds that have no fallback to position. A record without a name gets no key, and so
// is neither added, removed nor counted as ambiguous.
std::optional<Value> name_identity(const std::optional<std::string>& name) {
    if (name && !name->empty()) {
        return Value(*name);
    }
    return std::nullopt;
}

// ("named", name) for a non-empty name, else ("positional", position).
Value named_or_positional(const std::optional<std::string>& name, std::int64_t position) {
    if (name && !name->empty()) {
        // The leading tag keeps the two forms apart: an item named "3" has the key ("named", "3"),
        // while an unnamed one at position 3 has ("positional", 3).
        return common::round_sequence({Value("named"), Value(*name)});
    }
    // Unnamed items are paired by position alone. One that moves from 2 to 3, with no other
    // unnamed item in either place, shows as one removed and one added.
    return common::round_sequence({Value("positional"), Value(position)});
}

template <typename Container>
Value reals(const Container& values) {
    std::vector<Value> items;
    // Elements are widened to double, so a container of float and one of double give the same kind
    // of value.
    for (const double v : values) {
        items.emplace_back(v);
    }
    return common::round_sequence(std::move(items));
}

// ---- Bone sections.

std::optional<Value> bone_identity(const scan::BoneObservation& bone) {
    // The name is dereferenced on the strength of this check alone, so has_usable_literal must be
    // true only when a name is present.
    if (bone.has_usable_literal()) {
        return Value(*bone.name);
    }
    return std::nullopt;
}

// Reports only which bone names came or went. Parents are compared in hierarchy_diff and the
// procedural fields in procedural_diff.
SectionDiff bones_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<scan::BoneObservation>(old_snapshot.model_report.bones, new_snapshot.model_report.bones,
                                                       bone_identity, {});
}

// Each usable bone name with the bones that carry it, in name order.
std::map<std::string, std::vector<const scan::BoneObservation*>> bones_by_name(
    const std::vector<scan::BoneObservation>& bones) {
    std::map<std::string, std::vector<const scan::BoneObservation*>> out;
    for (const auto& bone : bones) {
        if (bone.has_usable_literal()) {
            // Stores pointers to the caller's elements, so the vector must outlive the map and
            // must not be changed meanwhile.
            out[*bone.name].push_back(&bone);
        }
    }
    return out;
}

SectionDiff hierarchy_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    const auto old_bones = bones_by_name(old_snapshot.model_report.bones);
    const auto new_bones = bones_by_name(new_snapshot.model_report.bones);
    SectionDiff section;
    section.status = SECTION_COMPARABLE;
    // Walks the old names only. A bone on one side alone has no parent to compare with and is
    // skipped; bones_diff already lists it as added or removed.
    for (const auto& [name, olds] : old_bones) {
        const auto found = new_bones.find(name);
        if (found == new_bones.end()) {
            continue;
        }
        const auto& news = found->second;
        // Two old bones and one new bone of the same name cannot be paired with certainty, so the
        // name is counted once and its parents are not compared. Both lists hold at least one bone
        // here, as a name enters a map only together with a bone.
        if (olds.size() > 1 || news.size() > 1) {
            ++section.ambiguous_identity_count;
            continue;
        }
        std::vector<FieldChange> changes;
        // Parents are compared by name, so bones that are merely reordered do not count as a
        // change.
        check_field(changes, "parent", Value(olds.front()->parent_name), Value(news.front()->parent_name));
        if (!changes.empty()) {
            section.changed.push_back({Value(name), std::move(changes)});
        }
    }
    if (section.ambiguous_identity_count != 0) {
        // Set here because this section does not go through diff_identity_groups, which writes its
        // own wording. Without duplicates the note stays as constructed.
        section.note = std::to_string(section.ambiguous_identity_count) +
                       " duplicate-named bone(s) excluded from parent comparison.";
    }
    return section;
}

// Takes its own copy to sort, so that order does not matter: the flags B, A and A, B give equal
// sequences and no change.
Value sorted_flags(std::vector<std::string> flags) {
    std::stable_sort(flags.begin(), flags.end());
    return common::square_sequence(std::vector<Value>(flags.begin(), flags.end()));
}

// Runs only for names found exactly once on each side, as do the other compare functions passed to
// diff_identity_groups.
std::vector<FieldChange> compare_procedural(const scan::BoneObservation& old_bone,
                                            const scan::BoneObservation& new_bone) {
    std::vector<FieldChange> changes;
    check_field(changes, "is_jiggle", Value(old_bone.is_jiggle), Value(new_bone.is_jiggle));
    check_field(changes, "proctype", Value(old_bone.proctype_symbol), Value(new_bone.proctype_symbol));
    check_field(changes, "is_procedural", Value(old_bone.is_procedural), Value(new_bone.is_procedural));
    check_field(changes, "flags", sorted_flags(old_bone.flag_names()), sorted_flags(new_bone.flag_names()));
    return changes;
}

// Besides the field changes, the section also lists bones present on one side only, because
// diff_identity_groups fills added and removed in any case.
SectionDiff procedural_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<scan::BoneObservation>(old_snapshot.model_report.bones, new_snapshot.model_report.bones,
                                                       bone_identity, compare_procedural);
}

// ---- Flex sections.

std::optional<Value> flex_ui_identity(const scan::FlexUIControlObservation& control) {
    // Controls without a usable name are left out here and in the overlap alike, as usable_names
    // applies the same test.
    if (control.has_usable_literal()) {
        return Value(*control.name);
    }
    return std::nullopt;
}

// Only these two properties count; a difference in any other field of a control goes unreported.
std::vector<FieldChange> compare_flex_ui(const scan::FlexUIControlObservation& old_control,
                                         const scan::FlexUIControlObservation& new_control) {
    std::vector<FieldChange> changes;
    check_field(changes, "stereo", Value(old_control.stereo), Value(new_control.stereo));
    check_field(changes, "remap_type", Value(old_control.remap_type_symbol), Value(new_control.remap_type_symbol));
    return changes;
}

SectionDiff flex_ui_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<scan::FlexUIControlObservation>(old_snapshot.model_report.flex_ui_controls,
                                                                new_snapshot.model_report.flex_ui_controls,
                                                                flex_ui_identity, compare_flex_ui);
}

std::optional<Value> raw_flex_identity(const scan::RawFlexControllerObservation& controller) {
    // Asks only for a non-empty name, not for has_usable_literal as the bone and flex UI
    // identities do.
    return name_identity(controller.name);
}

std::vector<FieldChange> compare_raw_flex(const scan::RawFlexControllerObservation& old_controller,
                                          const scan::RawFlexControllerObservation& new_controller) {
    std::vector<FieldChange> changes;
    check_field(changes, "type", Value(old_controller.type), Value(new_controller.type));
    // Both limits form one value, so a change from (0, 1) to (-1, 1) is a single "range" entry
    // that shows the full pair on each side.
    check_field(changes, "range", common::round_sequence({Value(old_controller.min), Value(old_controller.max)}),
                common::round_sequence({Value(new_controller.min), Value(new_controller.max)}));
    return changes;
}

SectionDiff raw_flex_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<scan::RawFlexControllerObservation>(old_snapshot.model_report.raw_flex_controllers,
                                                                    new_snapshot.model_report.raw_flex_controllers,
                                                                    raw_flex_identity, compare_raw_flex);
}

// ---- Relationship sections.

std::optional<Value> attachment_identity(const mdl::AttachmentRecord& attachment) {
    // Always gives a key, so unnamed attachments take part too and are paired by their index.
    return named_or_positional(attachment.name, attachment.index);
}

std::vector<FieldChange> compare_attachments(const mdl::AttachmentRecord& old_attachment,
                                             const mdl::AttachmentRecord& new_attachment) {
    std::vector<FieldChange> changes;
    check_field(changes, "parent_bone", Value(old_attachment.bone_name), Value(new_attachment.bone_name));
    // The transform is compared as a whole: one differing element reports the entire old and new
    // sequence.
    check_field(changes, "local_transform", reals(old_attachment.local_transform),
                reals(new_attachment.local_transform));
    check_field(changes, "flags", Value(old_attachment.flags_raw), Value(new_attachment.flags_raw));
    return changes;
}

SectionDiff attachments_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<mdl::AttachmentRecord>(old_snapshot.relationships.attachments,
                                                       new_snapshot.relationships.attachments, attachment_identity,
                                                       compare_attachments);
}

std::vector<HitboxItem> hitbox_items(const mdl::RelationshipsResult& relationships) {
    std::vector<HitboxItem> items;
    for (const auto& set : relationships.hitbox_sets) {
        for (const auto& hitbox : set.hitboxes) {
            // The loops must bind by reference, because these addresses have to point into the
            // snapshot. A set without hitboxes yields no item, so its arrival or loss does not
            // show in this section.
            items.push_back({&set, &hitbox});
        }
    }
    return items;
}

std::optional<Value> hitbox_identity(const HitboxItem& item) {
    const auto& set_name = item.set->name;
    // The set is part of the key, so equal hitbox names in different sets stay apart. An unnamed
    // set is represented by the text of its index.
    Value set_key = (set_name && !set_name->empty()) ? Value(*set_name) : Value(common::position_text(item.set->index));
    const auto& name = item.hitbox->name;
    if (name && !name->empty()) {
        return common::round_sequence({std::move(set_key), Value("named"), Value(*name)});
    }
    // Hitbox 2, unnamed, in a set named "default" has the key ("default", "positional", 2). The
    // index counts within the set, so it needs the set part to be distinct.
    return common::round_sequence({std::move(set_key), Value("positional"), Value(item.hitbox->index_within_set)});
}

std::vector<FieldChange> compare_hitboxes(const HitboxItem& old_item, const HitboxItem& new_item) {
    const mdl::HitboxRecord& old_hitbox = *old_item.hitbox;
    const mdl::HitboxRecord& new_hitbox = *new_item.hitbox;
    std::vector<FieldChange> changes;
    check_field(changes, "bone", Value(old_hitbox.bone_name), Value(new_hitbox.bone_name));
    check_field(changes, "group", Value(old_hitbox.group_raw), Value(new_hitbox.group_raw));
    // Both corners are nested in one value, so a move of either one is reported as a single
    // "bounds" change.
    check_field(changes, "bounds", common::round_sequence({reals(old_hitbox.bbmin), reals(old_hitbox.bbmax)}),
                common::round_sequence({reals(new_hitbox.bbmin), reals(new_hitbox.bbmax)}));
    return changes;
}

SectionDiff hitboxes_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<HitboxItem>(hitbox_items(old_snapshot.relationships),
                                            hitbox_items(new_snapshot.relationships), hitbox_identity,
                                            compare_hitboxes);
}

std::optional<Value> ik_chain_identity(const mdl::IKChainRecord& chain) { return name_identity(chain.name); }

// The bone names keep the order of the links, so swapping two links, or adding one, makes the
// chains differ. No other property of a link is looked at.
Value link_bones(const mdl::IKChainRecord& chain) {
    std::vector<Value> bones;
    for (const auto& link : chain.links) {
        bones.emplace_back(link.bone_name);
    }
    return common::round_sequence(std::move(bones));
}

std::vector<FieldChange> compare_ik_chains(const mdl::IKChainRecord& old_chain, const mdl::IKChainRecord& new_chain) {
    std::vector<FieldChange> changes;
    check_field(changes, "links", link_bones(old_chain), link_bones(new_chain));
    return changes;
}

SectionDiff ik_chains_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<mdl::IKChainRecord>(old_snapshot.relationships.ik_chains,
                                                    new_snapshot.relationships.ik_chains, ik_chain_identity,
                                                    compare_ik_chains);
}

// ---- Surface sections.

std::optional<Value> bodypart_identity(const mdl::BodypartRecord& bodypart) { return name_identity(bodypart.name); }

// Unlike the bodypart that holds it, a model without a name still gets a key, built from its
// model_index.
Value member_identity(const mdl::ModelRecord& model) { return named_or_positional(model.name, model.model_index); }

std::vector<std::optional<Value>> member_identities(const mdl::BodypartRecord& bodypart) {
    std::vector<std::optional<Value>> keys;
    for (const auto& model : bodypart.models) {
        // Each model contributes a key, so the positions returned by the matching are also
        // positions in bodypart.models.
        keys.emplace_back(member_identity(model));
    }
    return keys;
}

// The member identities of the models at these positions, as a square sequence.
Value members_at(const mdl::BodypartRecord& bodypart, const std::vector<std::size_t>& positions) {
    // The positions must come from the same side as the bodypart: added ones belong to the new
    // bodypart, removed ones to the old.
    std::vector<Value> members;
    for (const std::size_t i : positions) {
        members.push_back(member_identity(bodypart.models[i]));
    }
    return common::square_sequence(std::move(members));
}

std::vector<FieldChange> compare_bodygroups(const mdl::BodypartRecord& old_bodypart,
                                            const mdl::BodypartRecord& new_bodypart) {
    // Applies the same grouping one level down, to the models of two paired bodyparts. Old members
    // a, b and new members b, c give members_added with c and members_removed with a. Matched and
    // ambiguous members are not used, so a member that occurs twice on one side and once on the
    // other causes no change.
    const IdentityGroups members =
        match_identity_groups(member_identities(old_bodypart), member_identities(new_bodypart));
    std::vector<FieldChange> changes;
    if (!members.added.empty()) {
        // The change is written directly instead of through check_field; the empty sequence fills
        // the side on which there is nothing to show.
        changes.push_back({"members_added", common::square_sequence({}), members_at(new_bodypart, members.added)});
    }
    if (!members.removed.empty()) {
        changes.push_back({"members_removed", members_at(old_bodypart, members.removed), common::square_sequence({})});
    }
    return changes;
}

SectionDiff bodygroups_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<mdl::BodypartRecord>(old_snapshot.surface_metadata.bodyparts,
                                                     new_snapshot.surface_metadata.bodyparts, bodypart_identity,
                                                     compare_bodygroups);
}

// Mesh key (bodypart name, member identity, mesh index) to mesh, by sort
// text; a later mesh with an equal key replaces an earlier one.
struct KeyedMesh {
    // Kept beside the mesh because the map is indexed by sort text, while a reported change needs
    // the key itself.
    Value key;
    // Points into the snapshot's surface metadata and does not own the mesh.
    const mdl::MeshRecord* mesh = nullptr;
};

std::map<std::string, KeyedMesh> meshes_by_key(const mdl::SurfaceMetadataResult& surface) {
    std::map<std::string, KeyedMesh> out;
    for (const auto& bodypart : surface.bodyparts) {
        // The bodypart name opens the key, so meshes under an unnamed bodypart are left out, just
        // as bodypart_identity leaves out the bodypart.
        if (!bodypart.name || bodypart.name->empty()) {
            continue;
        }
        for (const auto& model : bodypart.models) {
            for (const auto& mesh : model.meshes) {
                Value key =
                    common::round_sequence({Value(*bodypart.name), member_identity(model), Value(mesh.mesh_index)});
                // Must be computed before the next statement, which moves the key away.
                std::string sort_text = common::identity_sort_text(key);
                out[std::move(sort_text)] = KeyedMesh{std::move(key), &mesh};
            }
        }
    }
    return out;
}

SectionDiff skins_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    const auto& old_surface = old_snapshot.surface_metadata;
    const auto& new_surface = new_snapshot.surface_metadata;
    SectionDiff section;
    section.status = SECTION_COMPARABLE;
    // The count belongs to no mesh, so it is reported under a label in place of an identity, ahead
    // of the mesh entries.
    if (old_surface.num_skin_families != new_surface.num_skin_families) {
        section.changed.push_back(
            {Value("(skin family count)"),
             {{"num_skin_families", Value(old_surface.num_skin_families), Value(new_surface.num_skin_families)}}});
    }
    const auto old_meshes = meshes_by_key(old_surface);
    const auto new_meshes = meshes_by_key(new_surface);
    for (const auto& [sort_text, old_mesh] : old_meshes) {
        const auto found = new_meshes.find(sort_text);
        // A mesh found on one side only is passed over, and meshes only in the new model are never
        // visited. This section therefore has changed entries but no added or removed ones.
        if (found == new_meshes.end()) {
            continue;
        }
        std::vector<FieldChange> changes;
        // Materials are compared by name, so a texture that only takes another place in the table
        // is no change.
        check_field(changes, "default_skin_material", Value(old_mesh.mesh->default_skin_material_name),
                    Value(found->second.mesh->default_skin_material_name));
        if (!changes.empty()) {
            section.changed.push_back({old_mesh.key, std::move(changes)});
        }
    }
    return section;
}

std::optional<Value> texture_identity(const mdl::TextureRecord& texture) { return name_identity(texture.name); }

// No compare function is given, so a texture name is either added, removed or, if repeated on a
// side while present on both, counted as ambiguous.
SectionDiff materials_diff(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return diff_identity_groups<mdl::TextureRecord>(old_snapshot.surface_metadata.textures,
                                                    new_snapshot.surface_metadata.textures, texture_identity, {});
}

template <typename Item>
std::vector<std::optional<std::string>> usable_names(const std::vector<Item>& items) {
    std::vector<std::optional<std::string>> names;
    names.reserve(items.size());
    for (const Item& item : items) {
        // An unusable name becomes an absent identity, which identity_set then drops. The item
        // type must offer both has_usable_literal and an optional name.
        names.push_back(item.has_usable_literal() ? item.name : std::nullopt);
    }
    return names;
}

using ReasonCheck = Reason (*)(const StructuralSnapshot&, const StructuralSnapshot&);
using SectionDiffer = SectionDiff (*)(const StructuralSnapshot&, const StructuralSnapshot&);

// One section: its names, why it cannot be compared (the readers it depends
// on), and how two comparable sides differ (its identity and fields).
struct SectionDescriptor {
    SectionNames names;
    // Has to be asked before diff, which does not check the state of the readers itself.
    ReasonCheck reason;
    // Expects that reason returned nothing for the same two snapshots.
    SectionDiffer diff;
};

// Key, report heading, label, identity column; reason; comparison.
const std::array<SectionDescriptor, SECTION_ORDER.size()> SECTIONS{{
    {{SectionKey::bones, "bones", "BONES", "Bones", "Bone Name"}, model_report_reason, bones_diff},
    {{SectionKey::hierarchy, "hierarchy", "HIERARCHY", "Hierarchy", ""}, model_report_reason, hierarchy_diff},
    {{SectionKey::procedural, "procedural", "PROCEDURAL", "Procedural", ""}, model_report_reason, procedural_diff},
    {{SectionKey::flex_ui, "flex_ui", "FLEX UI", "Flex Controls", "Flex Control"}, flex_reason, flex_ui_diff},
    {{SectionKey::raw_flex, "raw_flex", "RAW FLEX CONTROLLERS (informational -- not an animator-facing identity)",
      "Underlying Flex Controllers", "Flex Controller"},
     flex_reason,
     raw_flex_diff},
    {{SectionKey::attachments, "attachments", "ATTACHMENTS", "Attachments", "Attachment"},
     attachments_reason,
     attachments_diff},
    {{SectionKey::hitboxes, "hitboxes", "HITBOXES", "Hitboxes", "Hitbox"}, hitboxes_reason, hitboxes_diff},
    {{SectionKey::ik_chains, "ik_chains", "IK CHAINS", "IK Chains", "IK Chain"}, ik_chains_reason, ik_chains_diff},
    {{SectionKey::bodygroups, "bodygroups", "BODYGROUPS", "Bodygroups", "Bodygroup"}, surface_reason, bodygroups_diff},
    {{SectionKey::skins, "skins", "SKINS", "Skins", ""}, surface_reason, skins_diff},
    {{SectionKey::materials, "materials", "MATERIALS", "Materials", "Material"}, surface_reason, materials_diff},
}};

// The table takes its size from SECTION_ORDER, so a key added there without a row still compiles
// and leaves a last entry with null function pointers. Rows are found by key, so their order is
// free.
const SectionDescriptor& section_descriptor(SectionKey key) {
    for (const SectionDescriptor& section : SECTIONS) {
        if (section.names.key == key) {
            return section;
        }
    }
    // Reached only for a key that has no row; a reference must be returned, and the last row
    // serves.
    return SECTIONS.back();
}

SectionDiff build_section(const SectionDescriptor& section, const StructuralSnapshot& old_snapshot,
                          const StructuralSnapshot& new_snapshot) {
    // Returning here keeps the diff function away from data that a reader could not supply in
    // full.
    if (Reason reason = section.reason(old_snapshot, new_snapshot)) {
        return not_comparable(*reason);
    }
    return section.diff(old_snapshot, new_snapshot);
}

}  // namespace

// The reference is to the constant table, so callers may keep it.
const SectionNames& section_names(SectionKey key) { return section_descriptor(key).names; }

std::vector<std::pair<SectionKey, SectionDiff>> build_sections(const StructuralSnapshot& old_snapshot,
                                                               const StructuralSnapshot& new_snapshot) {
    std::vector<std::pair<SectionKey, SectionDiff>> sections;
    // Each key yields an entry, including sections that cannot be compared, so the result has the
    // length and order of SECTION_ORDER.
    for (const SectionKey key : SECTION_ORDER) {
        sections.emplace_back(key, build_section(section_descriptor(key), old_snapshot, new_snapshot));
    }
    return sections;
}

// The names are collected even when there is a reason against comparing; control_overlap then
// ignores them and returns only the status and reason.
ControlOverlap build_bone_overlap(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return control_overlap(usable_names(old_snapshot.model_report.bones), usable_names(new_snapshot.model_report.bones),
                           model_report_reason(old_snapshot, new_snapshot));
}

// Uses the stricter flex check, so this overlap can be refused while the bone overlap of the same
// snapshots is filled.
ControlOverlap build_flex_ui_overlap(const StructuralSnapshot& old_snapshot, const StructuralSnapshot& new_snapshot) {
    return control_overlap(usable_names(old_snapshot.model_report.flex_ui_controls),
                           usable_names(new_snapshot.model_report.flex_ui_controls),
                           flex_reason(old_snapshot, new_snapshot));
}

}  // namespace korvel::compare
