#pragma once
// Short forms for the model specs the scan tests describe.

#include "support/model_builder.h"

#include <cstdint>
#include <string>

namespace korvel::scan::fixtures {

inline testing::BoneSpec bone(std::string name, std::int32_t parent = -1) {
    testing::BoneSpec spec;
    spec.name = std::move(name);
    spec.parent = parent;
    return spec;
}

inline testing::FlexControllerSpec controller(std::string name) {
    testing::FlexControllerSpec spec;
    spec.name = std::move(name);
    return spec;
}

inline testing::FlexUISpec mono(std::string name, std::int32_t slot) {
    testing::FlexUISpec spec;
    spec.name = std::move(name);
    spec.controller0 = slot;
    return spec;
}

inline testing::FlexUISpec stereo(std::string name, std::int32_t left, std::int32_t right) {
    testing::FlexUISpec spec;
    spec.name = std::move(name);
    spec.controller0 = left;
    spec.controller1 = right;
    spec.stereo = 1;
    return spec;
}

}  // namespace korvel::scan::fixtures
