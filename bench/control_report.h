#pragma once
// A scan report with many distinct controls, made directly rather than by
// scanning, for the benchmarks of control rows and the window's table.

#include "scan/scan.h"

#include <cstdint>

namespace korvel::bench {

// `count` controls over 5,000 model paths: alternating bones and flex
// controls, every seventh named "Jaw_…", one in three EXACT in the Master.
[[nodiscard]] scan::ScanReport synthetic_control_report(std::int64_t count);

}  // namespace korvel::bench
