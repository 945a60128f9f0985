/*
 * Pins how a Value is written, how keys built from Values are sorted and shown, and when two
 * Values are equal. The same sequence can have three texts: value_text writes it in full,
 * identity_sort_text gives the form used for ordering, and identity_display gives a shorter one
 * for reading. Equality is tested on the Values themselves, since different kinds can share one
 * text.
 */
#include "common/text_forms.h"
#include "common/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel::common {
namespace {

// The label is used only in the failure message, to name the row.
struct ValueTextCase {
    const char* label;
    Value value;
    std::string text;
};

// Text is bare at the top level but quoted inside a sequence or record, while bytes keep their b
// and quotes even at the top level. A round sequence of one item keeps its comma, as in ('x',); a
// square one does not.
TEST(ValueText, WritesEachKindAsComparisonsShowIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ValueTextCase> cases = {
        {"absent", Value(), "None"},
        {"true", Value(true), "True"},
        {"false", Value(false), "False"},
        {"negative integer", Value(-12), "-12"},
        {"whole real", Value(1.0), "1.0"},
        {"widened float", Value(static_cast<double>(0.1f)), "0.10000000149011612"},
        {"small real", Value(1e-05), "1e-05"},
        {"large real", Value(1e16), "1e+16"},
        {"nan", Value(nan), "nan"},
        {"-inf", Value(-inf), "-inf"},
        {"top-level text unquoted", Value("it's"), "it's"},
        {"bytes", Value(Bytes{std::string("a\x01\xe9'", 4)}), "b\"a\\x01\\xe9'\""},
        {"empty square", square_sequence({}), "[]"},
        {"empty round", round_sequence({}), "()"},
        {"one-element round keeps comma", round_sequence({Value("x")}), "('x',)"},
        {"one-element square", square_sequence({Value("x")}), "['x']"},
        {"texts quoted inside", square_sequence({Value("a'b"), Value("tab\there"), Value()}),
         "[\"a'b\", 'tab\\there', None]"},
        {"nested pair", round_sequence({round_sequence({Value(1.0), Value(2.5)}), round_sequence({Value(-0.0)})}),
         "((1.0, 2.5), (-0.0,))"},
        {"non-ASCII letters stay", square_sequence({Value("Kopf\xc3\xa4")}), "['Kopf\xc3\xa4']"},
        {"record", Value(Record{"IKLinkRecord", {{"index_within_chain", Value(0)}, {"bone_name", Value("hip")}}}),
         "IKLinkRecord(index_within_chain=0, bone_name='hip')"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(value_text(c.value), c.text) << c.label;
    }
}

// A lone text stays bare, but inside a sequence it is quoted and numbers are not, which gives
// ('positional', 10).
TEST(IdentityText, SortTextQuotesTextPartsAndWritesPositionsInDecimal) {
    EXPECT_EQ(identity_sort_text(Value("Head")), "Head");
    EXPECT_EQ(identity_sort_text(round_sequence({Value("named"), Value("eyes")})), "('named', 'eyes')");
    EXPECT_EQ(identity_sort_text(round_sequence({Value("positional"), Value(10)})), "('positional', 10)");
    // Positions sort as text: 10 before 2, and named before positional.
    EXPECT_LT(identity_sort_text(round_sequence({Value("positional"), Value(10)})),
              identity_sort_text(round_sequence({Value("positional"), Value(2)})));
    EXPECT_LT(identity_sort_text(round_sequence({Value("named"), Value("z")})),
              identity_sort_text(round_sequence({Value("positional"), Value(0)})));
}

// The markers named and positional are dropped, while other leading texts such as #0 and body
// stay. The remaining parts are joined with a slash between blanks.
TEST(IdentityText, DisplayDropsMarkersAndFlattensNestedKeys) {
    EXPECT_EQ(identity_display(Value("Head")), "Head");
    EXPECT_EQ(identity_display(round_sequence({Value("positional"), Value(3)})), "3");
    EXPECT_EQ(identity_display(round_sequence({Value("#0"), Value("positional"), Value(2)})), "#0 / 2");
    // The inner pair shrinks to arm first and then takes its place between body and 1, so no
    // brackets are left from the nesting.
    const Value mesh_key =
        round_sequence({Value("body"), round_sequence({Value("named"), Value("arm")}), Value(1)});
    EXPECT_EQ(identity_display(mesh_key), "body / arm / 1");
}

TEST(ValueEquality, NotANumberEqualsNothingAndKindsNeverMix) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Value(nan) == Value(nan));
    // One NaN item makes the whole sequence unequal to another built the same way.
    EXPECT_FALSE(round_sequence({Value(1.0), Value(nan)}) == round_sequence({Value(1.0), Value(nan)}));
    EXPECT_TRUE(round_sequence({Value(1.0), Value("a")}) == round_sequence({Value(1.0), Value("a")}));
    // The bracket kind is part of the value, even when the items are the same.
    EXPECT_FALSE(square_sequence({Value("a")}) == round_sequence({Value("a")}));
    // This text reads exactly like the written form of the sequence, yet the two must differ.
    EXPECT_FALSE(Value("('named', 'a')") == round_sequence({Value("named"), Value("a")}));
    EXPECT_FALSE(Value() == Value(false));
}

}  // namespace
}  // namespace korvel::common
