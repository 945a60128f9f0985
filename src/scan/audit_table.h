#pragma once
// Display-independent logic for a table of audit misses: fixed texts, rows,
// filtering, sorting and the clipboard form.

#include "scan/audit.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::scan {

inline constexpr std::string_view MATCH_STATUS_MISSING = "Missing";
inline constexpr std::string_view MATCH_STATUS_CASE_ONLY = "Case-only Master variant";

inline constexpr std::string_view COLUMN_LITERAL = "literal";
inline constexpr std::string_view COLUMN_TYPE = "type";
inline constexpr std::string_view COLUMN_OCCURRENCES = "occurrences";
inline constexpr std::string_view COLUMN_MATCH = "match";

inline constexpr std::string_view STATUS_READY = "Status: Ready";
inline constexpr std::string_view STATUS_DISCOVERING = "Status: Discovering models…";
inline constexpr std::string_view STATUS_COMPLETE = "Status: Scan complete.";
inline constexpr std::string_view STATUS_ERROR = "Status: Error.";

inline constexpr std::string_view EMPTY_BEFORE_SCAN =
    "No scan results yet.\nChoose a Master and a model or folder, then scan.";
inline constexpr std::string_view EMPTY_NO_MDL_FILES = "No .mdl files were found in the selected folder.";
inline constexpr std::string_view EMPTY_NO_MISSES = "No missing controls found.";
inline constexpr std::string_view CASE_ONLY_EXPLANATION =
    "Case-only: no exact Master match, but another capitalization exists.";

// "Status: Scanning models… 1,234 / 5,678".
[[nodiscard]] std::string format_scanning_status(std::int64_t done, std::int64_t total);
[[nodiscard]] std::string audit_result_empty_text(bool has_run, std::int64_t models_found,
                                                  std::int64_t unique_miss_count);
// "Issues: 1 incomplete, 2 failed", or "No issues".
[[nodiscard]] std::string format_issue_summary(std::int64_t incomplete, std::int64_t unsupported,
                                               std::int64_t failed);

struct ResultRow {
    std::string literal;
    std::string control_type;
    std::int64_t occurrences = 0;
    std::string match_status;
    std::vector<std::filesystem::path> model_paths;  // in path-text order
    std::optional<CaseOnlyMatch> case_only;
};

[[nodiscard]] std::vector<ResultRow> build_result_rows(const AuditReport& report);
// Keeps rows of the switched-on types and match states whose lower-cased
// literal contains the trimmed, lower-cased search text; order kept.
[[nodiscard]] std::vector<ResultRow> filter_rows(const std::vector<ResultRow>& rows, std::string_view search_text,
                                                 bool show_bones = true, bool show_flexes = true,
                                                 bool show_missing = true, bool show_case_only = true);
// A stable sort by one column key; equal keys keep their incoming order in
// either direction. An unknown key returns the rows unchanged.
[[nodiscard]] std::vector<ResultRow> sort_rows(std::vector<ResultRow> rows, std::string_view column,
                                               bool reverse = false);
[[nodiscard]] std::string rows_to_clipboard_text(const std::vector<ResultRow>& rows);

// One scan at a time, used from the UI thread only (no locking).
class ScanGuard {
public:
    [[nodiscard]] bool try_start() {
        if (running_) {
            return false;
        }
        running_ = true;
        return true;
    }
    void finish() { running_ = false; }
    [[nodiscard]] bool running() const { return running_; }

private:
    bool running_ = false;
};

}  // namespace korvel::scan
