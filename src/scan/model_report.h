#pragma once
// The one per-model observation every consumer of a compiled model reads:
// the bone reader, the bone flag decoding and the flex reader composed into
// one record, with a parse status that says how far the data can be trusted.

#include "common/text_pool.h"
#include "mdl/bone_flags.h"
#include "mdl/bones.h"
#include "mdl/flexes.h"
#include "mdl/model_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::scan {

// How far a model's data can be trusted: all of it, the bones but not the
// flex data, or nothing (a version the readers do not take, or a failure).
enum class ParseStatus : std::uint8_t { ok, incomplete, unsupported_version, failed };
inline constexpr ParseStatus PARSE_STATUS_OK = ParseStatus::ok;
inline constexpr ParseStatus PARSE_STATUS_INCOMPLETE = ParseStatus::incomplete;
inline constexpr ParseStatus PARSE_STATUS_UNSUPPORTED_VERSION = ParseStatus::unsupported_version;
inline constexpr ParseStatus PARSE_STATUS_FAILED = ParseStatus::failed;

// The status as reports and files write it: "ok", "incomplete",
// "unsupported_version" or "failed".
[[nodiscard]] std::string_view parse_status_text(ParseStatus status);

inline constexpr std::string_view BONE_TYPE = "Bone";
inline constexpr std::string_view FLEX_TYPE = "Flex";

// True when no name read of the record failed: a name read past its
// table's end or without its end is no control identity.
[[nodiscard]] bool names_read_cleanly(const std::vector<mdl::Anomaly>& anomalies);

// The observation records' texts are Text: std::string in the records that
// a comparison or a capture keeps (BoneObservation, ModelReport, ...),
// std::string_view in the views the scan reads while the model is in memory
// (BoneObservationView, ModelReportView, ...), which point into the model's
// bytes or into the arena that holds the names that had to be decoded.
template <typename Text>
struct BasicBoneObservation {
    std::int64_t index = 0;
    std::optional<Text> name;
    std::int32_t parent_index = -1;
    std::optional<Text> parent_name;
    bool is_procedural = false;
    Text proctype_symbol;
    bool is_jiggle = false;
    std::int32_t flags_raw = 0;
    std::vector<mdl::Anomaly> anomalies;
    bool parent_index_valid = true;
    mdl::Vec3 local_position{0.0, 0.0, 0.0};
    mdl::Quat local_quaternion{0.0, 0.0, 0.0, 1.0};

    // The names of the set flag bits, decoded when asked: the scan never needs them.
    [[nodiscard]] std::vector<std::string> flag_names() const { return mdl::decode_flags(flags_raw); }
    // A name reliable enough to serve as a control identity.
    [[nodiscard]] bool has_usable_literal() const { return name && !name->empty() && names_read_cleanly(anomalies); }

    bool operator==(const BasicBoneObservation&) const = default;
};
using BoneObservation = BasicBoneObservation<std::string>;
using BoneObservationView = BasicBoneObservation<std::string_view>;

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed. The flag word is written as its flag names.
template <typename Text, typename Visit>
void visit_fields(const BasicBoneObservation<Text>& r, Visit&& visit) {
    const auto& [index, name, parent_index, parent_name, is_procedural, proctype_symbol, is_jiggle, flags_raw,
                 anomalies, parent_index_valid, local_position, local_quaternion] = r;
    visit("index", index);
    visit("name", name);
    visit("parent_index", parent_index);
    visit("parent_name", parent_name);
    visit("is_procedural", is_procedural);
    visit("proctype_symbol", proctype_symbol);
    visit("is_jiggle", is_jiggle);
    visit("flag_names", r.flag_names());
    visit("anomalies", anomalies);
    visit("parent_index_valid", parent_index_valid);
    visit("local_position", local_position);
    visit("local_quaternion", local_quaternion);
}

template <typename Text>
struct BasicFlexUIControlObservation {
    std::int64_t index = 0;
    std::optional<Text> name;
    bool stereo = false;
    std::optional<Text> remap_type_symbol;
    int raw_remap_type = 0;
    std::optional<std::int64_t> mono_controller_index;
    std::optional<std::int64_t> left_controller_index;
    std::optional<std::int64_t> right_controller_index;
    std::optional<std::int64_t> nway_value_controller_index;
    std::vector<mdl::Anomaly> anomalies;

    [[nodiscard]] bool has_usable_literal() const { return name && !name->empty() && names_read_cleanly(anomalies); }

    bool operator==(const BasicFlexUIControlObservation&) const = default;
};
using FlexUIControlObservation = BasicFlexUIControlObservation<std::string>;
using FlexUIControlObservationView = BasicFlexUIControlObservation<std::string_view>;

