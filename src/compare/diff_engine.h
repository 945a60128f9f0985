#pragma once
// Comparing two model files: a snapshot of each, then every section in its
// fixed order, assembled into one DiffReport.

#include "compare/diff_report.h"
#include "compare/snapshot.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::compare {

// Builds the old snapshot, then the new one, then the report. A read error
// after a file's header (mdl::ModelReadError) reaches the caller.
[[nodiscard]] DiffReport diff_models(const std::filesystem::path& old_path, const std::filesystem::path& new_path);

// The report for two snapshots; the report keeps them alive, since its added
// and removed items are their records.
[[nodiscard]] DiffReport build_diff_report(StructuralSnapshot old_snapshot, StructuralSnapshot new_snapshot);

// A model of a report whose file could not be read at all (missing,
// unreadable, not a model): "old" or "new", and its snapshot.
struct UnreadModel {
    std::string_view side;
    const StructuralSnapshot* snapshot = nullptr;
};
// The unread models, old first; empty when both files were read.
[[nodiscard]] std::vector<UnreadModel> unread_models(const DiffReport& report);
// The same as "old model PATH could not be read: reason", one per model.
[[nodiscard]] std::vector<std::string> unread_model_messages(const DiffReport& report);

}  // namespace korvel::compare
