#pragma once
// The Master audit: the older, Master-centred view of a scan. It runs through
// the same scan loop, keeps only what the Master does not cover exactly, and
// adds per-model statistics that count every declaration.

#include "scan/master.h"
#include "scan/model_report.h"
#include "scan/scan.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::scan {

// A control identity the Master does not declare exactly.
struct MissEntry {
    std::string literal;
    std::string control_type;
    std::int64_t occurrences = 0;
    std::vector<std::filesystem::path> model_paths;  // in path-text order
};

// A miss whose literal has differently cased Master spellings (still a miss).
struct CaseOnlyMatch {
    std::string literal;
    std::string control_type;
    std::vector<std::string> master_variants;
    std::vector<std::pair<std::string, std::vector<GroupPath>>> variant_group_paths;
    std::int64_t occurrences = 0;
};

// One model's declarations counted against the Master; a name declared
// twice counts twice.
struct ModelStats {
    std::filesystem::path model_path;
    ParseStatus status = PARSE_STATUS_FAILED;
    std::string status_detail;
    std::optional<std::int32_t> mdl_version;
    std::int64_t bone_count = 0;
    std::int64_t flex_ui_count = 0;
    std::int64_t master_bone_hits = 0;
    std::int64_t master_flex_hits = 0;
    std::int64_t unclassified_bone_count = 0;
    std::int64_t unclassified_flex_count = 0;
    std::int64_t master_group_paths_touched = 0;
};

struct AuditReport {
    std::optional<std::filesystem::path> master_path;
    std::int64_t models_found = 0;
    std::int64_t models_complete = 0;
    std::int64_t models_incomplete = 0;
    std::int64_t models_unsupported = 0;
    std::int64_t models_failed = 0;
    std::vector<std::pair<std::filesystem::path, std::string>> unsupported_models;
    std::vector<std::pair<std::filesystem::path, std::string>> failed_models;
    std::vector<MissEntry> misses;
    std::vector<CaseOnlyMatch> case_only;
    std::vector<ModelStats> per_model_stats;
    // The folders the walk could not list, with the system's reason.
    std::vector<std::pair<std::filesystem::path, std::string>> unread_folders;

    [[nodiscard]] std::int64_t unique_miss_count() const { return static_cast<std::int64_t>(misses.size()); }
    [[nodiscard]] std::int64_t models_scanned() const { return models_complete + models_incomplete; }
};

[[nodiscard]] ModelStats model_stats(const ModelReportView& report, const MasterIndex& master_index);

// The audit fed one report at a time.
class MasterAuditor {
public:
    explicit MasterAuditor(std::shared_ptr<const MasterIndex> master_index);

    void add_model(const ModelReportView& report);
    // Finalizes; the auditor is spent afterwards.
    [[nodiscard]] AuditReport build_report(const std::optional<std::filesystem::path>& master_path = std::nullopt);

private:
    std::shared_ptr<const MasterIndex> master_index_;
    ScanAggregator aggregator_;
    std::vector<ModelStats> stats_;
};

// Loads the Master afresh and scans the target through the one scan loop.
// Throws what run_model_scan throws for the Master and the target.
[[nodiscard]] AuditReport run_master_audit(const std::filesystem::path& master_path,
                                           const std::filesystem::path& target_path, bool recursive = true,
                                           const ProgressCallback& progress_callback = {});

// The plain-text report, lines joined by line feeds, no final line feed.
[[nodiscard]] std::string format_audit_report(const AuditReport& report, bool show_case_only = false);

// The four TSV files (UTF-8, CR LF row ends); each creates or overwrites its
// file and throws std::filesystem::filesystem_error when it cannot.
void write_misses_tsv(const AuditReport& report, const std::filesystem::path& path);
void write_case_only_tsv(const AuditReport& report, const std::filesystem::path& path);
void write_failed_models_tsv(const AuditReport& report, const std::filesystem::path& path);
void write_model_stats_tsv(const AuditReport& report, const std::filesystem::path& path);

}  // namespace korvel::scan
