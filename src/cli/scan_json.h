#pragma once
// The whole ScanReport as one JSON object, with the records' own field names,
// written to the stream one control and one model at a time.

#include "common/json.h"
#include "scan/scan.h"

#include <ostream>

namespace korvel::cli {

void write_scan_json(std::ostream& out, const scan::ScanReport& report);

}  // namespace korvel::cli
