// Scan throughput beside its floor: the time to walk a tree and read every
// model file once into one reused buffer, measured in the same run on the
// same warm files, runs alternating.
//
//   korvel_scan_bench [--models N [--model-bytes B] [--keep DIR]] [--dir FOLDER [--master FILE]]
//                     [--repeat R] [--threads T] [--vpk-entries E] [--check]
//
// measures a generated tree of N models, a real folder, or both in one run;
// with --vpk-entries, also the time to index a VPK tree of E entries; with
// --check, also the scan that runs the health check on its reading threads,
// beside the same scan without it.
//
// Reports models per second, peak memory per model-control pair and the
// ratio of scan time to the read-once floor by wall clock and by processor
// time (medians of --repeat runs each), for the scan in this process and for
// korvel-cli scan as a user runs it.

#include "measure.h"
#include "model_tree.h"
#include "vpk_index.h"

#include "common/platform.h"
#include "health/scan_check.h"
#include "scan/scan.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvel::bench::Clock;
using korvel::bench::peak_rss_mib;
using korvel::bench::ProcessRun;
using korvel::bench::read_floor;
using korvel::bench::run_process;
using korvel::bench::Runs;
using korvel::bench::seconds_since;
using korvel::bench::time_run;
using korvel::bench::Timing;

namespace {

struct Options {
    std::int64_t models = 0;
    std::int64_t model_bytes = 0;
    std::optional<fs::path> dir;
    std::optional<fs::path> master;
    std::optional<fs::path> keep;
    int repeat = 5;
    unsigned threads = 0;  // the scan's own choice
    bool no_master = false;
    std::size_t vpk_entries = 0;
    bool check = false;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--models" && has_value) {
            options.models = std::atoll(argv[++i]);
        } else if (arg == "--model-bytes" && has_value) {
            options.model_bytes = std::atoll(argv[++i]);
        } else if (arg == "--dir" && has_value) {
            options.dir = argv[++i];
        } else if (arg == "--master" && has_value) {
            options.master = argv[++i];
        } else if (arg == "--keep" && has_value) {
            options.keep = argv[++i];
        } else if (arg == "--threads" && has_value) {
            options.threads = static_cast<unsigned>(std::max(0, std::atoi(argv[++i])));
        } else if (arg == "--repeat" && has_value) {
            options.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--vpk-entries" && has_value) {
            options.vpk_entries = static_cast<std::size_t>(std::max(0LL, std::atoll(argv[++i])));
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--no-master") {
            options.no_master = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.models <= 0 && !options.dir && options.vpk_entries == 0) {
        return std::nullopt;
    }
    return options;
}

void print_against_floor(const char* what, const Timing& run, const Timing& floor, double models) {
    std::printf("%-24s %.3f s wall, %.3f s cpu (%.0f models/s); %.2fx the floor by wall, %.2fx by cpu\n", what,
                run.wall, run.cpu, models / run.wall, run.wall / floor.wall, run.cpu / floor.cpu);
}

double bytes_per_pair(double mib, std::int64_t pairs) {
    return pairs > 0 ? mib * 1048576.0 / static_cast<double>(pairs) : 0.0;
}