template <typename Text, typename Visit>
void visit_fields(const BasicFlexUIControlObservation<Text>& r, Visit&& visit) {
    const auto& [index, name, stereo, remap_type_symbol, raw_remap_type, mono_controller_index, left_controller_index,
                 right_controller_index, nway_value_controller_index, anomalies] = r;
    visit("index", index);
    visit("name", name);
    visit("stereo", stereo);
    visit("remap_type_symbol", remap_type_symbol);
    visit("raw_remap_type", raw_remap_type);
    visit("mono_controller_index", mono_controller_index);
    visit("left_controller_index", left_controller_index);
    visit("right_controller_index", right_controller_index);
    visit("nway_value_controller_index", nway_value_controller_index);
    visit("anomalies", anomalies);
}

// A raw flex controller, kept as a fact; never a control identity.
template <typename Text>
struct BasicRawFlexControllerObservation {
    std::int64_t index = 0;
    std::optional<Text> name;
    std::optional<Text> type;
    std::optional<double> min;
    std::optional<double> max;
    std::vector<mdl::Anomaly> anomalies;

    bool operator==(const BasicRawFlexControllerObservation&) const = default;
};
using RawFlexControllerObservation = BasicRawFlexControllerObservation<std::string>;
using RawFlexControllerObservationView = BasicRawFlexControllerObservation<std::string_view>;

template <typename Text, typename Visit>
void visit_fields(const BasicRawFlexControllerObservation<Text>& r, Visit&& visit) {
    const auto& [index, name, type, min, max, anomalies] = r;
    visit("index", index);
    visit("name", name);
    visit("type", type);
    visit("min", min);
    visit("max", max);
    visit("anomalies", anomalies);
}

template <typename Text>
struct BasicModelReport {
    std::filesystem::path source_path;
    ParseStatus parse_status = PARSE_STATUS_FAILED;
    std::string status_detail;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> mdl_version;
    std::vector<BasicBoneObservation<Text>> bones;
    std::vector<BasicFlexUIControlObservation<Text>> flex_ui_controls;
    std::vector<BasicRawFlexControllerObservation<Text>> raw_flex_controllers;
    bool has_flexcontrollerui_table = false;
    std::vector<std::string> errors;

    bool operator==(const BasicModelReport&) const = default;

    [[nodiscard]] bool ok() const { return parse_status == PARSE_STATUS_OK; }
    // At least the bone data can be trusted.
    [[nodiscard]] bool usable() const {
        return parse_status == PARSE_STATUS_OK || parse_status == PARSE_STATUS_INCOMPLETE;
    }
    // Usable bone names in table order, duplicates kept.
    [[nodiscard]] std::vector<Text> audit_bone_literals() const { return usable_literals(bones); }
    // Usable flex UI names in table order, duplicates kept. Meaningful only
    // for an "ok" report: incomplete flex data proves nothing.
    [[nodiscard]] std::vector<Text> audit_flex_literals() const { return usable_literals(flex_ui_controls); }

private:
    template <typename Observation>
    [[nodiscard]] static std::vector<Text> usable_literals(const std::vector<Observation>& observations) {
        std::vector<Text> literals;
        for (const auto& observation : observations) {
            if (observation.has_usable_literal()) {
                literals.push_back(*observation.name);
            }
        }
        return literals;
    }
};
using ModelReport = BasicModelReport<std::string>;
using ModelReportView = BasicModelReport<std::string_view>;

// In the order of their control type texts ("Bone" before "Flex"), which
// identity order follows.
enum class ControlKind : std::uint8_t { bone, flex };

// A control of a report: a bone or a flex UI control, by its position in the
// report's list.
struct ControlRef {
    std::int32_t index = -1;
    ControlKind kind = ControlKind::bone;

    bool operator==(const ControlRef&) const = default;
};

// The controls of a usable report in identity order (literal, then control
// type), each distinct literal once per type, the first record in table
// order winning: the bones with a usable name and, when the report is "ok",
// the flex UI controls with one. The scan's reading threads work it out, so
// that the thread that aggregates only takes it.
[[nodiscard]] std::vector<ControlRef> identity_order(const ModelReportView& report);
// The same into `order`, whose room is reused.
void identity_order(const ModelReportView& report, std::vector<ControlRef>& order);

// Builds the report from one read of the file. Bad model data becomes a
// status; a read error after the header (mdl::ModelReadError) reaches the
// caller. The view's texts are valid while `model`'s bytes and `decoded` live.
[[nodiscard]] ModelReportView build_model_report_view(const mdl::ModelFile& model, common::TextArena& decoded);

// The readers' tables of the last model read, kept for their room: a scan
// reads tens of thousands of tables of the same few sizes.
struct ReaderTables {
    mdl::BoneTableView bones;
    mdl::FlexTablesView flexes;
};

// The same into `report`, whose lists keep their room from the last model
// it held, read through `tables`: a scan's readers keep one report per model
// they hold at once, and each reading thread its own tables.
void build_model_report_view(const mdl::ModelFile& model, common::TextArena& decoded, ModelReportView& report,
                             ReaderTables& tables);
[[nodiscard]] ModelReport owned(const ModelReportView& report);
// The same report as owning records, for callers that keep it.
[[nodiscard]] ModelReport build_model_report(const mdl::ModelFile& model);
[[nodiscard]] ModelReport build_model_report(const std::filesystem::path& path);

}  // namespace korvel::scan
