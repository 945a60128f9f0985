#pragma once
// Bounds-checked little-endian reads over untrusted bytes. Every model-file
// reader goes through this layer; none does its own pointer arithmetic.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::common {

// A read-only view over bytes. Offsets and lengths are 64-bit signed so that
// offset arithmetic taken from a file (count * stride + start) cannot wrap.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::byte> bytes) : bytes_(bytes) {}
    ByteView(const void* data, std::size_t size)
        : bytes_(static_cast<const std::byte*>(data), size) {}

    [[nodiscard]] std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

    // True when [offset, offset + length) lies inside the view. Written so that
    // it cannot overflow for any pair of inputs.
    [[nodiscard]] bool contains(std::int64_t offset, std::int64_t length) const {
        return offset >= 0 && length >= 0 && offset <= size() && length <= size() - offset;
    }

    // The sub-view [offset, offset + length), or nothing when it does not fit.
    [[nodiscard]] std::optional<ByteView> slice(std::int64_t offset, std::int64_t length) const {
        if (!contains(offset, length)) {
            return std::nullopt;
        }
        return ByteView(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(length)));
    }
    // The sub-view from offset up to at most length bytes (shorter at the end).
    [[nodiscard]] ByteView clamp(std::int64_t offset, std::int64_t length) const {
        if (offset < 0 || offset >= size() || length <= 0) {
            return ByteView();
        }
        const std::int64_t available = std::min(length, size() - offset);
        return ByteView(bytes_.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(available)));
    }

    // Field reads. A read that does not fit returns nothing. Defined here so
    // that the readers' many field reads compile to plain loads.
    [[nodiscard]] std::optional<std::uint8_t> u8(std::int64_t offset) const {
        if (!contains(offset, 1)) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>(bytes_[static_cast<std::size_t>(offset)]);
    }
    [[nodiscard]] std::optional<std::int16_t> i16(std::int64_t offset) const {
        if (!contains(offset, 2)) {
            return std::nullopt;
        }
        return std::bit_cast<std::int16_t>(static_cast<std::uint16_t>(little_endian(offset, 2)));
    }
    [[nodiscard]] std::optional<std::uint32_t> u32(std::int64_t offset) const {
        if (!contains(offset, 4)) {
            return std::nullopt;
        }
        return little_endian(offset, 4);
    }
    [[nodiscard]] std::optional<std::int32_t> i32(std::int64_t offset) const {
        if (!contains(offset, 4)) {
            return std::nullopt;
        }
        return std::bit_cast<std::int32_t>(little_endian(offset, 4));
    }
    [[nodiscard]] std::optional<float> f32(std::int64_t offset) const {
        if (!contains(offset, 4)) {
            return std::nullopt;
        }
        return std::bit_cast<float>(little_endian(offset, 4));
    }

    // Record-field reads for a view whose size was already validated against
    // the record's layout: a field outside the view reads as zero.
    [[nodiscard]] std::uint8_t u8_or0(std::int64_t offset) const { return u8(offset).value_or(0); }
    [[nodiscard]] std::int32_t i32_or0(std::int64_t offset) const { return i32(offset).value_or(0); }
    [[nodiscard]] double f32_or0(std::int64_t offset) const { return f32(offset).value_or(0.0f); }

    // The bytes as a std::string (used as a byte container).
    [[nodiscard]] std::string to_string() const;
    [[nodiscard]] std::string_view as_chars() const {
        return std::string_view(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    }
    [[nodiscard]] std::span<const std::byte> bytes() const { return bytes_; }

private:
    // The `count` bytes at `offset`, already checked to fit, as a
    // little-endian number.
    [[nodiscard]] std::uint32_t little_endian(std::int64_t offset, std::size_t count) const {
        const auto at = static_cast<std::size_t>(offset);
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[at + i])) << (8 * i);
        }
        return value;
    }

    std::span<const std::byte> bytes_;
};

// The outcome of the one table-bounds rule shared by every table reader.
enum class TableBoundsOutcome { invalid_count, empty, out_of_bounds, valid };

struct TableBounds {
    TableBoundsOutcome outcome = TableBoundsOutcome::empty;
    std::int64_t start = 0;
    std::int64_t end = 0;  // start + count * stride, meaningful when count > 0
};

inline constexpr std::int64_t MAX_SANE_COUNT = 100000;

// Judges a table of `count` records of `stride` bytes at absolute `start`
// against a file of `file_size` bytes.
[[nodiscard]] TableBounds check_table_bounds(std::int64_t count, std::int64_t start,
                                             std::int64_t stride, std::int64_t file_size);

inline constexpr std::int64_t MAX_NAME_BYTES = 1024;

enum class NameReadAnomaly { none, invalid_name_offset, unterminated_name };

struct NameRead {
    std::string raw;  // bytes before the first NUL, or all bytes read
    NameReadAnomaly anomaly = NameReadAnomaly::none;
};

// The same read as a view into the file's bytes.
struct NameView {
    std::string_view raw;
    NameReadAnomaly anomaly = NameReadAnomaly::none;
};

// The bounded name read: at most MAX_NAME_BYTES from `offset`, judged against
// `file_size` (the size the header saw). Bytes the view does not hold (a file
// that shrank) simply are not read.
[[nodiscard]] NameRead read_bounded_name(const ByteView& file, std::int64_t offset,
                                         std::int64_t file_size);
// Defined here: the readers read a name per record.
[[nodiscard]] inline NameView read_bounded_name_view(const ByteView& file, std::int64_t offset,
                                                     std::int64_t file_size) {
    if (offset < 0 || offset >= file_size) {
        return {{}, NameReadAnomaly::invalid_name_offset};
    }
    const std::string_view chunk = file.clamp(offset, std::min(MAX_NAME_BYTES, file_size - offset)).as_chars();
    const auto nul = chunk.find('\0');
    if (nul == std::string_view::npos) {
        return {chunk, NameReadAnomaly::unterminated_name};
    }
    return {chunk.substr(0, nul), NameReadAnomaly::none};
}

[[nodiscard]] std::string_view anomaly_text(NameReadAnomaly anomaly);

}  // namespace korvel::common
