#include "common/byte_view.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvel::common {

std::optional<ByteView> ByteView::slice(std::int64_t offset, std::int64_t length) const {
    if (!contains(offset, length)) {
        return std::nullopt;
    }
    return ByteView(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
}

ByteView ByteView::clamp(std::int64_t offset, std::int64_t length) const {
    if (offset < 0 || offset >= size() || length <= 0) {
        return ByteView();
    }
    const std::int64_t available = std::min(length, size() - offset);
    return ByteView(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(available)));
}

std::string ByteView::to_string() const {
    return std::string(as_chars());
}

std::string_view ByteView::as_chars() const {
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
}

TableBounds check_table_bounds(std::int64_t count, std::int64_t start, std::int64_t stride,
                               std::int64_t file_size) {
    TableBounds result;
    result.start = start;
    if (count < 0 || count > MAX_SANE_COUNT) {
        result.outcome = TableBoundsOutcome::invalid_count;
        return result;
    }
    if (count == 0) {
        result.outcome = TableBoundsOutcome::empty;
        result.end = start;
        return result;
    }
    // count <= 1e5 and |start|, stride < 2^32: the product and sum fit in 64 bits.
    result.end = start + count * stride;
    result.outcome = (start < 0 || result.end > file_size) ? TableBoundsOutcome::out_of_bounds
                                                           : TableBoundsOutcome::valid;
    return result;
}

NameRead read_bounded_name(const ByteView& file, std::int64_t offset, std::int64_t file_size) {
    const NameView name = read_bounded_name_view(file, offset, file_size);
    return NameRead{std::string(name.raw), name.anomaly};
}

NameView read_bounded_name_view(const ByteView& file, std::int64_t offset, std::int64_t file_size) {
    NameView result;
    if (offset < 0 || offset >= file_size) {
        result.anomaly = NameReadAnomaly::invalid_name_offset;
        return result;
    }
    const std::string_view chunk =
        file.clamp(offset, std::min(MAX_NAME_BYTES, file_size - offset)).as_chars();
    const auto nul = chunk.find('\0');
    if (nul == std::string_view::npos) {
        result.raw = chunk;
        result.anomaly = NameReadAnomaly::unterminated_name;
    } else {
        result.raw = chunk.substr(0, nul);
    }
    return result;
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
