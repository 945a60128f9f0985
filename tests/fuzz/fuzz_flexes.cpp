// Arbitrary bytes as a model file for the flex reader.
#include "mdl/flexes.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto model =
        korvel::mdl::model_from_bytes("fuzz.mdl", std::string(reinterpret_cast<const char*>(data), size));
    const auto flexes = korvel::mdl::extract_flexes(model);
    (void)flexes;
    return 0;
}
