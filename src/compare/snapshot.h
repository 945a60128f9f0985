#pragma once
// Everything the comparison knows of one model file: its header with the
// SHA-256 digest, its model report, its relationships and its surface
// metadata, all from one read of the file.

#include "mdl/header.h"
#include "mdl/model_file.h"
#include "mdl/relationships.h"
#include "mdl/surface_metadata.h"
#include "scan/model_report.h"

#include <filesystem>

namespace korvel::compare {

struct StructuralSnapshot {
    std::filesystem::path source_path;
    mdl::MdlHeaderInfo header;
    scan::ModelReport model_report;
    mdl::RelationshipsResult relationships;
    mdl::SurfaceMetadataResult surface_metadata;
};

// Reads the file once, with its digest. Bad model data becomes statuses; a
// read error after the header (mdl::ModelReadError) reaches the caller.
[[nodiscard]] StructuralSnapshot build_structural_snapshot(const std::filesystem::path& path);
// The same from a model already in memory; its header is taken as it is.
[[nodiscard]] StructuralSnapshot build_structural_snapshot(const mdl::ModelFile& model);

}  // namespace korvel::compare
