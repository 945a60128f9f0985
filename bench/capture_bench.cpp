// The scale benchmark of capture and the SQLite export: a generated tree of
// character-like models scanned with capture, then prepared and published,
// each phase in models per second and as a ratio to the read-once floor by
// wall and by processor time (with preparation's two whole-cache checks also
// timed on their own), then the same export as one korvel-cli
// process, with peak memory per pair; and the window's filtering and sorting of 100,000 control rows.
//
//   korvel_capture_bench --models N [--keep DIR]   a generated tree of N models
//   korvel_capture_bench --dir FOLDER [--master FILE]
//   korvel_capture_bench --rows-only               only the control-row timings

#include "control_report.h"
#include "measure.h"
#include "model_tree.h"

#include "capture/export_preparation.h"
#include "capture/scan_cache.h"
#include "capture/sqlite_db.h"
#include "capture/temp_storage.h"
#include "common/platform.h"
#include "common/text_pool.h"
#include "common/version.h"
#include "presentation/scan_rows.h"
#include "scan/scan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace korvel;
using bench::Clock;
using bench::peak_rss_mib;
using bench::read_floor;
using bench::seconds_since;

namespace {

// An unset models count stays 0, which parse takes as not given. In main a folder given with --dir
// wins over --models, and --keep matters only for a generated tree.
struct Options {
    std::int64_t models = 0;
    std::optional<fs::path> dir;
    std::optional<fs::path> master;
    std::optional<fs::path> keep;
    bool rows_only = false;
};

// Processor time in milliseconds, best of five runs.
template <typename Work>
double milliseconds(Work&& work) {
    // A Timing starts at 1e300 in both fields, so the first run replaces them. time_best keeps the
    // lowest wall and the lowest processor time separately, and only the latter is used here.
    bench::Timing best;
    for (int run = 0; run < 5; ++run) {
        bench::time_best(best, work);
    }
    return best.cpu * 1000.0;
}

// The steps depend on each other: rows holds the result of the last of the five builds, and the
// filters and sorts below read that same list. The report itself is made outside the timings.
void time_control_rows() {
    const scan::ScanReport report = bench::synthetic_control_report(100000);
    std::vector<presentation::ControlRow> rows;
    const double build = milliseconds([&] { rows = presentation::build_control_rows(report); });
    std::vector<presentation::ControlRow> shown;
    const double filter_default = milliseconds([&] { shown = presentation::filter_control_rows(rows); });
    // Every seventh synthetic control is named Jaw_ plus a number, 14,286 of the 100,000. The
    // search text deliberately differs from that prefix in case and has spaces around it.
    const double filter_search =
        milliseconds([&] { shown = presentation::filter_control_rows(rows, " JAW ", true, true, "All controls"); });
    // The path has to be spelled exactly as synthetic_control_report writes it, for a model number
    // below 5,000; otherwise the scope would name a model that no control belongs to.
    const double filter_scope = milliseconds([&] {
        shown = presentation::filter_control_rows(rows, "", true, true, "All controls",
                                                  fs::path("/library/models/character_42.mdl"));
    });
    const double sort_literal = milliseconds(
        [&] { shown = presentation::sort_control_rows(rows, presentation::ControlColumn::literal, true); });
    const double sort_count =
        milliseconds([&] { shown = presentation::sort_control_rows(rows, presentation::ControlColumn::occurrences); });
    const double sort_default = milliseconds([&] { shown = presentation::default_sorted_control_rows(rows); });
    std::printf(
        "100,000 control rows (processor time, best of 5): build %.1f ms; filter default %.1f ms, search %.1f ms, "
        "model scope %.1f ms; "
        "sort literal (reverse) %.1f ms, occurrences %.1f ms, default order %.1f ms\n",
        build, filter_default, filter_search, filter_scope, sort_literal, sort_count, sort_default);
}

// The two checks that preparation runs over the whole prepared cache, timed
// on their own: SQLite's integrity check and its foreign-key check.
void print_checks(const fs::path& cache_path) {
    // The cache must already be prepared and must still be at this path, so main calls this after
    // the publish step and before it removes the work folder.
    capture::Database db(cache_path, false);
    capture::use_scratch_settings(db);
    bench::Timing integrity;
    bench::time_best(integrity, [&] {
        capture::Statement check = db.prepare("PRAGMA integrity_check");
        while (check.step()) {
        }
    });
    // This check runs second and each is timed once, so it can find pages in the operating
    // system's cache that the integrity check has just read. Swapping the two would shift time
    // between them.
    bench::Timing foreign_keys;
    bench::time_best(foreign_keys, [&] {
        capture::Statement check = db.prepare("PRAGMA foreign_key_check");
        // The foreign-key check gives one row per violation, so over a consistent database the
        // first step does all the work and ends the loop.
        while (check.step()) {
        }
    });
    std::printf("  of which checks:   %8.3f s wall, %.3f s cpu integrity; %.3f s wall, %.3f s cpu foreign keys\n",
                integrity.wall, integrity.cpu, foreign_keys.wall, foreign_keys.cpu);
}

// The rate uses wall time only, while the ratios compare like with like. For 1,000 models in 4 s
// against a floor of 0.5 s it prints 250 models/s and 8.0x by wall.
void print_stage(const char* what, const bench::Timing& stage, const bench::Timing& floor, double models) {
    std::printf("%-20s %8.3f s wall, %.3f s cpu (%.0f models/s); %.1fx the floor by wall, %.1fx by cpu\n", what,
                stage.wall, stage.cpu, models / stage.wall, stage.wall / floor.wall, stage.cpu / floor.cpu);
}

// Gives no options for an unknown argument or when no mode is chosen, and main then prints the
// usage. Later arguments override earlier ones of the same name.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches that require
        // one, and so ends in the final else as an unknown argument.
        const bool has_value = i + 1 < argc;
        if (arg == "--models" && has_value) {
            // atoll gives 0 for text that is not a number, so "--models abc" without another mode
            // is refused by the check after the loop.
            options.models = std::atoll(argv[++i]);
        } else if (arg == "--dir" && has_value) {
            options.dir = argv[++i];
        } else if (arg == "--master" && has_value) {
            options.master = argv[++i];
        } else if (arg == "--keep" && has_value) {
            options.keep = argv[++i];
        } else if (arg == "--rows-only") {
            options.rows_only = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.models <= 0 && !options.dir && !options.rows_only) {
        return std::nullopt;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // The scan in process runs on the heap the programs run on.
    korvel::common::restart_with_huge_page_heap(argv);
    const auto parsed = parse(argc, argv);
    if (!parsed) {
        std::cerr << "usage: korvel_capture_bench (--models N [--keep DIR] | --dir FOLDER [--master FILE] | "
                     "--rows-only)\n";
        return 2;
    }
    const Options& options = *parsed;
    // The control rows are timed in every mode, before any tree is touched; --rows-only merely
    // stops after them.
    time_control_rows();
    if (options.rows_only) {
        return 0;
    }

    fs::path root;
    std::optional<fs::path> master = options.master;
    // Becomes true only for a tree in the temporary folder that nobody asked to keep. A folder
    // named by --dir or --keep is therefore left in place at the end.
    bool remove_after = false;
    if (options.dir) {
        root = *options.dir;
    } else {
        // The default folder's name carries the model count, so trees of different sizes do not
        // share a folder.
        root = options.keep ? *options.keep
                            : fs::temp_directory_path() / ("korvel-capture-bench-" + std::to_string(options.models));
        remove_after = !options.keep;
        // master.txt marks a tree as present: when it exists, generation is skipped and the tree
        // is used as it stands. Only its presence is tested, so a kept folder is reused whatever
        // count is given.
        if (!fs::exists(root / "master.txt")) {
            const auto start = Clock::now();
            const auto tree = bench::generate_model_tree(root, options.models);
            std::printf("generated %lld models, %.1f MiB in %.1f s\n", static_cast<long long>(tree.files),
                        static_cast<double>(tree.bytes) / 1048576.0, seconds_since(start));
        }
        // A generated tree is scanned against its own master.txt, which takes the place of a file
        // given with --master.
        master = root / "master.txt";
    }

    (void)read_floor(root);  // warm the page cache
    std::int64_t bytes = 0;
    bench::Runs floor_runs;
    // The floor is the divisor of every ratio below, so it is the median of three warm runs rather
    // than a single one. Each run reads the same tree, and bytes keeps the last total.
    for (int run = 0; run < 3; ++run) {
        bench::time_run(floor_runs, [&] { bytes = read_floor(root); });
    }
    const bench::Timing floor_timing = floor_runs.median();
    const double floor = floor_timing.wall;

    // A new id in the name gives each run its own work folder, so no database left by another run
    // is opened or overwritten.
    const fs::path work = fs::temp_directory_path() / ("korvel-capture-bench-out-" + capture::new_scan_id());
    fs::create_directories(work);
    const fs::path cache_path = work / "scan.sqlite";
    // The peak never falls, so this already includes the control-row timings and the floor. The
    // later difference shows only how far the scan rises above that earlier peak.
    const double rss_before = peak_rss_mib();
    capture::ScanCache cache(cache_path);
    cache.begin(common::PACKAGE_VERSION, capture::new_scan_id(), master.has_value());
    cache.write_in_background();
    capture::CaptureOrchestrator orchestrator{cache, root};
    bench::Timing scanned;
    scan::ScanReport report;
    // Finishing and closing the cache are part of the timed work, so what they still have to do is
    // charged to the scan. The cache is also closed before preparation is given the same path.
    bench::time_best(scanned, [&] {
        report = scan::run_model_scan(root, master, true, {}, orchestrator.hook());
        cache.finish();
        cache.close();
    });
    // Taken before preparation starts, so that its memory cannot count towards the bytes per pair.
    const double rss_after_scan = peak_rss_mib();
    // A failed capture is learned from the cache, not from the scan's report. The reason is
    // dereferenced only after failed() has said that there is one.
    if (cache.failed()) {
        std::printf("capture failed: %s\n", cache.failure_reason()->c_str());
        return 1;
    }

    // Preparation reports progress after each model's transforms: the last
    // report ends that step, and the indexes, the checks and the status follow.
    bench::Timing prepared;
    // Zero replaces the default of 1e300, which would turn the subtraction in the breakdown
    // printed below into a huge negative number.
    bench::Timing transforms{0.0, 0.0};  // stays so when there is no model
    bench::time_best(prepared, [&] {
        // time_best keeps its own start times to itself, so the callback needs a second pair,
        // taken at the beginning of the same work.
        const auto wall_start = bench::Clock::now();
        const std::clock_t cpu_start = std::clock();
        capture::prepare_for_export(cache_path, [&](std::int64_t done, std::int64_t total) {
            if (done == total) {
                transforms.wall = bench::seconds_since(wall_start);
                transforms.cpu = bench::cpu_seconds_since(cpu_start);
            }
        });
    });
    bench::Timing published;
    bench::time_best(published, [&] { capture::publish_export(cache_path, work / "published.sqlite"); });
    // The sum covers the three stages only; the floor, the separate checks and the command-line
    // run stay outside it.
    const double total = scanned.wall + prepared.wall + published.wall;

    std::int64_t occurrences = 0;
    for (const auto& model : report.models) {
        // Each control a model holds counts once for that model, so two models with 80 and 100
        // controls add 180 pairs.
        occurrences += static_cast<std::int64_t>(model.control_details().size());
    }
    // The rates count every model found, including unsupported and failed ones, because the floor
    // reads files by name without regard to whether they parse.
    const auto models = static_cast<double>(report.models_found);
    std::printf("tree: %s, %lld models (ok %lld, unsupported %lld, failed %lld), %.1f MiB\n", root.string().c_str(),
                static_cast<long long>(report.models_found), static_cast<long long>(report.models_complete),
                static_cast<long long>(report.models_unsupported), static_cast<long long>(report.models_failed),
                static_cast<double>(bytes) / 1048576.0);
    std::printf("distinct controls: %lld, model-control pairs: %lld\n",
                static_cast<long long>(report.unique_control_count()), static_cast<long long>(occurrences));
    const double total_cpu = scanned.cpu + prepared.cpu + published.cpu;
    std::printf("read-once floor:     %8.3f s wall, %.3f s cpu (%.0f models/s)\n", floor, floor_timing.cpu,
                models / floor);
    print_stage("scan with capture:", scanned, floor_timing, models);
    print_stage("prepare for export:", prepared, floor_timing, models);
    std::printf("  transforms:        %8.3f s wall, %.3f s cpu; indexes, checks and status %.3f s wall, %.3f s cpu\n",
                transforms.wall, transforms.cpu, prepared.wall - transforms.wall, prepared.cpu - transforms.cpu);
    // Preparation's own time already contains its checks. This repeats them only to show their
    // share, so the result is not added to the total.
    print_checks(cache_path);
    std::printf("publish:             %8.3f s wall, %.3f s cpu (%.1f MiB database)\n", published.wall, published.cpu,
                static_cast<double>(fs::file_size(work / "published.sqlite")) / 1048576.0);
    std::printf("end to end:          %8.3f s wall, %.3f s cpu; %.1fx the floor by wall, %.1fx by cpu\n", total,
                total_cpu, total / floor, total_cpu / floor_timing.cpu);
    // The whole export as a user runs it: one korvel-cli process.
    std::vector<std::string> cli_args{"scan", root.string(), "--sqlite", (work / "cli.sqlite").string()};
    // Passing the same Master keeps the process comparable with the scan made above.
    if (master) {
        cli_args.insert(cli_args.end(), {"--master", master->string()});
    }
    const bench::ProcessRun cli = bench::run_process(KORVEL_CLI_PATH, cli_args);
    // The status is the raw one from wait4: 0 means a normal exit with code 0, and a signal or
    // another exit code is marked as failed.
    std::printf("korvel-cli scan --sqlite: %.3f s wall, %.3f s cpu; %.1fx the floor by wall, %.1fx by cpu%s\n",
                cli.wall, cli.cpu, cli.wall / floor, cli.cpu / floor_timing.cpu, cli.status == 0 ? "" : " (failed)");
    // A rise of 200 MiB over 1,000,000 pairs gives about 210 bytes per pair; without pairs it
    // prints 0 instead of dividing by zero. The peak at the end is this process's own and leaves
    // out the korvel-cli child.
    std::printf(
        "peak memory:         %.1f MiB after the scan, %.1f MiB at the end (%.1f MiB before; %.0f bytes per "
        "pair)\n",
        rss_after_scan, peak_rss_mib(), rss_before,
        occurrences > 0 ? (rss_after_scan - rss_before) * 1048576.0 / static_cast<double>(occurrences) : 0.0);

    // With an error code, remove_all reports a failure there instead of throwing, so a leftover
    // file does not turn a finished benchmark into an error.
    std::error_code ec;
    fs::remove_all(work, ec);
    if (remove_after) {
        fs::remove_all(root, ec);
    }
    return 0;
}
