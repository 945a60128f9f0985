// The UTC time form of the scan cache's metadata.

#include "common/text_forms.h"

#include <gtest/gtest.h>

namespace korvel::common {
namespace {

TEST(UtcTimestamp, WritesWholeSecondsWithLiteralTAndZ) {
    using namespace std::chrono;
    const sys_days day = 2026y / December / 5;
    EXPECT_EQ(utc_timestamp(day + hours(7) + minutes(3) + seconds(9) + milliseconds(999)), "2026-12-05T07:03:09Z");
    EXPECT_EQ(utc_timestamp(sys_days(1999y / January / 1)), "1999-01-01T00:00:00Z");
    EXPECT_EQ(utc_timestamp(sys_days(2024y / February / 29) + hours(23) + minutes(59) + seconds(59)),
              "2024-02-29T23:59:59Z");
}

}  // namespace
}  // namespace korvel::common
