#pragma once
// A scan report with many distinct controls, made directly rather than by
// scanning, for the benchmarks of control rows and the window's table.

#include "scan/scan.h"

#include <cstdint>

namespace korvel::bench {

// `count` controls over 5,000 model paths: alternating bones and flex
// controls, every seventh named "Jaw_…", one in three EXACT in the Master.
[[nodiscard]] scan::ScanReport synthetic_control_report(std::int64_t count);

// A library of `models` readable models in 60 folders with a few hundred
// controls; the first control, "bip_head", is held by five models in nine,
// as the most widespread control of a real library is.
[[nodiscard]] scan::ScanReport synthetic_model_library(std::int64_t models);

}  // namespace korvel::bench
