#pragma once
// The scan result's text exports: Current Results as TXT or TSV (exactly the
// rows on screen) and Full Scan Data as TSV (every model and control of the
// report), with their field forms, export choices and extension rules.

#include "common/platform.h"
#include "presentation/scan_rows.h"
#include "scan/scan.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::presentation {

struct ExportChoiceOption {
    std::string_view key;
    std::string_view label;
    std::string_view description;
};
inline constexpr std::array<ExportChoiceOption, 2> EXPORT_CHOICE_OPTIONS = {{
    {"current_results", "Current Results", "Export the controls in the current view."},
    {"full_scan_data", "Full Scan Data", "Export every model/control relationship with detailed scan data."},
}};
inline constexpr std::string_view EXPORT_CHOICE_DEFAULT = "current_results";

struct FullScanDataFormatOption {
    std::string_view key;
    std::string_view label;
};
inline constexpr std::array<FullScanDataFormatOption, 2> FULL_SCAN_DATA_FORMAT_OPTIONS = {{
    {"tsv", "TSV"},
    {"sqlite", "SQLite"},
}};
inline constexpr std::string_view FULL_SCAN_DATA_FORMAT_DEFAULT = "tsv";

inline constexpr std::array<std::string_view, 12> FULL_SCAN_DATA_HEADER = {
    "Model",
    "Model Path",
    "MDL Version",
    "Control Name",
    "Type",
    "Parent Bone",
    "Bone Hierarchy",
    "Direct Children",
    "Flex Type",
    "Flex Remap",
    "Flex Controller References",
    "Master Group",
};

// The one extension of a format key ("txt", "tsv", "sqlite"); any other key
// is a caller error (std::invalid_argument).
[[nodiscard]] std::string_view export_format_extension(std::string_view format);
// The path text with the format's extension enforced.
[[nodiscard]] std::string normalize_export_path_extension(std::string_view path_text, std::string_view format);
// The path text ending in `lower_extension` (".svg"), in any capitalization:
// as given when it does, else with the extension added.
[[nodiscard]] std::string path_with_extension(std::string_view path_text, std::string_view lower_extension);

// "BONE", "FLEX", or any other type upper-cased.
[[nodiscard]] std::string control_type_export_label(std::string_view control_type);

[[nodiscard]] std::string format_master_group_path(const scan::GroupPath& group_path);
[[nodiscard]] std::string format_master_group_paths_field(std::span<const scan::GroupPath> group_paths);
[[nodiscard]] std::string format_bone_hierarchy(std::span<const std::string_view> ancestors, std::string_view literal);
[[nodiscard]] std::string format_direct_children(std::span<const std::string_view> children);
[[nodiscard]] std::string format_flex_remap(std::optional<std::string_view> symbol, std::optional<int> raw);
[[nodiscard]] std::string format_flex_controller_refs(
    std::span<const std::pair<std::string_view, std::string_view>> refs);

// The lines of each Current Results form, without line ends.
[[nodiscard]] std::vector<std::string> control_rows_to_txt_lines(const std::vector<ControlRow>& rows);
[[nodiscard]] std::vector<std::string> control_rows_to_tsv_lines(const std::vector<ControlRow>& rows);

// True when a Current Results file of this name gets the TSV form.
[[nodiscard]] bool current_results_uses_tsv(const std::filesystem::path& path);
// The whole Current Results file: the chosen form's lines, each ended by the
// platform's line end (also line feeds inside quoted TSV fields).
[[nodiscard]] std::string current_results_file_text(const std::vector<ControlRow>& rows, bool tsv,
                                                    common::Platform platform = common::current_platform());
// Writes the Current Results file in the form its name asks for; an
// operating-system error reaches the caller.
void write_current_results(const std::vector<ControlRow>& rows, const std::filesystem::path& path,
                           common::Platform platform = common::current_platform());

// Yields the twelve fields of every Full Scan Data row, one row at a time.
using FullScanDataRowSink = std::function<void(const std::array<std::string, 12>& row)>;
void iter_full_scan_data_rows(const scan::ScanReport& report, const FullScanDataRowSink& sink);
// Streams the Full Scan Data TSV to the path (line feeds on every platform).
void write_full_scan_data_tsv(const scan::ScanReport& report, const std::filesystem::path& path);

}  // namespace korvel::presentation
