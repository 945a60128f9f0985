#pragma once
// The texts of the Scan Models tab's provenance row and control Details
// dialog, and the entries of its model-read Issues dialog.

#include "presentation/scan_rows.h"
#include "scan/scan.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korvel::presentation {

// "Found in 1 model", "Found in 3 models" (plain integer).
[[nodiscard]] std::string format_provenance(std::int64_t model_count);

// "Details -- {literal}".
[[nodiscard]] std::string control_details_title(const ControlRow& row);

// The Details text, one entry per line.
[[nodiscard]] std::vector<std::string> control_details_lines(const ControlRow& row, bool single_model,
                                                             std::int64_t models_found);

// One tab of the Issues dialog: its name and (path, reason) entries.
struct ReadIssueTab {
    std::string name;
    std::vector<std::pair<std::filesystem::path, std::string>> entries;

    // "{name} ({count})".
    [[nodiscard]] std::string label() const;
};

// "Incomplete", "Unsupported", "Failed", each in report order, and
// "Folders not read" when the walk skipped any.
[[nodiscard]] std::vector<ReadIssueTab> read_issue_tabs(const scan::ScanReport& report);

}  // namespace korvel::presentation
