/*
 * Holds the table range check, the owning form of the bounded name read and the texts for name
 * anomalies. Failures are returned as outcomes, not thrown.
 */
#include "common/byte_view.h"

namespace korvel::common {

std::string ByteView::to_string() const {
    return std::string(as_chars());
}

TableBounds check_table_bounds(std::int64_t count, std::int64_t start, std::int64_t stride,
                               std::int64_t file_size) {
    TableBounds result;
    result.start = start;
    // Must precede the multiplication below, which relies on this limit.
    if (count < 0 || count > MAX_SANE_COUNT) {
        result.outcome = TableBoundsOutcome::invalid_count;
        return result;
    }
    // An empty table is accepted wherever it starts, even past the end of the file.
    if (count == 0) {
        result.outcome = TableBoundsOutcome::empty;
        result.end = start;
        return result;
    }
    // count <= 1e5 and |start|, stride < 2^32: the product and sum fit in 64 bits.
    result.end = start + count * stride;
    // The end is exclusive: 3 records of 16 bytes at 100 end at 148, which fits a 148-byte file
    // but not a 147-byte one.
    result.outcome = (start < 0 || result.end > file_size) ? TableBoundsOutcome::out_of_bounds
                                                           : TableBoundsOutcome::valid;
    return result;
}

NameRead read_bounded_name(const ByteView& file, std::int64_t offset, std::int64_t file_size) {
    // The view points into the file's bytes; copying it lets the result outlive them.
    const NameView name = read_bounded_name_view(file, offset, file_size);
    return NameRead{std::string(name.raw), name.anomaly};
}

std::string_view anomaly_text(NameReadAnomaly anomaly) {
    switch (anomaly) {
    case NameReadAnomaly::invalid_name_offset:
        return "invalid_name_offset";
    case NameReadAnomaly::unterminated_name:
        return "unterminated_name";
    case NameReadAnomaly::none:
        break;
    }
    return "";
}

}  // namespace korvel::common
