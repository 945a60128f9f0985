#pragma once
// The three top-level flex tables: descriptions, raw controllers and the
// animator-facing UI entries with their controller references resolved.

#include "common/text_pool.h"
#include "common/value.h"
#include "mdl/anomaly.h"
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

inline constexpr AnomalyKind ANOMALY_UNKNOWN_REMAP_TYPE = AnomalyKind::unknown_remap_type;
inline constexpr AnomalyKind ANOMALY_UNRESOLVED_CONTROLLER_REFERENCE = AnomalyKind::unresolved_controller_reference;

inline constexpr int REMAP_PASSTHRU = 0;
inline constexpr int REMAP_2WAY = 1;
inline constexpr int REMAP_NWAY = 2;
inline constexpr int REMAP_EYELID = 3;
inline constexpr std::array<std::string_view, 4> REMAP_TYPE_SYMBOLS{"PASSTHRU", "2WAY", "NWAY", "EYELID"};

// The symbol of a raw remap type, or nothing for a value outside the table.
[[nodiscard]] constexpr std::optional<std::string_view> remap_type_symbol(int raw) {
    if (raw < 0 || raw >= static_cast<int>(REMAP_TYPE_SYMBOLS.size())) {
        return std::nullopt;
    }
    return REMAP_TYPE_SYMBOLS[static_cast<std::size_t>(raw)];
}

inline constexpr std::int64_t FLEXDESC_STRIDE = 4;
inline constexpr std::int64_t FLEXCONTROLLER_STRIDE = 20;
inline constexpr std::int64_t FLEXCONTROLLERUI_STRIDE = 20;

// The flex records' texts are Text: std::string in the records a reader's
// caller keeps, std::string_view in the views a scan reads while the model is
// in memory, which point into the model's bytes or into the arena that holds
// the names that had to be decoded.
template <typename Text>
struct BasicFlexDescRecord {
    std::int64_t index = 0;
    Text raw_name;
    std::optional<Text> name;
    std::vector<Anomaly> anomalies;

    bool operator==(const BasicFlexDescRecord&) const = default;
};
using FlexDescRecord = BasicFlexDescRecord<std::string>;
using FlexDescView = BasicFlexDescRecord<std::string_view>;

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Text, typename Visit>
void visit_fields(const BasicFlexDescRecord<Text>& r, Visit&& visit) {
    const auto& [index, raw_name, name, anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{std::string(raw_name)});
    visit("name", name);
    visit("anomalies", anomalies);
}

template <typename Text>
struct BasicFlexControllerRecord {
    std::int64_t index = 0;
    Text raw_type;
    std::optional<Text> type;
    Text raw_name;
    std::optional<Text> name;
    std::optional<double> min;
    std::optional<double> max;
    std::vector<Anomaly> anomalies;

    bool operator==(const BasicFlexControllerRecord&) const = default;
};
using FlexControllerRecord = BasicFlexControllerRecord<std::string>;
using FlexControllerView = BasicFlexControllerRecord<std::string_view>;

template <typename Text, typename Visit>
void visit_fields(const BasicFlexControllerRecord<Text>& r, Visit&& visit) {
    const auto& [index, raw_type, type, raw_name, name, min, max, anomalies] = r;
    visit("index", index);
    visit("raw_type", common::Bytes{std::string(raw_type)});
    visit("type", type);
    visit("raw_name", common::Bytes{std::string(raw_name)});
    visit("name", name);
    visit("min", min);
    visit("max", max);
    visit("anomalies", anomalies);
}

template <typename Text>
struct BasicFlexControllerUIRecord {
    std::int64_t index = 0;
    Text raw_name;
    std::optional<Text> name;
    bool stereo = false;
    int raw_remap_type = 0;
    std::optional<Text> remap_type_symbol;
    std::optional<std::int64_t> mono_controller_index;
    std::optional<std::int64_t> left_controller_index;
    std::optional<std::int64_t> right_controller_index;
    std::optional<std::int64_t> nway_value_controller_index;
    std::vector<Anomaly> anomalies;

