/*
 * Each helper fills one builder spec and returns it by value, leaving the fields it does not set
 * at the spec's own defaults. Parents and slots are plain indexes into the caller's vectors, so
 * reordering those vectors changes what they point to.
 */
#pragma once
// Short forms for the model specs the scan tests describe.

#include "support/model_builder.h"

#include <cstdint>
#include <string>

namespace korvel::scan::fixtures {

inline testing::BoneSpec bone(std::string name, std::int32_t parent = -1) {
    testing::BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    return blueprint;
}

inline testing::FlexControllerSpec controller(std::string name) {
    testing::FlexControllerSpec blueprint;
    blueprint.name = std::move(name);
    return blueprint;
}

inline testing::FlexUISpec mono(std::string name, std::int32_t slot) {
    testing::FlexUISpec blueprint;
    blueprint.name = std::move(name);
    blueprint.controller0 = slot;
    return blueprint;
}

inline testing::FlexUISpec stereo(std::string name, std::int32_t left, std::int32_t right) {
    testing::FlexUISpec blueprint;
    blueprint.name = std::move(name);
    blueprint.controller0 = left;
    blueprint.controller1 = right;
    // The flag makes controller0 the left side and controller1 the right.
    blueprint.stereo = 1;
    return blueprint;
}

}  // namespace korvel::scan::fixtures
