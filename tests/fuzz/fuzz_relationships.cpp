// Arbitrary bytes as a model file for the relationships reader.
#include "mdl/relationships.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto model =
        korvel::mdl::model_from_bytes("fuzz.mdl", std::string(reinterpret_cast<const char*>(data), size));
    const auto relationships = korvel::mdl::extract_relationships(model);
    // Records exist only for a family whose table was read.
    if (!relationships.attachments.empty() && !relationships.attachments_table) {
        __builtin_trap();
    }
    for (const auto& set : relationships.hitbox_sets) {
        if (!set.hitboxes.empty() && !set.anomalies.empty() &&
            set.anomalies.back().kind == korvel::mdl::AnomalyKind::hitbox_table_failure) {
            __builtin_trap();
        }
    }
    return 0;
}
