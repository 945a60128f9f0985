#pragma once
// The surface metadata as a person reads it in `inspect`: bodygroups with
// their models and meshes, the materials, the search paths and the skins.

#include "mdl/surface_metadata.h"

#include <ostream>

namespace korvel::presentation {

void write_surface_text(std::ostream& out, const mdl::SurfaceMetadataResult& surface);

}  // namespace korvel::presentation
