#pragma once
// Models and companion files for the health check: a model that names its
// textures, search paths and included models, and the first bytes of the
// files a compile writes beside it.

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::testing {

struct CheckedModelSpec {
    std::int32_t version = 49;
    std::int32_t checksum = 1234;
    std::vector<std::string> textures;
    std::vector<std::string> search_paths;
    std::vector<std::string> includes;
    std::vector<std::string> bones;  // root bones by name
    bool with_bodypart = true;       // a model without bodyparts needs no .vvd or .vtx
};

// The whole model, its header's length equal to its size.
[[nodiscard]] std::string build_checked_model(const CheckedModelSpec& spec);

// Companion files carrying `checksum` where each kind keeps it.
[[nodiscard]] std::string vvd_bytes(std::int32_t checksum);
[[nodiscard]] std::string vtx_bytes(std::int32_t checksum);
[[nodiscard]] std::string phy_bytes(std::int32_t checksum);

}  // namespace korvel::testing
