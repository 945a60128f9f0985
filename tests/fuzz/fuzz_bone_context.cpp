// Arbitrary bytes as a model file for the bone context and the diagnostics
// built on it.
#include "mdl/bone_context.h"
#include "mdl/diagnostics.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto model =
        korvel::mdl::model_from_bytes("fuzz.mdl", std::string(reinterpret_cast<const char*>(data), size));
    const auto context = korvel::mdl::build_bone_context(model);
    // The effective forest: every bone's ancestor path is as long as its
    // depth, and a root has neither.
    for (const auto& bone : context.bones) {
        const auto ancestors = korvel::mdl::ancestor_indices(context, bone.index);
        if (static_cast<std::int64_t>(ancestors.size()) != bone.depth || bone.is_root != (bone.depth == 0)) {
            __builtin_trap();
        }
    }
    const auto hitboxes = korvel::mdl::diagnose_hitbox_flag_closure(context);
    const auto attachments = korvel::mdl::diagnose_attachment_flag_closure(context);
    const auto validation = korvel::mdl::compare_model_space_with_pose_to_bone(model);
    (void)hitboxes;
    (void)attachments;
    (void)validation;
    return 0;
}
