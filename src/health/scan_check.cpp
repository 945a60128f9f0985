/*
 * Runs check_model for each scanned model and files the result under the model's index. The check
 * itself runs outside the lock; mutex_ guards only checks_.
 */
#include "health/scan_check.h"

#include "health/model_check.h"

#include <exception>
#include <utility>

namespace korvel::health {

ScanCheck::ScanCheck(std::vector<std::filesystem::path> extra_roots) : library_(std::move(extra_roots)) {}

void ScanCheck::on_model(std::size_t index, const mdl::FoundFile& file, const mdl::ModelFile& model) {
    ModelCheck check;
    try {
        std::shared_ptr<const mdl::FolderFiles> listed = file.companions;
        if (!listed) {
            listed =
                std::make_shared<const mdl::FolderFiles>(mdl::list_companion_files(model.header.path.parent_path()));
        }
        // ModelFolder holds bare pointers, so `listed` has to live until the check returns.
        check = check_model(model, ModelFolder{listed.get(), file.folder.get()}, &library_);
    } catch (const std::exception&) {
        // Nothing in the check throws for bad data; anything else (memory)
        // leaves the model unchecked rather than stopping the scan.
        check = ModelCheck{};
        check.path = model.header.path;
    }
    const std::lock_guard lock(mutex_);
    // Models may finish in any order. If index 5 comes first, the list grows to six and places 0
    // to 4 hold default checks until theirs arrive.
    if (checks_.size() <= index) {
        checks_.resize(index + 1);
    }
    checks_[index] = std::move(check);
}

std::vector<ModelCheck> ScanCheck::take_checks() {
    const std::lock_guard lock(mutex_);
    return std::move(checks_);
}

}  // namespace korvel::health
