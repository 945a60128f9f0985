// Arbitrary bytes as a model file for the bone reader and effective parents.
#include "mdl/bones.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto model =
        korvel::mdl::model_from_bytes("fuzz.mdl", std::string(reinterpret_cast<const char*>(data), size));
    const auto bones = korvel::mdl::extract_bones(model);
    const auto parents = korvel::mdl::effective_parents(korvel::mdl::parent_links(bones.bones));
    // The result must be a forest: every chain reaches a root within n steps.
    const auto n = static_cast<std::int64_t>(parents.parents.size());
    for (std::int64_t i = 0; i < n; ++i) {
        std::int64_t current = i;
        for (std::int64_t step = 0; current != -1; ++step) {
            if (step > n) {
                __builtin_trap();
            }
            current = parents.parents[static_cast<std::size_t>(current)];
        }
    }
    return 0;
}
