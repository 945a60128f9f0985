#pragma once
// A table's status and message from the shared table-bounds rule, in the
// wording of the flex or the relationship readers.

#include "common/byte_view.h"

#include <cstdint>
#include <string>

namespace korvel::mdl {

inline constexpr std::string_view TABLE_STATUS_INVALID_COUNT = "invalid_count";
inline constexpr std::string_view TABLE_STATUS_OUT_OF_BOUNDS = "out_of_bounds";

enum class TableWording { flex, relationship };

struct TableCheck {
    common::TableBounds bounds;
    std::string status;
    std::string message;

    // True when the table holds entries to read.
    [[nodiscard]] bool readable() const { return bounds.outcome == common::TableBoundsOutcome::valid; }
    [[nodiscard]] bool ok() const { return status == "ok"; }
};

// Counts nested entries against a total for one family, so that many owners
// pointing at one large nested table cannot multiply the work.
struct NestedBudget {
    std::int64_t left = 0;

    // Takes `count` entries; false once the total is overdrawn.
    [[nodiscard]] bool take(std::int64_t count = 1) {
        left -= count;
        return left >= 0;
    }
    [[nodiscard]] bool exhausted() const { return left < 0; }
};

[[nodiscard]] TableCheck check_table(std::int64_t count, std::int64_t start, std::int64_t stride,
                                     std::int64_t file_size, TableWording wording);

}  // namespace korvel::mdl
