/*
 * Feeds small Master texts to the parser and the index and checks the group tree, the error texts
 * with their line numbers, and the lookups. Text goes through parse_master_text into a
 * MasterDocument, and build_master_index turns that into the index that is searched by literal.
 * The file tests begin at a path instead, where line ends are translated and bytes decoded before
 * parsing, so reading and decoding have errors of their own.
 */
#include "scan/master.h"

#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::scan {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

MasterIndex index_of(std::string_view text) {
    return build_master_index(parse_master_text(text));
}

// Keeps the order in which index.exact is walked. The tests expect the order of first declaration
// there, such as top, jaw, x, which is not alphabetical.
std::vector<std::string> literals_of(const MasterIndex& index) {
    std::vector<std::string> literals;
    for (const auto& [literal, entries] : index.exact) {
        literals.push_back(literal);
    }
    return literals;
}

TEST(MasterParse, GroupsControlsAndScalars) {
    const MasterDocument document = parse_master_text(R"(
// Animation groups
"animationGroups"
{
    "Face"   // a comment after a word
    {
        "groupColor" "255 0 0 255"
        control "jaw"
        "control" jaw_open
        "tooltip" "first"
        "groupColor" "0 0 255 255"
        "tooltip" "second"
        "order" "3"
        "Eyes" { "control" "blink" }
    }
    "control" "root_level"
}
)");
    EXPECT_EQ(document.root_key, "animationGroups");
    EXPECT_EQ(document.root.name, "animationGroups");
    // Paths leave out the root's own name, so a control directly in the root has an empty path and
    // Face's path is just its own name.
    EXPECT_THAT(document.root.path, IsEmpty());
    // This control is written after Face's closing brace, so it shows that the brace hands control
    // back to the outer group.
    EXPECT_THAT(document.root.controls, ElementsAre("root_level"));
    ASSERT_EQ(document.root.children.size(), 1U);
    const MasterGroup& face = document.root.children[0];
    EXPECT_EQ(face.name, "Face");
    EXPECT_THAT(face.path, ElementsAre("Face"));
    // A repeated groupColor replaces the earlier one and is kept out of the extra scalars.
    EXPECT_EQ(face.group_color, "0 0 255 255");
    EXPECT_THAT(face.controls, ElementsAre("jaw", "jaw_open"));
    // The two tooltip lines leave one pair, holding the later value.
    EXPECT_THAT(face.extra_scalars, ElementsAre(Pair("tooltip", "second"), Pair("order", "3")));
    ASSERT_EQ(face.children.size(), 1U);
    EXPECT_THAT(face.children[0].path, ElementsAre("Face", "Eyes"));
    // A group without a colour reports none and does not take over its parent's.
    EXPECT_EQ(face.children[0].group_color, std::nullopt);
}

TEST(MasterParse, QuotedValuesKeepEverythingUpToTheNextQuote) {
    const MasterDocument document =
        parse_master_text("root { control \"  a\tb // not a comment \\ \" control x/y control \"two\nlines\" }");
    // Nothing is an escape inside quotes: the backslash, the comment marks, the tab and the line
    // break are all kept, and the next quote ends the value. In the bare word x/y a single slash
    // starts no comment.
    EXPECT_THAT(document.root.controls, ElementsAre("  a\tb // not a comment \\ ", "x/y", "two\nlines"));
}

TEST(MasterParse, KeysFollowedByABlockAreGroupsWhateverTheirName) {
    // The token after a key decides what the key is. Both names here are followed by a brace, so
    // they become child groups and the root gets neither a control nor a colour.
    const MasterDocument document = parse_master_text("r { control { control c } groupColor { } }");
    ASSERT_EQ(document.root.children.size(), 2U);
    EXPECT_EQ(document.root.children[0].name, "control");
    EXPECT_THAT(document.root.children[0].controls, ElementsAre("c"));
    EXPECT_EQ(document.root.children[1].name, "groupColor");
    EXPECT_THAT(document.root.controls, IsEmpty());
}

TEST(MasterParse, WordsEndAtCommentsBracesAndQuotes) {
    // The comment marks cut the first value to a, and a quote ends the bare words control and key
    // without a blank between them. Whatever follows the root's closing brace is ignored, even
    // unbalanced braces.
    const MasterDocument document = parse_master_text("r{control a//c\ncontrol\"b\"key\"v\"}trailing } { junk");
    EXPECT_THAT(document.root.controls, ElementsAre("a", "b"));
    EXPECT_THAT(document.root.extra_scalars, ElementsAre(Pair("key", "v")));
}

TEST(MasterParse, MultiLineValueShiftsLaterLineNumbers) {
    try {
        (void)parse_master_text("r {\n control \"a\nb\"\n x }");
        FAIL() << "expected a parse error";
    } catch (const MasterParseError& error) {
        EXPECT_EQ(error.line(), 4);
        EXPECT_STREQ(error.what(), "line 4: key 'x' has no value");
    }
}

