#pragma once

// What every scale benchmark measures alike: wall and processor time, peak
// memory, and the read-once floor that a scan is held against.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);
// Processor time of the whole process since `start`, in seconds.
double cpu_seconds_since(std::clock_t start);

// Peak resident memory of the process so far, in MiB.
double peak_rss_mib();

// The read-once floor: walks `root` without following links and reads every
// regular file named *.mdl (any case) once, whole, into one reused buffer;
// returns the bytes read. It does what ../shared/tools/readfloor.c does and
// nothing of the program's own (not its discovery, not its buffers), so no
// scan can do less.
std::int64_t read_floor(const std::filesystem::path& root);

// The best of several runs, by wall clock and by processor time of the whole
// process: on a machine shared with other work the processor time shows the
// cost of a run better than the wall clock does.
struct Timing {
    double wall = 1e300;
    double cpu = 1e300;
};

template <typename Work>
void time_best(Timing& best, Work&& work) {
    const auto wall_start = Clock::now();
    const std::clock_t cpu_start = std::clock();
    work();
    const double cpu = cpu_seconds_since(cpu_start);
    best.cpu = cpu < best.cpu ? cpu : best.cpu;
    const double wall = seconds_since(wall_start);
    best.wall = wall < best.wall ? wall : best.wall;
}

// Every run's wall and processor time, for medians of alternating runs.
struct Runs {
    std::vector<double> wall;
    std::vector<double> cpu;

    void add(double wall_seconds, double cpu_seconds);
    [[nodiscard]] Timing median() const;
};

template <typename Work>
void time_run(Runs& runs, Work&& work) {
    const auto wall_start = Clock::now();
    const std::clock_t cpu_start = std::clock();
    work();
    const double cpu = cpu_seconds_since(cpu_start);
    runs.add(seconds_since(wall_start), cpu);
}

// One run of a program as a user runs it, its output thrown away: wall time,
// processor time (user and system) and peak resident memory of the process.
struct ProcessRun {
    double wall = 0.0;
    double cpu = 0.0;
    double peak_mib = 0.0;
    int status = -1;
};
// Runs the program with its output thrown away; with `temp`, its temporary
// folder is that one (and XDG_RUNTIME_DIR unset), so that what it leaves
// there is the run's own.
ProcessRun run_process(const std::string& program, const std::vector<std::string>& args,
                       const std::optional<std::filesystem::path>& temp = std::nullopt);

}  // namespace korvel::bench
