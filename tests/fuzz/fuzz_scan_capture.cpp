// Arbitrary bytes as one scanned model whose raw facts are captured into a
// scan cache in a temporary folder, then prepared for export.
#include "capture/export_preparation.h"
#include "capture/scan_cache.h"
#include "scan/model_report.h"

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder in memory when the system has one (every commit syncs), else in
// the temporary folder; one for the whole run, removed at exit.
fs::path scratch_base() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

struct Scratch {
    fs::path folder = scratch_base() / ("korvel-fuzz-capture-" + std::to_string(::getpid()));
    Scratch() { fs::create_directories(folder); }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    const fs::path cache_path = scratch.folder / "scan.sqlite";
    const auto model =
        korvel::mdl::model_from_bytes("fuzz.mdl", std::string(reinterpret_cast<const char*>(data), size));
    bool captured = false;
    {
        korvel::capture::ScanCache cache(cache_path);
        cache.begin("0.0.0", "fuzz", false);
        korvel::capture::CaptureOrchestrator capture{cache, std::nullopt};
        korvel::common::TextArena decoded;
        capture.on_model_report(korvel::scan::build_model_report_view(model, decoded), model, nullptr);
        cache.finish();
        cache.close();
        // A failed capture is a reason, not a crash.
        captured = !cache.failed();
    }
    if (captured) {
        korvel::capture::prepare_for_export(cache_path);
    }
    std::error_code ignored;
    fs::remove(cache_path, ignored);
    return 0;
}
