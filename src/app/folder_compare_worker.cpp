/*
 * Runs one folder comparison synchronously on the calling thread and turns its outcome, whether a
 * result or an exception, into messages for the post callback.
 */
#include "app/folder_compare_worker.h"

#include <exception>
#include <utility>

namespace korvel::app {

void run_folder_compare_job(const std::filesystem::path& old_folder, const std::filesystem::path& new_folder,
                            const common::StopRequest& stop, const PostFolderCompareMessage& post) {
    FolderCompareMessage message;
    try {
        compare::FolderCompareOptions options;
        // Only a pointer is kept in the options, so the stop request must live until this call
        // returns.
        options.stop = &stop;
        options.progress = [&post](std::int64_t done, std::int64_t total) {
            post({FolderCompareMessageKind::progress, done, total, nullptr, {}});
        };
        message.comparison = std::make_shared<const compare::FolderComparison>(
            compare::compare_folders(old_folder, new_folder, options));
        message.kind = FolderCompareMessageKind::done;
    } catch (const common::Stopped&) {
        // Caught ahead of the general handlers, so a requested stop is not reported as an error.
        message.kind = FolderCompareMessageKind::stopped;
    } catch (const std::exception& error) {
        message.kind = FolderCompareMessageKind::error;
        message.text = std::string("Could not compare the folders:\n\n") + error.what();
    } catch (...) {
        message.kind = FolderCompareMessageKind::error;
        message.text = "Could not compare the folders:\n\nunknown error";
    }
    // Sits after the try block, so the outcomes above share this one closing post.
    post(std::move(message));
}

}  // namespace korvel::app