    bool operator==(const BasicFlexControllerUIRecord&) const = default;
};
using FlexControllerUIRecord = BasicFlexControllerUIRecord<std::string>;
using FlexControllerUIView = BasicFlexControllerUIRecord<std::string_view>;

template <typename Text, typename Visit>
void visit_fields(const BasicFlexControllerUIRecord<Text>& r, Visit&& visit) {
    const auto& [index, raw_name, name, stereo, raw_remap_type, remap_type_symbol, mono_controller_index,
                 left_controller_index, right_controller_index, nway_value_controller_index, anomalies] = r;
    visit("index", index);
    visit("raw_name", common::Bytes{std::string(raw_name)});
    visit("name", name);
    visit("stereo", stereo);
    visit("raw_remap_type", raw_remap_type);
    visit("remap_type_symbol", remap_type_symbol);
    visit("mono_controller_index", mono_controller_index);
    visit("left_controller_index", left_controller_index);
    visit("right_controller_index", right_controller_index);
    visit("nway_value_controller_index", nway_value_controller_index);
    visit("anomalies", anomalies);
}

template <typename Entry>
struct FlexTableResult {
    TableStatus status = TABLE_STATUS_OK;
    std::string message;
    std::optional<std::int32_t> declared_count;
    std::vector<Entry> entries;

    [[nodiscard]] bool ok() const { return status == TABLE_STATUS_OK; }

    bool operator==(const FlexTableResult&) const = default;
};

template <typename Entry, typename Visit>
void visit_fields(const FlexTableResult<Entry>& r, Visit&& visit) {
    const auto& [status, message, declared_count, entries] = r;
    visit("status", status);
    visit("message", message);
    visit("declared_count", declared_count);
    visit("entries", entries);
}

template <typename Text>
struct BasicFlexExtractionResult {
    ResultPath<Text> path{};
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
    std::optional<FlexTableResult<BasicFlexDescRecord<Text>>> flexdesc;
    std::optional<FlexTableResult<BasicFlexControllerRecord<Text>>> flexcontrollers;
    std::optional<FlexTableResult<BasicFlexControllerUIRecord<Text>>> flexcontrollerui;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }

    bool operator==(const BasicFlexExtractionResult&) const = default;
};
using FlexExtractionResult = BasicFlexExtractionResult<std::string>;
using FlexTablesView = BasicFlexExtractionResult<std::string_view>;

template <typename Text, typename Visit>
void visit_fields(const BasicFlexExtractionResult<Text>& r, Visit&& visit) {
    const auto& [path, status, message, model_name, version, flexdesc, flexcontrollers, flexcontrollerui] = r;
    visit("path", path);
    visit("status", status);
    visit("message", message);
    visit("model_name", model_name);
    visit("version", version);
    visit("flexdesc", flexdesc);
    visit("flexcontrollers", flexcontrollers);
    visit("flexcontrollerui", flexcontrollerui);
    visit("ok", r.ok());
}

// The one reader of the three flex tables. Its texts are valid while
// `model`'s bytes and `decoded` live.
[[nodiscard]] FlexTablesView read_flex_tables(const ModelFile& model, common::TextArena& decoded);
// The same into `result`, whose tables keep their room from the last read.
void read_flex_tables(const ModelFile& model, common::TextArena& decoded, FlexTablesView& result);
[[nodiscard]] FlexDescRecord owned(const FlexDescView& entry);
[[nodiscard]] FlexControllerRecord owned(const FlexControllerView& entry);
[[nodiscard]] FlexControllerUIRecord owned(const FlexControllerUIView& entry);
[[nodiscard]] FlexExtractionResult owned(const FlexTablesView& tables);

// The same tables as owning records, for callers that keep them.
[[nodiscard]] FlexExtractionResult extract_flexes(const ModelFile& model);
[[nodiscard]] FlexExtractionResult extract_flexes(const std::filesystem::path& path);

}  // namespace korvel::mdl
