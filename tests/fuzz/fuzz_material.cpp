// Arbitrary bytes as a material (VMT): its textures or a problem, never a
// crash or a hang.
#include "content/material.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const korvel::content::Material material = korvel::content::parse_material(text);
    (void)material;
    return 0;
}
