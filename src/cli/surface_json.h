#pragma once
// The surface-metadata record as JSON, with the record's own field names.

#include "common/json.h"
#include "mdl/surface_metadata.h"

namespace korvel::cli {

[[nodiscard]] common::Json to_json(const mdl::SurfaceMetadataResult& surface);

}  // namespace korvel::cli
