#pragma once
// Everything the readers know of one model, gathered from one read of the
// file, as JSON and as text a person reads. The JSON writes every field of
// every record (their field lists); the text keeps columns of its own, the
// facts a person looks for first, so it does not follow those lists.

#include "common/json.h"
#include "mdl/bone_context.h"
#include "mdl/bones.h"
#include "mdl/diagnostics.h"
#include "mdl/flexes.h"
#include "mdl/model_file.h"
#include "mdl/relationships.h"
#include "mdl/surface_metadata.h"

#include <string>

namespace korvel::presentation {

struct InspectedModel {
    mdl::MdlHeaderInfo header;
    mdl::BoneExtractionResult bones;
    mdl::FlexExtractionResult flexes;
    mdl::RelationshipsResult relationships;
    mdl::SurfaceMetadataResult surface_metadata;
    mdl::BoneContextResult bone_context;
    mdl::PoseToBoneValidationResult pose_to_bone;
    mdl::ClosureDiagnosticResult hitbox_closure;
    mdl::ClosureDiagnosticResult attachment_closure;
};

[[nodiscard]] InspectedModel inspect_model(const mdl::ModelFile& model);
[[nodiscard]] common::Json inspected_json(const InspectedModel& inspected);
[[nodiscard]] std::string inspected_text(const InspectedModel& inspected);

}  // namespace korvel::presentation
