#pragma once
// The folder comparison's background work, free of widgets: progress as the
// pairs are compared, then exactly one closing message on the panel's queue.

#include "common/stop_request.h"
#include "compare/folder_compare.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace korvel::app {

enum class FolderCompareMessageKind { progress, done, stopped, error };

struct FolderCompareMessage {
    FolderCompareMessageKind kind = FolderCompareMessageKind::done;
    std::int64_t done = 0;  // "progress"
    std::int64_t total = 0;
    std::shared_ptr<const compare::FolderComparison> comparison;  // "done"
    std::string text;                                             // "error": the whole message
};

using PostFolderCompareMessage = std::function<void(FolderCompareMessage)>;

// Compares the two folders, posting progress, then "done" with the
// comparison, "stopped" when `stop` was requested, or "error" with "Could not
// compare the folders:\n\n{error}".
void run_folder_compare_job(const std::filesystem::path& old_folder, const std::filesystem::path& new_folder,
                            const common::StopRequest& stop, const PostFolderCompareMessage& post);

}  // namespace korvel::app
