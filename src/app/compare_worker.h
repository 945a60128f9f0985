#pragma once
// The Compare Models tab's background work, free of widgets: the comparison
// of two model files, ending with exactly one message on the tab's queue.

#include "compare/diff_report.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace korvel::app {

enum class CompareMessageKind { done, error };

struct CompareMessage {
    CompareMessageKind kind = CompareMessageKind::done;
    std::shared_ptr<const compare::DiffReport> report;  // "done"
    std::string text;                                   // "error": the whole message
};

using PostCompareMessage = std::function<void(CompareMessage)>;

// Compares the two files and posts "done" with the report, or "error" with
// "Could not compare models:\n\n{error}".
void run_compare_job(const std::filesystem::path& old_path, const std::filesystem::path& new_path,
                     const PostCompareMessage& post);

}  // namespace korvel::app
