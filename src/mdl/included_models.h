#pragma once
// The models a model borrows its animations from (`$includemodel`): the
// included-models table's names, read for every supported version.

#include "mdl/model_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvel::mdl {

inline constexpr std::int64_t NUMINCLUDEMODELS_OFFSET = 336;
inline constexpr std::int64_t INCLUDEMODELINDEX_OFFSET = 340;
inline constexpr std::int64_t INCLUDEMODEL_STRIDE = 8;

// Each record's non-empty name (display text, as stored, such as
// "models/player/scout_animations.mdl"), in table order. Nothing for a model
// whose header is not ok, whose version is not supported, or whose table
// does not fit; a field past the end of a short file reads as zero.
[[nodiscard]] std::vector<std::string> read_included_models(const ModelFile& model);

}  // namespace korvel::mdl
