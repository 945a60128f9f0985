#include "cli/commands.h"
#include "cli/scan_json.h"
#include "common/text_forms.h"
#include "scan/scan.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

namespace korvel::cli {

namespace fs = std::filesystem;

namespace {

struct ScanOptions {
    std::string target;
    std::string master;
    bool no_subfolders = false;
    bool json = false;
};

void print_summary(const scan::ScanReport& report) {
    std::cout << "Models found: " << common::grouped(report.models_found) << '\n'
              << "Models complete: " << common::grouped(report.models_complete) << '\n'
              << "Models incomplete: " << common::grouped(report.models_incomplete) << '\n'
              << "Models unsupported: " << common::grouped(report.models_unsupported) << '\n'
              << "Models failed: " << common::grouped(report.models_failed) << '\n'
              << "Unique controls: " << common::grouped(report.unique_control_count()) << '\n';
    if (report.master_summary) {
        std::cout << "Master: " << common::grouped(report.master_summary->exact) << " exact, "
                  << common::grouped(report.master_summary->case_only) << " case-only, "
                  << common::grouped(report.master_summary->missing) << " missing\n";
    }
}

int run_scan(const ScanOptions& options) {
    std::optional<fs::path> master;
    if (!options.master.empty()) {
        master = fs::path(options.master);
    }
    const scan::ScanReport report = scan::run_model_scan(options.target, master, !options.no_subfolders);
    if (options.json) {
        std::cout << common::to_json_text(to_json(report)) << '\n';
    } else {
        print_summary(report);
    }
    return 0;
}

}  // namespace

int fail_scan_setup(const std::string& master) {
    try {
        throw;
    } catch (const scan::ScanTargetError& error) {
        return fail(error.what());
    } catch (const scan::MasterParseError& error) {
        return fail(master + ": " + error.what());
    } catch (const scan::MasterDecodeError& error) {
        return fail(error.what());
    } catch (const fs::filesystem_error& error) {
        return fail(error.path1().string() + ": " + error.code().message());
    } catch (const std::system_error& error) {
        return fail(master + ": " + error.code().message());
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

void register_scan(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<ScanOptions>();
    CLI::App* sub = app.add_subcommand("scan", "Inventory the bones and flex controls of a model or folder");
    sub->add_option("TARGET", options->target, "Model file or folder")->required();
    sub->add_option("--master", options->master, "Animation Groups Master to classify the controls against");
    sub->add_flag("--no-subfolders", options->no_subfolders, "Only the folder's own model files");
    sub->add_flag("--json", options->json, "Print the whole scan report as one JSON object");
    sub->callback([&commands, options] {
        commands.selected = [options] {
            try {
                return run_scan(*options);
            } catch (...) {
                return fail_scan_setup(options->master);
            }
        };
    });
}

}  // namespace korvel::cli
