#pragma once
// The result of comparing two models: one SectionDiff per section in a fixed
// order, the two models' header facts, and the set-based membership of bones
// and flex controls in each model.

#include "common/value.h"
#include "scan/model_report.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvel::mdl {
struct AttachmentRecord;
struct HitboxSetRecord;
struct HitboxRecord;
struct IKChainRecord;
struct BodypartRecord;
struct TextureRecord;
}  // namespace korvel::mdl

namespace korvel::compare {

struct StructuralSnapshot;

// Whether a section (or a control overlap) could be compared; one that could
// not says why in its reason.
enum class SectionStatus : std::uint8_t { comparable, not_comparable };
inline constexpr SectionStatus SECTION_COMPARABLE = SectionStatus::comparable;
inline constexpr SectionStatus SECTION_NOT_COMPARABLE = SectionStatus::not_comparable;

// "comparable" or "not_comparable", as the comparison JSON writes it.
[[nodiscard]] std::string_view status_text(SectionStatus status);

inline constexpr std::string_view REASON_UNSUPPORTED_VERSION = "unsupported_version";
inline constexpr std::string_view REASON_EXTRACTION_FAILED = "extraction_failed";
inline constexpr std::string_view REASON_TABLE_UNAVAILABLE = "table_unavailable";

// The comparison's sections.
enum class SectionKey : std::uint8_t {
    bones,
    hierarchy,
    procedural,
    flex_ui,
    raw_flex,
    attachments,
    hitboxes,
    ik_chains,
    bodygroups,
    skins,
    materials,
};

// "bones", "flex_ui", ...: the key as the comparison JSON and text write it.
[[nodiscard]] std::string_view section_key_text(SectionKey key);

inline constexpr std::array<SectionKey, 11> SECTION_ORDER{
    SectionKey::bones,      SectionKey::hierarchy,   SectionKey::procedural, SectionKey::flex_ui,
    SectionKey::raw_flex,   SectionKey::attachments, SectionKey::hitboxes,   SectionKey::ik_chains,
    SectionKey::bodygroups, SectionKey::skins,       SectionKey::materials,
};

// A hitbox together with the set that holds it.
struct HitboxItem {
    const mdl::HitboxSetRecord* set = nullptr;
    const mdl::HitboxRecord* hitbox = nullptr;
};

// An added or removed record: the reader's own record, owned by the snapshot
// that the report keeps alive.
using DiffItem = std::variant<const scan::BoneObservation*, const scan::FlexUIControlObservation*,
                              const scan::RawFlexControllerObservation*, const mdl::AttachmentRecord*, HitboxItem,
                              const mdl::IKChainRecord*, const mdl::BodypartRecord*, const mdl::TextureRecord*>;

struct FieldChange {
    std::string field;
    common::Value old_value;
    common::Value new_value;
};

struct ChangedItem {
    common::Value identity;
    std::vector<FieldChange> changed_fields;  // only the fields that differ, in checking order
};

struct SectionDiff {
    SectionStatus status = SECTION_COMPARABLE;
    std::string reason;
    std::vector<DiffItem> added;
    std::vector<DiffItem> removed;
    std::vector<ChangedItem> changed;
    std::int64_t ambiguous_identity_count = 0;
    std::string note;

    [[nodiscard]] bool comparable() const { return status == SECTION_COMPARABLE; }
    [[nodiscard]] bool has_changes() const { return !added.empty() || !removed.empty() || !changed.empty(); }
    // Added, removed and changed entries together.
    [[nodiscard]] std::int64_t change_count() const {
        return static_cast<std::int64_t>(added.size() + removed.size() + changed.size());
    }
};

struct ControlOverlap {
    SectionStatus status = SECTION_COMPARABLE;
    std::string reason;
    std::vector<std::string> shared;
    std::vector<std::string> old_only;
    std::vector<std::string> new_only;

    [[nodiscard]] bool comparable() const { return status == SECTION_COMPARABLE; }
};

struct DiffReport {
    std::filesystem::path old_path;
    std::filesystem::path new_path;
    std::optional<std::int32_t> old_version;
    std::optional<std::int32_t> new_version;
    std::optional<std::string> old_model_name;
    std::optional<std::string> new_model_name;
    std::optional<std::string> old_sha256;
    std::optional<std::string> new_sha256;
    scan::ParseStatus old_extraction_status = scan::PARSE_STATUS_FAILED;
    scan::ParseStatus new_extraction_status = scan::PARSE_STATUS_FAILED;
    std::vector<std::pair<SectionKey, SectionDiff>> sections;  // in SECTION_ORDER
    ControlOverlap bone_overlap;
    ControlOverlap flex_ui_overlap;
    // The snapshots whose records the sections' added and removed items are.
    std::shared_ptr<const StructuralSnapshot> old_snapshot;
    std::shared_ptr<const StructuralSnapshot> new_snapshot;

    [[nodiscard]] bool any_comparable_section_has_changes() const;
    [[nodiscard]] bool all_sections_comparable() const;
    // The section with this key, or nothing.
    [[nodiscard]] const SectionDiff* section(SectionKey key) const;
};

}  // namespace korvel::compare
