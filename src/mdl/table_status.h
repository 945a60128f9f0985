#pragma once
// A table's status and message from the shared table-bounds rule, in the
// wording of the flex or the relationship readers.

#include "common/byte_view.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::mdl {

// The outcome of one table's bounds test, or of a family's nested-record budget.
enum class TableStatus : std::uint8_t { ok, invalid_count, out_of_bounds, too_many_nested_records };
inline constexpr TableStatus TABLE_STATUS_OK = TableStatus::ok;
inline constexpr TableStatus TABLE_STATUS_INVALID_COUNT = TableStatus::invalid_count;
inline constexpr TableStatus TABLE_STATUS_OUT_OF_BOUNDS = TableStatus::out_of_bounds;

// "ok", "invalid_count", "out_of_bounds" or "too_many_nested_records".
[[nodiscard]] std::string_view status_text(TableStatus status);

enum class TableWording { flex, relationship };

struct TableCheck {
    common::TableBounds bounds;
    TableStatus status = TABLE_STATUS_OK;
    std::string message;

    // True when the table holds entries to read.
    [[nodiscard]] bool readable() const { return bounds.outcome == common::TableBoundsOutcome::valid; }
    [[nodiscard]] bool ok() const { return status == TABLE_STATUS_OK; }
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
