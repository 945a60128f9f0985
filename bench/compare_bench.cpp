// The cost of comparing two models, file reads included: a pair of
// synthetic character models, or two given files.
//
//   korvel_compare_bench [--repeat N]
//   korvel_compare_bench OLD NEW [--repeat N]
//
// Reports the best and the median wall-clock time of one comparison.

#include "model_tree.h"

#include "compare/diff_engine.h"
#include "support/model_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
    std::vector<std::string> paths;
    int repeat = 50;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            paths.push_back(arg);
        }
    }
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
