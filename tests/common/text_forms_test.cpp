/*
 * Runs the functions that write values as text over tables of inputs and the exact text each must
 * give: quoted text and bytes, real numbers, grouped digits, change counts, tab-separated fields,
 * hex and joined lists. The table tests use EXPECT_EQ in a loop, so one failing row does not hide
 * the rows after it. Non-ASCII input is spelled as UTF-8 byte escapes, which keeps the tested
 * bytes independent of the source file's encoding.
 */
#include "common/text_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace korvel::common {
namespace {

using Case = std::pair<std::string, std::string>;  // input, expected

// Single quotes are the default. Double quotes are used only when the text holds a single quote
// and no double quote; with both present the single quotes stay and the inner one gets a
// backslash.
TEST(QuotedText, ChoosesTheQuoteAndEscapesIt) {
    const std::vector<Case> cases = {
        {"arm", "'arm'"},
        {"", "''"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"both ' and \"", "'both \\' and \"'"},
        {"back\\slash", "'back\\\\slash'"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(quoted_text(input), expected) << input;
    }
}

TEST(QuotedText, EscapesNonPrintableCodePointsByWidth) {
    const std::vector<Case> cases = {
        {"a\tb\nc\rd", "'a\\tb\\nc\\rd'"},
        {std::string("\x00", 1), "'\\x00'"},
        {"\x7f", "'\\x7f'"},
        {"\xc2\xa0", "'\\xa0'"},                                     // no-break space: a separator
        {"\xc2\xad", "'\\xad'"},                                     // soft hyphen: a format character
        {"\xe2\x80\xa8", "'\\u2028'"},                               // line separator
        {"\xef\xbb\xbf{", "'\\ufeff{'"},                             // byte-order mark before a brace
        {"\xee\x80\x80", "'\\ue000'"},                               // private use
        {"\xf3\xa0\x80\x81", "'\\U000e0001'"},                       // language tag: format, above the BMP
        {"caf\xc3\xa9 \xe5\x90\x8d", "'caf\xc3\xa9 \xe5\x90\x8d'"},  // printable non-ASCII as is
        {"a b", "'a b'"},
    };
    // The expected text labels a failure here, because the inputs hold raw control characters that
    // would not show.
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(quoted_text(input), expected) << expected;
    }
}

// Bytes are escaped one at a time without decoding, so c3 a9, which quoted_text keeps as a letter,
// becomes \xc3\xa9. The unescaped range runs from space to tilde.
TEST(QuotedBytes, WritesEverythingOutsidePrintableAsciiAsHex) {
    const std::vector<Case> cases = {
        {"arm", "b'arm'"},
        {"", "b''"},
        {"a'b", "b\"a'b\""},
        {"a'\"b", "b'a\\'\"b'"},
        {std::string("\x00\x7f\xe9\\\t\n\r", 7), "b'\\x00\\x7f\\xe9\\\\\\t\\n\\r'"},
        {"\xc3\xa9", "b'\\xc3\\xa9'"},
        {" ~", "b' ~'"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(quoted_bytes(input), expected) << expected;
    }
}

// Plain notation holds from 0.0001 to 1e+15 in these rows and the exponent form starts at 1e-05
// and 1e+16. Plain whole numbers keep a trailing .0, and exponents have a sign and at least two
// digits.
TEST(ShortestReal, MatchesTheShortestRoundTripForm) {
    const std::vector<std::pair<double, std::string>> cases = {
        {1.0, "1.0"},
        {0.5, "0.5"},
        {100.0, "100.0"},
        {static_cast<double>(0.1f), "0.10000000149011612"},  // the float nearest 0.1
        {1e-05, "1e-05"},
        {2.5e-05, "2.5e-05"},
        {0.0001, "0.0001"},
        {-1.5e-07, "-1.5e-07"},
        {1e+15, "1000000000000000.0"},
        {1e+16, "1e+16"},
        {1e+22, "1e+22"},
        {1.2345678901234568e+17, "1.2345678901234568e+17"},
        {5e-324, "5e-324"},
        {1.7976931348623157e+308, "1.7976931348623157e+308"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    // Comparing text tells -0.0 from 0.0, which are equal as doubles, and lets the nan row match,
    // which a comparison of doubles could not.
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(shortest_real(value), expected);
    }
}

// The sign is not counted as a digit, so -999 gets no comma. The smallest 64-bit value has no
// positive counterpart in its type, so it cannot be handled by plain negation.
TEST(Grouped, PutsACommaEveryThreeDigits) {
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234, "1,234"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(grouped(value), expected);
    }
}

// The parts come in the order added, removed, changed with one space between them. The removed
// part starts with the minus sign U+2212, not the ASCII hyphen.
TEST(ChangeCounts, LeaveOutZeroCountsAndGroupTheRest) {
    const struct {
        std::int64_t added, removed, changed;
        std::string expected;
    } cases[] = {
        {0, 0, 0, ""},   {1, 0, 0, "+1"},         {0, 2, 0, "\u22122"},
        {0, 0, 3, "~3"}, {1, 1, 0, "+1 \u22121"}, {1234, 5, 67, "+1,234 \u22125 ~67"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(change_counts_text(c.added, c.removed, c.changed), c.expected);
    }
}

// A tab, a double quote or a line end forces quotes; blanks and backslashes do not. Inside the
// quotes a double quote is doubled.
TEST(TsvField, QuotesOnlyFieldsThatNeedIt) {
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"", ""},
        {"  blanks  ", "  blanks  "},
        {"a\tb", "\"a\tb\""},
        {"\"quoted", "\"\"\"quoted\""},
        {"line\nfeed", "\"line\nfeed\""},
        {"carriage\rreturn", "\"carriage\rreturn\""},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(tsv_field(input), expected) << input;
    }
    // The empty middle field leaves two tabs side by side, and the row carries no line end of its
    // own.
    EXPECT_EQ(tsv_row({"a", "", "b\tc"}), "a\t\t\"b\tc\"");
}

TEST(HexAndJoin, WriteBytesAndLists) {
    // The explicit length 3 is needed because the literal starts with a zero byte. That byte must
    // still give two digits, 00.
    EXPECT_EQ(hex_lower(std::string("\x00\xab\xff", 3)), "00abff");
    EXPECT_EQ(hex_lower(""), "");
    EXPECT_EQ(join({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(join({}, ", "), "");
}

}  // namespace
}  // namespace korvel::common
