#pragma once
// The relationship, bone-context and diagnostic records as JSON, with the
// records' own field names and the conventions of model_json.h.

#include "common/json.h"
#include "mdl/bone_context.h"
#include "mdl/diagnostics.h"
#include "mdl/relationships.h"

namespace korvel::cli {

[[nodiscard]] common::Json to_json(const mdl::RelationshipsResult& relationships);
[[nodiscard]] common::Json to_json(const mdl::BoneContextResult& context);
[[nodiscard]] common::Json to_json(const mdl::PoseToBoneValidationResult& validation);
[[nodiscard]] common::Json to_json(const mdl::ClosureDiagnosticResult& closure);

}  // namespace korvel::cli
