#pragma once
// The three top-level flex tables: descriptions, raw controllers and the
// animator-facing UI entries with their controller references resolved.

#include "mdl/model_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::mdl {

inline constexpr std::string_view ANOMALY_UNKNOWN_REMAP_TYPE = "unknown_remap_type";
inline constexpr std::string_view ANOMALY_UNRESOLVED_CONTROLLER_REFERENCE = "unresolved_controller_reference";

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

struct FlexDescRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    std::vector<std::string> anomalies;
};

struct FlexControllerRecord {
    std::int64_t index = 0;
    std::string raw_type;
    std::optional<std::string> type;
    std::string raw_name;
    std::optional<std::string> name;
    std::optional<double> min;
    std::optional<double> max;
    std::vector<std::string> anomalies;
};

struct FlexControllerUIRecord {
    std::int64_t index = 0;
    std::string raw_name;
    std::optional<std::string> name;
    bool stereo = false;
    int raw_remap_type = 0;
    std::optional<std::string> remap_type_symbol;
    std::optional<std::int64_t> mono_controller_index;
    std::optional<std::int64_t> left_controller_index;
    std::optional<std::int64_t> right_controller_index;
    std::optional<std::int64_t> nway_value_controller_index;
    std::vector<std::string> anomalies;
};

template <typename Entry>
struct FlexTableResult {
    std::string status;
    std::string message;
    std::optional<std::int32_t> declared_count;
    std::vector<Entry> entries;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }
};

struct FlexExtractionResult {
    std::filesystem::path path;
    std::string status;
    std::string message;
    std::optional<std::string> model_name;
    std::optional<std::int32_t> version;
    std::optional<FlexTableResult<FlexDescRecord>> flexdesc;
    std::optional<FlexTableResult<FlexControllerRecord>> flexcontrollers;
    std::optional<FlexTableResult<FlexControllerUIRecord>> flexcontrollerui;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }
};

[[nodiscard]] FlexExtractionResult extract_flexes(const ModelFile& model);
[[nodiscard]] FlexExtractionResult extract_flexes(const std::filesystem::path& path);

}  // namespace korvel::mdl
