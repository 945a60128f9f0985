#pragma once
// The health check riding a scan: each model is checked on the reading
// thread that read it, from the same bytes, and its check kept by its place
// in the order found.

#include "content/library.h"
#include "health/problems.h"
#include "scan/read_ahead.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace korvel::health {

class ScanCheck : public scan::ModelWork {
public:
    // `extra_roots`: the user's content folders and _dir.vpk files.
    explicit ScanCheck(std::vector<std::filesystem::path> extra_roots);

    [[nodiscard]] bool wants_companions() const override { return true; }
    void on_model(std::size_t index, const mdl::FoundFile& file, const mdl::ModelFile& model) override;

    // The checks in the order found, once the scan is done.
    [[nodiscard]] std::vector<ModelCheck> take_checks();

private:
    content::ContentLibrary library_;
    std::mutex mutex_;
    std::vector<ModelCheck> checks_;
};

}  // namespace korvel::health
