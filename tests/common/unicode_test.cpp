/*
 * Checks decoding, the printable test, case mapping and UTF-8 validation against fixed byte
 * strings. Bytes that cannot be decoded must come out as U+FFFD, and the number of replacements
 * matters as much as their place. Both forms of the lossy UTF-8 decoder run over the same cases,
 * so they cannot drift apart unnoticed.
 */
#include "common/unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::common {
namespace {

const std::string FFFD = "\xef\xbf\xbd";

// e2 82 is a proper start of a longer sequence, so it is replaced once as a unit. f0 80 cannot
// start a valid sequence, so each of the four bytes of f0 80 80 80 is replaced alone.
TEST(DecodeUtf8Lossy, ReplacesEachMaximalInvalidSubpart) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe2\x82\x41", FFFD + "A"},                     // cut-off sequence, then a letter
        {"\xf0\x80\x80\x80", FFFD + FFFD + FFFD + FFFD},  // overlong
        {"\xed\xa0\x80", FFFD + FFFD + FFFD},             // encoded surrogate
        {"\xc3\x28", FFFD + "("},
        {"\xff", FFFD},
        {"ab\xe2\x82", "ab" + FFFD},               // cut off at the end
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // above the BMP
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    TextArena arena;
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(decode_utf8_lossy(input), expected);
        // The viewing form gives the same text, and the input itself when
        // nothing needed decoding.
        const std::string_view viewed = decode_utf8_lossy(input, arena);
        EXPECT_EQ(viewed, expected);
        // Works in both directions: valid input must come back as a view of itself, without a
        // copy, and replaced text must lie elsewhere.
        EXPECT_EQ(viewed.data() == input.data(), input == expected) << expected;
    }
}

// High bytes are not grouped: c3 a9, one letter in UTF-8, gives two replacements.
TEST(DecodeAsciiLossy, ReplacesEveryHighByte) {
    EXPECT_EQ(decode_ascii_lossy("ab\xe9z"), "ab" + FFFD + "z");
    EXPECT_EQ(decode_ascii_lossy("\xc3\xa9"), FFFD + FFFD);
}

// Being a separator does not settle it: the plain space is printable, the no-break space U+00A0 is
// not.
TEST(Printable, FollowsTheGeneralCategory) {
    EXPECT_TRUE(is_printable(U'a'));
    EXPECT_TRUE(is_printable(U' '));
    EXPECT_TRUE(is_printable(U'\u00e9'));
    EXPECT_FALSE(is_printable(U'\t'));
    EXPECT_FALSE(is_printable(U'\u00a0'));
    EXPECT_FALSE(is_printable(U'\u200b'));
    EXPECT_FALSE(is_printable(U'\ufeff'));
    EXPECT_FALSE(is_printable(U'\ue000'));
    EXPECT_FALSE(is_printable(static_cast<char32_t>(0x0378)));  // unassigned
}

TEST(CaseMapping, FoldsAndLowersFully) {
    EXPECT_EQ(case_fold("\xc3\x9f"), "ss");  // ß
    EXPECT_EQ(case_fold("Eye_Left"), "eye_left");
    EXPECT_EQ(case_fold("\xce\xa3\xcf\x82"), "\xcf\x83\xcf\x83");  // Σς both fold to σ
    EXPECT_EQ(to_lower("\xc3\x9f"), "\xc3\x9f");                   // lower-casing keeps ß
    EXPECT_EQ(to_lower("MOUTH"), "mouth");
    EXPECT_EQ(to_lower("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");
    EXPECT_TRUE(is_valid_utf8("caf\xc3\xa9"));
    // c3 announces a two-byte sequence, and 28 is not a continuation byte.
    EXPECT_FALSE(is_valid_utf8("\xc3\x28"));
}

}  // namespace
}  // namespace korvel::common
