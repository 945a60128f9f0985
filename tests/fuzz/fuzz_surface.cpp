// Arbitrary bytes as a model file for the surface-metadata reader, with every
// skin family resolved for every mesh.
#include "mdl/surface_metadata.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto model =
        korvel::mdl::model_from_bytes("fuzz.mdl", std::string(reinterpret_cast<const char*>(data), size));
    const auto surface = korvel::mdl::extract_surface_metadata(model);
    for (const auto& bodypart : surface.bodyparts) {
        for (const auto& submodel : bodypart.models) {
            for (const auto& mesh : submodel.meshes) {
                for (std::int64_t family = -1; family <= surface.num_skin_families && family < 64; ++family) {
                    (void)korvel::mdl::resolve_material_name(surface, mesh.material_raw_index, family);
                }
            }
        }
    }
    return 0;
}
