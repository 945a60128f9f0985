// The cost of comparing models, file reads included: a pair of synthetic
// character models, two given files, or two folders of real character models.
//
//   korvel_compare_bench [--repeat N]
//   korvel_compare_bench OLD NEW [--repeat N]
//   korvel_compare_bench --pairs N [--data DIR] [--repeat N]
//
// The first two report the best and the median wall-clock time of one
// comparison. --pairs builds two pairs of folders from the corpus's character
// models (alternately the scout and the citizen): N pairs whose new model has
// one bone renamed, and N byte-identical pairs; it reports the medians of
// alternating runs of the folder comparison on the machine's cores, of the
// same in one thread (one process comparing the pairs one by one), and of
// korvel-cli comparing the folders as a user runs it. With --data the
// folders are kept in DIR and reused by later runs.

#include "measure.h"
#include "model_tree.h"

#include "compare/diff_engine.h"
#include "compare/folder_compare.h"
#include "scan/model_report.h"
#include "scan/read_ahead.h"
#include "support/model_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using korvel::bench::ProcessRun;
using korvel::bench::Runs;
using korvel::bench::Timing;

namespace {

struct Options {
    std::vector<std::string> paths;
    int repeat = 0;
    int pairs = 0;
    std::optional<fs::path> data;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            options.repeat = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--pairs" && i + 1 < argc) {
            options.pairs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--data" && i + 1 < argc) {
            options.data = fs::path(argv[++i]);
        } else {
            options.paths.push_back(arg);
        }
    }
    return options;
}

int time_two_models(std::vector<std::string> paths, int repeat) {
    const korvel::testing::TempDir scratch;
    if (paths.size() != 2) {
        // Models 1 and 2 share the standard names and differ in their own.
        paths = {scratch.file("old.mdl", korvel::bench::character_model(1)).string(),
                 scratch.file("new.mdl", korvel::bench::character_model(2)).string()};
    }
    std::vector<double> times;
    std::size_t sections = 0;
    for (int run = 0; run < repeat; ++run) {
        const auto start = Clock::now();
        const korvel::compare::DiffReport report = korvel::compare::diff_models(paths[0], paths[1]);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        sections += report.sections.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("%s vs %s: %d comparisons (%zu sections), best %.3f ms, median %.3f ms\n", paths[0].c_str(),
                paths[1].c_str(), repeat, sections, times.front(), times[times.size() / 2]);
    return 0;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The model's bytes with its first bone's name changed in its last letter.
std::optional<std::string> with_bone_renamed(const fs::path& model) {
    const korvel::scan::ModelReport report = korvel::scan::build_model_report(model);
    std::string bytes = read_file(model);
    if (report.bones.empty() || !report.bones.front().name || report.bones.front().name->empty()) {
        return std::nullopt;
    }
    const std::string name = *report.bones.front().name;
    const std::size_t at = bytes.find(std::string(1, '\0') + name + std::string(1, '\0'));
    if (at == std::string::npos) {
        return std::nullopt;
    }
    char& last = bytes[at + name.size()];
    last = last == 'X' ? 'Y' : 'X';
    return bytes;
}

struct PairFolders {
    fs::path changed_old, changed_new, same_old, same_new;
};

// Writes the four folders under `root`, unless a finished set is there.
std::optional<PairFolders> build_pair_folders(const fs::path& root, int pairs) {
    const PairFolders folders{root / "changed/old", root / "changed/new", root / "same/old", root / "same/new"};
    const fs::path done = root / ("built-" + std::to_string(pairs));
    if (fs::exists(done)) {
        return folders;
    }
    const auto corpus = korvel::testing::corpus_dir();
    if (!corpus) {
        std::fprintf(stderr, "korvel_compare_bench: the corpus is not present\n");
        return std::nullopt;
    }
    const std::vector<fs::path> models{*corpus / "models/tf/models/player/scout.mdl",
                                       *corpus / "models/lambdagon/models/player/rebel/male_07_playermodel.mdl"};
    std::vector<std::string> old_bytes;
    std::vector<std::string> new_bytes;
    for (const fs::path& model : models) {
        const std::optional<std::string> renamed = with_bone_renamed(model);
        if (!renamed) {
            std::fprintf(stderr, "korvel_compare_bench: no bone to rename in %s\n", model.string().c_str());
            return std::nullopt;
        }
        old_bytes.push_back(read_file(model));
        new_bytes.push_back(*renamed);
    }
    fs::remove_all(root / "changed");
    fs::remove_all(root / "same");
    for (int i = 0; i < pairs; ++i) {
        const auto which = static_cast<std::size_t>(i % 2);
        char name[64];
        std::snprintf(name, sizeof name, "pack%02d/model%05d.mdl", i / 100, i);
        korvel::testing::write_file(folders.changed_old / name, old_bytes[which]);
        korvel::testing::write_file(folders.changed_new / name, new_bytes[which]);
        korvel::testing::write_file(folders.same_old / name, old_bytes[which]);
        korvel::testing::write_file(folders.same_new / name, old_bytes[which]);
    }
    korvel::testing::write_file(done, "");
    return folders;
}

struct FolderRuns {
    Runs cores;
    Runs one_thread;
    Runs process;
    korvel::compare::FolderComparison last;
};

void run_folders(FolderRuns& runs, const fs::path& old_folder, const fs::path& new_folder) {
    korvel::bench::time_run(runs.cores, [&] { runs.last = korvel::compare::compare_folders(old_folder, new_folder); });
    korvel::compare::FolderCompareOptions one;
    one.threads = 1;
    korvel::bench::time_run(runs.one_thread,
                            [&] { (void)korvel::compare::compare_folders(old_folder, new_folder, one); });
    const ProcessRun process =
        korvel::bench::run_process(KORVEL_CLI_PATH, {"compare", old_folder.string(), new_folder.string()});
    runs.process.add(process.wall, process.cpu);
}

void report(const char* label, const FolderRuns& runs) {
    const Timing cores = runs.cores.median();
    const Timing one = runs.one_thread.median();
    const Timing process = runs.process.median();
    std::printf("%s: %lld pairs (%lld changed, %lld unchanged)\n", label,
                static_cast<long long>(runs.last.pairs.size()),
                static_cast<long long>(runs.last.count(korvel::compare::PairState::changed)),
                static_cast<long long>(runs.last.count(korvel::compare::PairState::unchanged)));
    std::printf("  in process, machine's cores: wall %.3f s, processor %.3f s\n", cores.wall, cores.cpu);
    std::printf("  in process, one by one:      wall %.3f s, processor %.3f s\n", one.wall, one.cpu);
    std::printf("  korvel-cli compare folders:  wall %.3f s, processor %.3f s\n", process.wall, process.cpu);
}

int time_folders(const Options& options) {
    const korvel::testing::TempDir scratch;
    const fs::path root = options.data ? *options.data : scratch.path();
    const std::optional<PairFolders> folders = build_pair_folders(root, options.pairs);
    if (!folders) {
        return 1;
    }
    const int repeat = options.repeat > 0 ? options.repeat : 3;
    FolderRuns changed;
    FolderRuns same;
    for (int run = 0; run < repeat; ++run) {
        run_folders(changed, folders->changed_old, folders->changed_new);
        run_folders(same, folders->same_old, folders->same_new);
    }
    std::printf("== folder comparison, medians of %d alternating runs, %u threads\n", repeat,
                korvel::scan::default_read_threads());
    report("one bone renamed", changed);
    report("byte-identical", same);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (options.pairs > 0) {
        return time_folders(options);
    }
    return time_two_models(options.paths, options.repeat > 0 ? options.repeat : 50);
}
