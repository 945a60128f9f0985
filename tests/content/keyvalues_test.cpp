/*
 * Checks the parser that turns KeyValues text into a tree of keys, values and blocks. It does not
 * stop with nothing on bad input: the result carries an error text with a line number together
 * with the roots read up to that point, and an empty error means the whole text was accepted.
 * Callers therefore have to look at the error as well as at the roots.
 */
#include "content/keyvalues.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::content {
namespace {

TEST(KeyValues, ReadsQuotedAndBareStringsBlocksAndComments) {
    const KeyValuesText text = parse_keyvalues(
        "// a material\n"
        "VertexLitGeneric\n"
        "{\n"
        "  \"$basetexture\" \"models\\props\\crate\" // trailing comment\n"
        "  $surfaceprop metal [$X360]\n"
        "  \"$envmap\" env_cubemap [!$X360]\n"
        "  \"Proxies\" [$WIN32] { Sine { resultVar \"$alpha\" } }\n"
        "  \"$note\" \"with // no comment inside quotes\"\n"
        "}\n");
    ASSERT_EQ(text.error, "");
    ASSERT_EQ(text.roots.size(), 1u);
    const KeyValue& shader = text.roots[0];
    EXPECT_EQ(shader.key, "VertexLitGeneric");
    ASSERT_TRUE(shader.is_block);
    // Conditions in square brackets are read and dropped, not evaluated: the entries marked
    // [$X360] and [!$X360] are both among the five children.
    ASSERT_EQ(shader.children.size(), 5u);
    // A backslash is an ordinary character inside quotes, so \p in a path stays as it is.
    EXPECT_EQ(shader.children[0].value, "models\\props\\crate");
    EXPECT_EQ(shader.children[1].key, "$surfaceprop");
    EXPECT_EQ(shader.children[1].value, "metal");
    EXPECT_EQ(shader.children[2].value, "env_cubemap");
    EXPECT_TRUE(shader.children[3].is_block);
    EXPECT_EQ(shader.children[3].children[0].children[0].value, "$alpha");
    EXPECT_EQ(shader.children[4].value, "with // no comment inside quotes");
    EXPECT_EQ(find_child(shader, "PROXIES"), &shader.children[3]);
    EXPECT_EQ(find_child(shader, "$missing"), nullptr);
}

TEST(KeyValues, ReadsBytesAsLatin1) {
    // The byte E9 is é in Latin-1 and comes out as the two UTF-8 bytes C3 A9.
    const KeyValuesText text = parse_keyvalues("\xEF\xBB\xBFshader { \"$n\" \"caf\xE9\" }");
    ASSERT_EQ(text.error, "");
    EXPECT_EQ(text.roots[0].key, "shader");  // a byte-order mark is not part of the key
    EXPECT_EQ(text.roots[0].children[0].value, "caf\xC3\xA9");
}

TEST(KeyValues, AStrayClosingBraceAfterTheBlocksChangesNothing) {
    const KeyValuesText text = parse_keyvalues("a { b c } }\n");
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.roots.size(), 1u);
}

TEST(KeyValues, DamagedTextGivesTheLineAndKeepsWhatWasRead) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {"a {\n b c\n", "line 3: a block is not closed with }"},
        {"a {\n b \"c\n}\n", "line 2: a quoted text is not closed"},
        {"a {\n b\n}\n", "line 2: the key \"b\" has no value"},
        {"a {\n { b c }\n}", "line 2: a block { has no key before it"},
        {"a { b [$X360 c }", "line 1: a condition [ is not closed"},
        {std::string(200, '{'), "line 1: a block { has no key before it"},
    };
    for (const auto& c : cases) {
        const KeyValuesText text = parse_keyvalues(c.text);
        EXPECT_EQ(text.error, c.error) << c.text;
    }
    EXPECT_EQ(parse_keyvalues("a {\n b c\n").roots.at(0).children.at(0).value, "c");
}

TEST(KeyValues, NestingDeeperThanTheLimitIsDamageNotRecursion) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "k {";
    }
    const KeyValuesText text = parse_keyvalues(deep);
    EXPECT_EQ(text.error, "line 1: blocks are nested too deeply");
    std::string allowed;
    // One level less than the limit must still parse. The loop opens MAX_KEYVALUES_DEPTH - 1
    // blocks, and the same number of braces closes them.
    for (std::size_t i = 0; i + 1 < MAX_KEYVALUES_DEPTH; ++i) {
        allowed += "k {";
    }
    allowed += std::string(MAX_KEYVALUES_DEPTH - 1, '}');
    EXPECT_EQ(parse_keyvalues(allowed).error, "");
}

TEST(KeyValues, AZeroByteEndsTheText) {
    // The length is given because the literal holds a zero byte: 9 characters, the zero and 9 more
    // make 19. Without it the string would end at the zero and the test would prove nothing.
    const KeyValuesText text = parse_keyvalues(std::string("a { b c }\0garbage {", 19));
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(text.roots.size(), 1u);
}

}  // namespace
}  // namespace korvel::content
