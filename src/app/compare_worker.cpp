/*
 * Runs a model comparison and hands its outcome, a report or an error text, to the caller's
 * callback on the calling thread.
 */
#include "app/compare_worker.h"

#include "compare/diff_engine.h"

#include <exception>

namespace korvel::app {

void run_compare_job(const std::filesystem::path& old_path, const std::filesystem::path& new_path,
                     const PostCompareMessage& post) {
    CompareMessage message;
    try {
        message.report = std::make_shared<const compare::DiffReport>(compare::diff_models(old_path, new_path));
        message.kind = CompareMessageKind::done;
    } catch (const std::exception& error) {
        message.kind = CompareMessageKind::error;
        message.text = std::string("Could not compare models:\n\n") + error.what();
    } catch (...) {
        message.kind = CompareMessageKind::error;
        message.text = "Could not compare models:\n\nunknown error";
    }
    // Kept outside the try block, so an exception thrown by the callback reaches the caller and
    // cannot cause a second post.
    post(std::move(message));
}

}  // namespace korvel::app