// Scans one tree against its floor, in this process and as korvel-cli scan
// run by a user, runs alternating, and prints the medians under `label`.
void measure_tree(const std::string& label, const fs::path& root, const std::optional<fs::path>& master, int repeat,
                  unsigned threads, bool check) {
    (void)read_floor(root);  // warm the page cache
    Runs floor;
    Runs scan;
    Runs process;
    Runs checked;
    Runs check_process;
    std::size_t problem_models = 0;
    ProcessRun last_process;
    std::int64_t bytes = 0;
    korvel::scan::ScanReport report;
    const double rss_before = peak_rss_mib();
    std::vector<std::string> cli_args{"scan", root.string()};
    if (master) {
        cli_args.insert(cli_args.end(), {"--master", master->string()});
    }
    for (int run = 0; run < repeat; ++run) {
        time_run(floor, [&] { bytes = read_floor(root); });
        report = korvel::scan::ScanReport{};
        time_run(scan, [&] { report = korvel::scan::run_model_scan(root, master, true, {}, {}, nullptr, threads); });
        last_process = run_process(KORVEL_CLI_PATH, cli_args);
        process.add(last_process.wall, last_process.cpu);
        if (check) {
            time_run(checked, [&] {
                korvel::health::ScanCheck health({});
                (void)korvel::scan::run_model_scan(root, master, true, {}, {}, nullptr, threads, &health);
                problem_models = 0;
                for (const auto& model : health.take_checks()) {
                    problem_models += model.problems.empty() ? 0 : 1;
                }
            });
            const ProcessRun checked_process = run_process(KORVEL_CLI_PATH, {"check", root.string()});
            check_process.add(checked_process.wall, checked_process.cpu);
        }
    }
    std::int64_t occurrences = 0;
    for (const auto& model : report.models) {
        occurrences += model.total_control_count;
    }
    const double peak = peak_rss_mib();
    const auto models = static_cast<double>(report.models_found);
    const Timing floor_median = floor.median();
    std::printf("== %s: %s (medians of %d alternating runs)\n", label.c_str(), root.string().c_str(), repeat);
    std::printf("models: %lld (ok %lld, incomplete %lld, unsupported %lld, failed %lld), %.1f MiB\n",
                static_cast<long long>(report.models_found), static_cast<long long>(report.models_complete),
                static_cast<long long>(report.models_incomplete), static_cast<long long>(report.models_unsupported),
                static_cast<long long>(report.models_failed), static_cast<double>(bytes) / 1048576.0);
    std::printf("distinct controls: %lld, model-control pairs: %lld, master: %s\n",
                static_cast<long long>(report.unique_control_count()), static_cast<long long>(occurrences),
                master ? master->string().c_str() : "none");
    std::printf("read-once floor:         %.3f s wall, %.3f s cpu (%.0f models/s)\n", floor_median.wall,
                floor_median.cpu, models / floor_median.wall);
    print_against_floor("scan (in process):", scan.median(), floor_median, models);
    print_against_floor("korvel-cli scan:", process.median(), floor_median, models);
    if (check) {
        const Timing plain = scan.median();
        const Timing with_check = checked.median();
        print_against_floor("scan with the check:", with_check, floor_median, models);
        std::printf("the check costs:         %.2fx the scan without it by wall, %.2fx by cpu (%zu models with problems)\n",
                    with_check.wall / plain.wall, with_check.cpu / plain.cpu, problem_models);
        const Timing cli_check = check_process.median();
        const Timing cli_scan = process.median();
        std::printf("korvel-cli check:        %.3f s wall, %.3f s cpu; %.2fx korvel-cli scan by wall, %.2fx by cpu\n",
                    cli_check.wall, cli_check.cpu, cli_check.wall / cli_scan.wall, cli_check.cpu / cli_scan.cpu);
    }
    if (last_process.status != 0) {
        std::printf("korvel-cli scan exited with status %d\n", last_process.status);
    }
    // The peak of the process so far: when a larger tree was measured first,
    // it still shows that tree's peak.
    std::printf(
        "peak memory:             %.1f MiB in process (%.1f MiB before scanning; %.0f bytes per pair), "
        "%.1f MiB korvel-cli (%.0f bytes per pair)\n",
        peak, rss_before, bytes_per_pair(peak - rss_before, occurrences), last_process.peak_mib,
        bytes_per_pair(last_process.peak_mib, occurrences));
}

}  // namespace

int main(int argc, char** argv) {
    // The scan in process runs on the heap the programs run on.
    korvel::common::restart_with_huge_page_heap(argv);
    const auto parsed = parse(argc, argv);
    if (!parsed) {
        std::cerr << "usage: korvel_scan_bench [--models N [--model-bytes B] [--keep DIR]] [--dir FOLDER [--master "
                     "FILE]] [--repeat R] [--threads T] [--no-master] [--vpk-entries E] [--check]\n";
        return 2;
    }
    const Options& options = *parsed;
    if (options.vpk_entries > 0) {
        korvel::bench::measure_vpk_index(options.vpk_entries, options.repeat);
    }
    // The real folder first: its peak is then its own.
    if (options.dir) {
        measure_tree("folder", *options.dir, options.no_master ? std::nullopt : options.master, options.repeat,
                     options.threads, options.check);
    }
    if (options.models > 0) {
        const fs::path root = options.keep
                                  ? *options.keep
                                  : fs::temp_directory_path() / ("korvel-scan-bench-" + std::to_string(options.models));
        const auto start = Clock::now();
        const auto tree = korvel::bench::generate_model_tree(root, options.models, options.model_bytes);
        std::printf("generated %lld models (%lld broken, %lld unsupported), %.1f MiB in %.1f s\n",
                    static_cast<long long>(tree.files), static_cast<long long>(tree.broken),
                    static_cast<long long>(tree.unsupported), static_cast<double>(tree.bytes) / 1048576.0,
                    seconds_since(start));
        const std::optional<fs::path> master =
            options.no_master ? std::nullopt : std::optional<fs::path>(root / "master.txt");
        measure_tree("generated", root, master, options.repeat, options.threads, options.check);
        if (!options.keep) {
            std::error_code ec;
            fs::remove_all(root, ec);
        }
    }
    return 0;
}
