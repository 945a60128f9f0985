/*
 * Turns the shared bounds test of one table into a status and a message that readers can report.
 * check_table hands the numbers to common::check_table_bounds, keeps the full result in the
 * TableCheck and words the outcome; status_text gives the short name of a status.
 */
#include "mdl/table_status.h"

namespace korvel::mdl {

std::string_view status_text(TableStatus status) {
    switch (status) {
        case TableStatus::invalid_count:
            return "invalid_count";
        case TableStatus::out_of_bounds:
            return "out_of_bounds";
        case TableStatus::too_many_nested_records:
            return "too_many_nested_records";
        case TableStatus::ok:
            // Leaves the switch for the final return, so every path yields a name.
            break;
    }
    return "ok";
}

TableCheck check_table(std::int64_t count, std::int64_t start, std::int64_t stride, std::int64_t file_size,
                       TableWording wording) {
    TableCheck check;
    check.bounds = common::check_table_bounds(count, start, stride, file_size);
    switch (check.bounds.outcome) {
        case common::TableBoundsOutcome::invalid_count:
            check.status = TABLE_STATUS_INVALID_COUNT;
            // The two wordings differ only in the word "is" before the range; the status is the
            // same for both.
            check.message = "count=" + std::to_string(count) +
                            (wording == TableWording::flex ? " is outside the sane range [0, 100000]"
                                                           : " outside sane range [0, 100000]");
            break;
        // An empty table is ok() but not readable(), since its outcome is not valid. Callers about
        // to read entries need readable().
        case common::TableBoundsOutcome::empty:
            check.status = TABLE_STATUS_OK;
            check.message = "table is empty (count == 0)";
            break;
        case common::TableBoundsOutcome::out_of_bounds:
            // The range is half-open: end is the first offset after the table.
            check.status = TABLE_STATUS_OUT_OF_BOUNDS;
            check.message = "table [" + std::to_string(start) + ", " + std::to_string(check.bounds.end) +
                            ") does not fit within file of size " + std::to_string(file_size);
            break;
        case common::TableBoundsOutcome::valid:
            check.status = TABLE_STATUS_OK;
            check.message = "table bounds valid";
            break;
    }
    return check;
}

}  // namespace korvel::mdl
