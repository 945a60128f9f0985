#pragma once
// How far a model-file reader got: the status of every reader's result and
// of each relationship family, with the one text that outputs write for it.

#include <cstdint>
#include <string_view>

namespace korvel::mdl {

enum class ReaderStatus : std::uint8_t {
    ok,
    truncated,
    not_mdl,
    unsupported_signature,
    unreadable,
    unsupported_version,
    invalid_bone_count,
    bone_array_out_of_bounds,
    surface_table_out_of_bounds,
};

// "ok", "truncated", "not_mdl", ...: lower-case words joined by underscores.
[[nodiscard]] std::string_view status_text(ReaderStatus status);

}  // namespace korvel::mdl
