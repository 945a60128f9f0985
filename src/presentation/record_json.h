#pragma once
// The reader and scan records as JSON, with the records' own field names in
// the order of their field lists (visit_fields): byte strings as lower-case
// hexadecimal, absent values as null, paths as their text.

#include "common/json.h"
#include "mdl/bone_context.h"
#include "mdl/bones.h"
#include "mdl/diagnostics.h"
#include "mdl/flexes.h"
#include "mdl/header.h"
#include "mdl/relationships.h"
#include "mdl/surface_metadata.h"
#include "scan/scan.h"

#include <filesystem>
#include <ostream>

namespace korvel::presentation {

[[nodiscard]] common::Json to_json(const mdl::MdlHeaderInfo& header);
[[nodiscard]] common::Json to_json(const mdl::BoneExtractionResult& bones);
[[nodiscard]] common::Json to_json(const mdl::FlexExtractionResult& flexes);
[[nodiscard]] common::Json to_json(const mdl::RelationshipsResult& relationships);
[[nodiscard]] common::Json to_json(const mdl::SurfaceMetadataResult& surface);
// Every bone lists its ancestor path, unless the paths together are too
// long to write (then a note says so and each path is null).
[[nodiscard]] common::Json to_json(const mdl::BoneContextResult& context);
[[nodiscard]] common::Json to_json(const mdl::PoseToBoneValidationResult& validation);
[[nodiscard]] common::Json to_json(const mdl::ClosureDiagnosticResult& closure);

// The whole scan report as one JSON object, written to the stream one
// control and one model at a time.
void write_scan_json(std::ostream& out, const scan::ScanReport& report);

[[nodiscard]] common::Json path_json(const std::filesystem::path& path);

}  // namespace korvel::presentation
