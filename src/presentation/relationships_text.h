#pragma once
// The bone tree, attachments, hitboxes, IK chains and the diagnostics'
// findings of one model, as text a person reads.

#include "mdl/bone_context.h"
#include "mdl/diagnostics.h"
#include "mdl/relationships.h"

#include <ostream>

namespace korvel::presentation {

void write_bone_tree(std::ostream& out, const mdl::BoneContextResult& context);
void write_relationships(std::ostream& out, const mdl::RelationshipsResult& relationships,
                         const mdl::BoneContextResult& context);
void write_diagnostics(std::ostream& out, const mdl::PoseToBoneValidationResult& pose_to_bone,
                       const mdl::ClosureDiagnosticResult& hitbox_closure,
                       const mdl::ClosureDiagnosticResult& attachment_closure, const mdl::BoneContextResult& context);

}  // namespace korvel::presentation