// The line is held twice, as a number and inside the message, because the error gives it through
// line() and through what().
struct ErrorCase {
    std::string text;
    int line;
    std::string message;
};

TEST(MasterParse, EveryStructuralErrorNamesItsLine) {
    // A missing opening brace is blamed on the root key's line, even when the wrong token stands a
    // line further down. An open quote is blamed on the line where it starts. An early end of file
    // takes the line of the last token, so a trailing line break does not raise it, and "opened
    // at" gives the line of the group's key, not of its brace. Keys are printed in single quotes,
    // or in double quotes when they contain a single one, with a tab shown escaped.
    const std::vector<ErrorCase> cases = {
        {"", 1, "line 1: empty input"},
        {"  // only a comment\n\n// and another", 1, "line 1: empty input"},
        {"\n{ }", 2, "line 2: expected root key, found '{'"},
        {"\n\n}", 3, "line 3: expected root key, found '}'"},
        {"root\nword {", 1, "line 1: expected '{' after key 'root'"},
        {"root }", 1, "line 1: expected '{' after key 'root'"},
        {"root", 1, "line 1: expected '{' after key 'root'"},
        {"r {\n control \"open\n\n", 2, "line 2: unterminated quoted string"},
        {"r {\n g {\n control a\n", 3, "line 3: unexpected end of file: missing closing '}' for group 'g' (opened at line 2)"},
        {"r\n{", 2, "line 2: unexpected end of file: missing closing '}' for group 'r' (opened at line 1)"},
        {"r {\n {", 2, "line 2: expected a key, found '{'"},
        {"r {\n control", 2, "line 2: unexpected end of file after key 'control'"},
        {"r {\n \"it's\" }", 2, "line 2: key \"it's\" has no value"},
        {"r { \"a\tb\" }", 1, "line 1: key 'a\\tb' has no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            (void)parse_master_text(c.text);
            // Does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "expected a parse error";
        } catch (const MasterParseError& error) {
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(MasterParse, NestingBeyondTheBoundIsAParseError) {
    const auto nested = [](int levels) {
        std::string text = "r { ";
        for (int i = 0; i < levels; ++i) {
            text += "g { ";
        }
        // One closing brace more than there are levels, for the root's own block. Without it the
        // text would fail for a missing brace and prove nothing about the depth.
        return text + std::string(static_cast<std::size_t>(levels) + 1, '}');
    };
    // The bound counts the groups below the root: exactly MAX_MASTER_DEPTH of them still parse,
    // and one more is an error.
    EXPECT_NO_THROW((void)parse_master_text(nested(MAX_MASTER_DEPTH)));
    EXPECT_THROW((void)parse_master_text(nested(MAX_MASTER_DEPTH + 1)), MasterParseError);
}

TEST(MasterParse, ByteOrderMarkStaysInTheText) {
    const std::string bom = "\xEF\xBB\xBF";
    // The mark is not skipped but becomes part of the bare root word.
    EXPECT_EQ(parse_master_text(bom + "root { }").root_key, bom + "root");
    try {
        (void)parse_master_text(bom + "\"root\" { }");
        // Before a quoted root the mark is a word by itself, ended by the quote. It is therefore
        // taken as the root key, and the quoted word stands where the brace must be.
        FAIL() << "expected a parse error";
    } catch (const MasterParseError& error) {
        EXPECT_STREQ(error.what(), "line 1: expected '{' after key '\\ufeff'");
    }
}

TEST(MasterFile, LineEndsAreTranslatedOnReading) {
    const testing::TempDir dir;
    const auto path = dir.file("m.txt", "r {\r\n control \"a\rb\"\r\r x }");
    try {
        (void)parse_master_file(path);
        FAIL() << "expected a parse error";
    } catch (const MasterParseError& error) {
        EXPECT_STREQ(error.what(), "line 5: key 'x' has no value");
    }
    const auto good = dir.file("good.txt", "r {\r\n control \"a\r\nb\"\r}");
    // Translation comes before parsing, so a line end inside quotes also reaches the control name
    // as a single line feed.
    EXPECT_THAT(parse_master_file(good).root.controls, ElementsAre("a\nb"));
}

TEST(MasterFile, ReadAndDecodeErrorsAreNotParseErrors) {
    const testing::TempDir dir;
    EXPECT_THROW((void)load_master_index(dir.path() / "missing.txt"), std::system_error);
    EXPECT_THROW((void)load_master_index(dir.path()), std::system_error);
    // The byte E9 would begin a three-byte UTF-8 sequence, and the quote after it cannot continue
    // one.
    const auto latin1 = dir.file("latin1.txt", "r { control \"caf\xE9\" }");
    // The parse error is caught first, so the test would also fail if the decoding error were
    // derived from it.
    try {
        (void)load_master_index(latin1);
        FAIL() << "expected a decoding error";
    } catch (const MasterParseError&) {
        FAIL() << "a decoding error is not a parse error";
    } catch (const MasterDecodeError&) {
    }
}

TEST(MasterIndex, WalkOrderPutsOwnControlsBeforeChildren) {
    const MasterDocument document = parse_master_text("r { g { control a sub { control b } control c } }");
    // Each item is a pair of the literal and its group path. The text has c after the sub group,
    // yet it comes before b, because a group's own controls are listed before those of its
    // children.
    const auto walk = iter_controls(document.root);
    ASSERT_EQ(walk.size(), 3U);
    EXPECT_EQ(walk[0].first, "a");
    EXPECT_EQ(walk[1].first, "c");
    EXPECT_EQ(walk[2].first, "b");
    EXPECT_THAT(walk[2].second, ElementsAre("g", "sub"));
}

TEST(MasterIndex, DeclarationsDuplicatesAndCounts) {
    const MasterIndex index = index_of("r { control top g1 { control jaw control jaw } g2 { control jaw control x } }");
    EXPECT_THAT(literals_of(index), ElementsAre("top", "jaw", "x"));
    const auto jaw = index.entries_for("jaw");
    // Every declaration stays an entry, also a repeat in the same group, so the two from g1 are
    // both here ahead of the one from g2.
    ASSERT_EQ(jaw.size(), 3U);
    EXPECT_THAT(jaw[0].group_path, ElementsAre("g1"));
    EXPECT_THAT(jaw[1].group_path, ElementsAre("g1"));
    EXPECT_THAT(jaw[2].group_path, ElementsAre("g2"));
    ASSERT_EQ(index.entries_for("top").size(), 1U);
    EXPECT_THAT(index.entries_for("top")[0].group_path, IsEmpty());
    // An unknown literal gives an empty list, not an error.
    EXPECT_THAT(index.entries_for("absent"), IsEmpty());
    EXPECT_THAT(index.duplicate_literals, ElementsAre(Pair("jaw", 3)));
    // One in the root, two in g1 and two in g2 make five declarations of three literals.
    EXPECT_EQ(index.total_control_declarations(), 5);
    EXPECT_EQ(index.unique_literal_count(), 3);
}

TEST(MasterIndex, MembershipIsExactAndVariantsAreDiagnostic) {
    // The string is split after 9F because a hex escape takes in every hex digit that follows, and
    // the e would be one.
    const MasterIndex index = index_of(
        "r { control jaw control JAW control \"Stra\xC3\x9F" "e\" control STRASSE control \xEF\xAC\x81ne control jaw_open }");
    EXPECT_TRUE(index.contains("jaw"));
    EXPECT_FALSE(index.contains("Jaw"));
    EXPECT_FALSE(index.contains("jaw open"));
    EXPECT_FALSE(index.contains("jawopen"));
    EXPECT_THAT(index.case_variants("Jaw"), ElementsAre("jaw", "JAW"));
    // The spelling that was asked for is not its own variant. The others come in the order they
    // are declared.
    EXPECT_THAT(index.case_variants("jaw"), ElementsAre("JAW"));
    // Comparison folds the case of the whole text and not letter by letter: sharp s equals ss, and
    // the fi ligature below equals the two letters.
    EXPECT_THAT(index.case_variants("strasse"), ElementsAre("Stra\xC3\x9F" "e", "STRASSE"));
    EXPECT_THAT(index.case_variants("FINE"), ElementsAre("\xEF\xAC\x81ne"));
    EXPECT_THAT(index.case_variants("nothing"), IsEmpty());
}

TEST(MasterSyntax, NamesTheMasterCanHoldReadBackUnchanged) {
    // The parser itself accepts a tab, a brace or a line break inside quotes, but
    // master_can_hold_name is stricter and refuses them. Blanks, double slashes and backslashes
    // are allowed because quoting keeps them unchanged.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"bip_head", true},         {"  blanks // and \\ backslash  ", true},
        {"Stra\u00dfe", true},      {"say\"hi", false},
        {"brace{d", false},         {"brace}d", false},
        {"line\nbreak", false},     {"carriage\rreturn", false},
        {"tab\there", false},       {"bell\a", false},
        {"no\u00a0break", false},    // a separator other than the blank
        {"zero\u200bwidth", false},  // a format character
    };
    for (const auto& [name, holdable] : cases) {
        EXPECT_EQ(master_can_hold_name(name), holdable) << name;
        if (holdable) {
            // Quoting is tried just for names that were accepted, and must give back the same
            // bytes after a full parse.
            const MasterIndex index = index_of("r { \"control\" " + master_quoted_name(name) + " }");
            EXPECT_THAT(literals_of(index), ElementsAre(name));
        }
    }
}

}  // namespace
}  // namespace korvel::scan
