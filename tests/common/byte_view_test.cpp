/*
 * Checks bounded reading of raw bytes: range tests, little-endian fields, slices, table extents
 * and names ended by a NUL. Offsets and counts are also given as negative, past the end or close
 * to the 64-bit limits, and must be refused without the arithmetic overflowing. A field read that
 * does not fit gives no value, while a name read returns its text together with an anomaly saying
 * what was wrong.
 */
#include "common/byte_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace korvel::common {
namespace {

constexpr std::int64_t MAX64 = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t MIN64 = std::numeric_limits<std::int64_t>::min();

TEST(ByteView, ContainsCannotOverflow) {
    const std::string bytes(16, 'x');
    const ByteView view(bytes.data(), bytes.size());
    EXPECT_TRUE(view.contains(0, 16));
    // An empty range may start right at the end, at 16, but not beyond it, as the check at 17
    // shows.
    EXPECT_TRUE(view.contains(16, 0));
    EXPECT_TRUE(view.contains(12, 4));
    EXPECT_FALSE(view.contains(13, 4));
    EXPECT_FALSE(view.contains(17, 0));
    EXPECT_FALSE(view.contains(-1, 1));
    EXPECT_FALSE(view.contains(1, -1));
    // Adding offset and size would overflow here, which is undefined for signed integers, so the
    // answer cannot rest on a plain offset + size.
    EXPECT_FALSE(view.contains(8, MAX64));
    EXPECT_FALSE(view.contains(MAX64, 8));
    EXPECT_FALSE(view.contains(MAX64, MAX64));
    EXPECT_FALSE(view.contains(MIN64, MAX64));
}

TEST(ByteView, ReadsLittleEndianFieldsAndRefusesShortOnes) {
    // The length is given because the literal holds NUL bytes; without it the string would stop
    // after 8 bytes. The last four bytes are 0x3F800000, the float 1.0.
    const std::string bytes("\x78\x56\x34\x12\xff\xff\xff\xff\x00\x00\x80\x3f", 12);
    const ByteView view(bytes.data(), bytes.size());
    EXPECT_EQ(view.i32(0), 0x12345678);
    EXPECT_EQ(view.u32(4), 0xFFFFFFFFu);
    EXPECT_EQ(view.i32(4), -1);
    EXPECT_EQ(view.f32(8), 1.0f);
    EXPECT_EQ(view.u8(4), 0xFF);
    // Four bytes from 9 would need byte 12, but the last one is 11.
    EXPECT_EQ(view.i32(9), std::nullopt);
    EXPECT_EQ(view.i32(-1), std::nullopt);
    EXPECT_EQ(view.i32_or0(10), 0);
    EXPECT_EQ(view.u8(12), std::nullopt);
    ASSERT_TRUE(view.slice(4, 8).has_value());
    // Offsets in a slice count from its own start, so 0 here is byte 4 of the whole.
    EXPECT_EQ(view.slice(4, 8)->i32(0), -1);
    EXPECT_FALSE(view.slice(4, 9).has_value());
    // clamp shortens where slice refuses: from 10 only 2 of the 100 bytes are left.
    EXPECT_EQ(view.clamp(10, 100).size(), 2);
    EXPECT_EQ(view.clamp(12, 1).size(), 0);
}

TEST(TableBounds, FollowsTheSharedRule) {
    struct Case {
        std::int64_t count, start, stride, file_size;
        TableBoundsOutcome outcome;
        std::int64_t end;
    };
    // The end is start + count * stride and may equal the file size: 25 * 4 = 100 fits, and
    // starting at 1 gives 101, which does not. A count of 0 is empty whatever its start, even -50.
    // The largest count accepted here is 100000.
    const Case cases[] = {
        {-1, 0, 4, 100, TableBoundsOutcome::invalid_count, 0},
        {100001, 0, 4, 100, TableBoundsOutcome::invalid_count, 0},
        {0, -50, 4, 100, TableBoundsOutcome::empty, -50},
        {25, 0, 4, 100, TableBoundsOutcome::valid, 100},
        {25, 1, 4, 100, TableBoundsOutcome::out_of_bounds, 101},
        {1, -4, 4, 100, TableBoundsOutcome::out_of_bounds, 0},
        // Sums that overflow 32 bits stay exact in 64.
        {100000, 2147483647, 216, 100, TableBoundsOutcome::out_of_bounds, 2147483647LL + 21600000LL},
        {100000, 0, 216, 21600000, TableBoundsOutcome::valid, 21600000},
    };
    for (const Case& c : cases) {
        const TableBounds bounds = check_table_bounds(c.count, c.start, c.stride, c.file_size);
        EXPECT_EQ(bounds.outcome, c.outcome) << c.count << " at " << c.start;
        // No end is compared for an invalid count, so the 0 in those rows is not an expectation.
        if (c.outcome != TableBoundsOutcome::invalid_count) {
            EXPECT_EQ(bounds.end, c.end) << c.count << " at " << c.start;
        }
    }
}

TEST(BoundedNameRead, StopsAtNulAndReportsBadOffsets) {
    // The layout is head at 0 to 3, bone at 4 to 7, NULs at 8 and 9, and tail at 10 to 13, 14
    // bytes in all. The explicit lengths keep the NULs.
    std::string bytes = "head";
    bytes += std::string("bone\0", 5);
    bytes += std::string("\0", 1);
    bytes += "tail";  // no NUL before the end
    const ByteView view(bytes.data(), bytes.size());
    const auto size = view.size();

    const NameRead clean = read_bounded_name(view, 4, size);
    EXPECT_EQ(clean.raw, "bone");
    EXPECT_EQ(clean.anomaly, NameReadAnomaly::none);

    const NameRead empty = read_bounded_name(view, 9, size);
    EXPECT_EQ(empty.raw, "");
    EXPECT_EQ(empty.anomaly, NameReadAnomaly::none);

    const NameRead runs_off = read_bounded_name(view, 10, size);
    EXPECT_EQ(runs_off.raw, "tail");
    EXPECT_EQ(runs_off.anomaly, NameReadAnomaly::unterminated_name);

    // An offset equal to the size is already bad, since no byte is left to read, unlike offset 9
    // above, where a NUL gives a valid empty name.
    for (const std::int64_t offset : {std::int64_t{-1}, size, size + 1, MIN64}) {
        const NameRead bad = read_bounded_name(view, offset, size);
        EXPECT_EQ(bad.raw, "");
        EXPECT_EQ(bad.anomaly, NameReadAnomaly::invalid_name_offset) << offset;
    }
    EXPECT_EQ(anomaly_text(NameReadAnomaly::invalid_name_offset), "invalid_name_offset");
    EXPECT_EQ(anomaly_text(NameReadAnomaly::unterminated_name), "unterminated_name");
}

TEST(BoundedNameRead, ReadsAtMostMaxNameBytes) {
    // The NUL sits at index MAX_NAME_BYTES, just outside a window of that many bytes starting at
    // 0.
    std::string bytes(MAX_NAME_BYTES, 'n');
    bytes += std::string("\0more", 5);
    const ByteView view(bytes.data(), bytes.size());
    const NameRead long_name = read_bounded_name(view, 0, view.size());
    EXPECT_EQ(long_name.raw.size(), static_cast<std::size_t>(MAX_NAME_BYTES));
    EXPECT_EQ(long_name.anomaly, NameReadAnomaly::unterminated_name);
    // One byte later the NUL falls inside the window.
    const NameRead shorter = read_bounded_name(view, 1, view.size());
    EXPECT_EQ(shorter.raw.size(), static_cast<std::size_t>(MAX_NAME_BYTES - 1));
    EXPECT_EQ(shorter.anomaly, NameReadAnomaly::none);
}

}  // namespace
}  // namespace korvel::common
