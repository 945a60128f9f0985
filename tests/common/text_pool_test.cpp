#include "common/text_pool.h"

#include <gtest/gtest.h>

namespace korvel::common {
namespace {

// Records keep ids or views of pooled texts for the life of a scan, so equal
// texts must meet one copy and a view must survive later growth of the pool.
TEST(TextPool, EqualTextsShareOneCopyWhateverTheyAreAskedBy) {
    TextPool pool;
    const TextId jaw = pool.intern_id("jaw");
    const std::string_view first = pool.intern("jaw");
    EXPECT_EQ(pool.intern_id(std::string("jaw")), jaw);
    EXPECT_EQ(pool.view(jaw).data(), first.data());
    EXPECT_NE(pool.intern_id("Jaw"), jaw);
    EXPECT_NE(pool.intern_id(""), NO_TEXT);
    for (int i = 0; i < 10000; ++i) {
        (void)pool.intern_id("bone" + std::to_string(i));
    }
    EXPECT_EQ(pool.view(jaw), "jaw");
    EXPECT_EQ(pool.view(jaw).data(), first.data());
    EXPECT_EQ(pool.size(), 10003U);
}

// Texts are copied into blocks: the empty text and one longer than a block
// are pooled like any other, and neither disturbs the texts around them.
TEST(TextPool, EmptyAndVeryLongTextsArePooledToo) {
    TextPool pool;
    const TextId before = pool.intern_id("before");
    const TextId empty = pool.intern_id("");
    const std::string long_text(200000, 'x');
    const TextId long_id = pool.intern_id(long_text);
    const TextId after = pool.intern_id("after");
    EXPECT_EQ(pool.intern_id(""), empty);
    EXPECT_NE(pool.view(empty).data(), nullptr);
    EXPECT_EQ(pool.view(empty), "");
    EXPECT_EQ(pool.intern_id(long_text), long_id);
    EXPECT_EQ(pool.view(long_id), long_text);
    EXPECT_EQ(pool.view(before), "before");
    EXPECT_EQ(pool.view(after), "after");
    EXPECT_EQ(pool.size(), 4U);
}

}  // namespace
}  // namespace korvel::common
