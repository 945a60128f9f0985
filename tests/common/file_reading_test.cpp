#include "common/byte_buffer.h"
#include "common/platform.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace korvel::common {
namespace {

using korvel::testing::TempDir;

// The whole file whatever size the caller took it to have: a file that grew
// or shrank after its size was taken is read to its real end.
TEST(ReadToEnd, ReadsTheWholeFileWhateverSizeWasExpected) {
    TempDir dir;
    const std::string bytes(10000, 'm');
    const auto path = dir.file("model.mdl", bytes);
    struct Case {
        std::size_t expected;
        std::size_t kept_room;  // a buffer left from an earlier file
    };
    const Case cases[] = {
        {10000, 0}, {10000, 50000}, {9999, 0}, {5000, 50000}, {0, 0}, {10001, 0}, {20000, 50000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.expected) + " expected, " + std::to_string(c.kept_room) + " kept");
        ByteBuffer buffer;
        buffer.reserve(c.kept_room);
        const auto file = open_regular_file(path);
        ASSERT_TRUE(file.has_value());
        read_to_end(file->handle, buffer, c.expected);
        EXPECT_EQ(buffer.view(), bytes);
    }
}

}  // namespace
}  // namespace korvel::common
