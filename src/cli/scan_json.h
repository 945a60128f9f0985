#pragma once
// The whole ScanReport as one JSON object, with the records' own field names.

#include "common/json.h"
#include "scan/scan.h"

namespace korvel::cli {

[[nodiscard]] common::Json to_json(const scan::ScanReport& report);

}  // namespace korvel::cli
