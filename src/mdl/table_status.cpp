#include "mdl/table_status.h"

namespace korvel::mdl {

TableCheck check_table(std::int64_t count, std::int64_t start, std::int64_t stride, std::int64_t file_size,
                       TableWording wording) {
    TableCheck check;
    check.bounds = common::check_table_bounds(count, start, stride, file_size);
    switch (check.bounds.outcome) {
    case common::TableBoundsOutcome::invalid_count:
        check.status = std::string(TABLE_STATUS_INVALID_COUNT);
        check.message = "count=" + std::to_string(count) +
                        (wording == TableWording::flex ? " is outside the sane range [0, 100000]"
                                                       : " outside sane range [0, 100000]");
        break;
    case common::TableBoundsOutcome::empty:
        check.status = "ok";
        check.message = "table is empty (count == 0)";
        break;
    case common::TableBoundsOutcome::out_of_bounds:
        check.status = std::string(TABLE_STATUS_OUT_OF_BOUNDS);
        check.message = "table [" + std::to_string(start) + ", " + std::to_string(check.bounds.end) +
                        ") does not fit within file of size " + std::to_string(file_size);
        break;
    case common::TableBoundsOutcome::valid:
        check.status = "ok";
        check.message = "table bounds valid";
        break;
    }
    return check;
}

}  // namespace korvel::mdl
