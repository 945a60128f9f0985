#pragma once

// What every scale benchmark measures alike: wall and processor time, peak
// memory, and the read-once floor that a scan is held against.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>

namespace korvel::bench {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start);

// Peak resident memory of the process so far, in MiB.
double peak_rss_mib();

// Discovers the model files under `root` as the scan does and reads each one
// whole, once; returns the bytes read.
std::int64_t read_every_file_once(const std::filesystem::path& root);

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
    const double cpu = static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC;
    best.cpu = cpu < best.cpu ? cpu : best.cpu;
    const double wall = seconds_since(wall_start);
    best.wall = wall < best.wall ? wall : best.wall;
}

}  // namespace korvel::bench
