// The missing-controls snippet: its text in both grouping modes, the names
// it cannot write, and the round trip that matters to its users: pasted into
// a copy of the Master, it leaves no missing control behind and changes no
// case mismatch.

#include "presentation/missing_snippet.h"

#include "scan/fixtures.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

namespace korvel::presentation {
namespace {

namespace fs = std::filesystem;
using scan::fixtures::bone;
using scan::fixtures::controller;
using scan::fixtures::mono;
using ::testing::HasSubstr;

// Matched against the Fixture's models, this text gives each kind of result: "root" is listed
// exactly, "Jaw" and "blink" meet "jaw" and "Blink" in another capitalization, and the remaining
// names are not listed. Changing an entry here shifts the counts 11, 2 and 4 that the tests
// expect.
constexpr std::string_view FIXTURE_MASTER =
    "groupFile\n"
    "{\n"
    "\t\"Face\"\n"
    "\t{\n"
    "\t\t\"control\"\t\t\"jaw\"\n"
    "\t\t\"control\"\t\t\"Blink\"\n"
    "\t}\n"
    "\t\"Body\"\n"
    "\t{\n"
    "\t\t\"control\"\t\t\"root\"\n"
    "\t}\n"
    "}\n";

// Binary mode keeps line ends as they are on disk, so the comparisons below are byte for byte on
// any platform.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a small blueprint from names alone. Flex control i is tied to controller i, so the two
// lists have to grow together, one entry each per name.
testing::ModelSpec model(std::vector<std::string> bones, std::vector<std::string> flexes = {}) {
    testing::ModelSpec blueprint;
    for (std::string& name : bones) {
        blueprint.bones.push_back(bone(std::move(name)));
    }
    for (std::size_t i = 0; i < flexes.size(); ++i) {
        // The "c_" prefix keeps the raw controller's name apart from the control's own. The
        // expected snippets hold the names without the prefix, so a raw controller reported as a
        // control would show up as an extra entry.
        blueprint.flexcontrollers.push_back(controller("c_" + flexes[i]));
        blueprint.flexcontrollerui.push_back(mono(flexes[i], static_cast<std::int32_t>(i)));
    }
    return blueprint;
}

// Models in two top folders and one directly in the scanned folder: missing
// bones and flex controls, two case mismatches (Jaw, blink), one name that is
// both a bone and a flex control (spine), and four names the Master cannot
// hold (a bell character, a brace, a line feed, a double quote).
struct Fixture {
    // Members are initialized in the order of their declaration, and the two paths below are
    // computed from temp, so temp has to stay first.
    testing::TempDir temp;
    fs::path models = temp.path() / "models";
    fs::path master = temp.file("cfg/master.txt", FIXTURE_MASTER);

    // Leaves 9 missing bones (spine, hinge, dangle, lid, tail and the four unwritable names) and 2
    // missing flex controls (smile and spine). The number of models per name sets the order: spine
    // is in three, hinge in two, and dangle, lid and tail in one each.
    Fixture() {
        testing::write_file(
            models / "chars" / "hero.mdl",
            testing::build_model(model({"root", "spine", "Jaw", "say\"hi", "brace{d"}, {"blink", "smile", "spine"})));
        testing::write_file(models / "chars" / "villain.mdl",
                            testing::build_model(model({"root", "spine", "tail", "hinge"}, {"smile"})));
        testing::write_file(models / "props" / "crate.mdl",
                            testing::build_model(model({"root", "lid", "hinge", "line\nbreak", "bell\a"})));
        // This model has no top folder below the scanned one, which is what sends "dangle" to the
        // Unsorted group when grouping by folder.
        testing::write_file(models / "loose.mdl", testing::build_model(model({"root", "spine", "dangle"})));
    }
};

// Built at run time because the temporary folder's path goes into the text. The 11 counts the
// unwritable names too, so it is higher than the number of control lines that follow.
std::string expected_header(const Fixture& fixture) {
    return "\t// Korvel: the controls of a scan that the Master does not list.\n"
           "\t// Scanned: " +
           fixture.models.string() + "\n\t// Master: " + fixture.master.string() +
           "\n"
           "\t// Paste inside the top-level block of a copy of the Master, before its last closing brace.\n"
           "\t// 11 missing controls (9 bones, 2 flex controls), most widespread first.\n";
}

// Both grouping modes end with this same text. The line feed and the bell are written as escapes,
// which keeps each name on its own comment line: a raw line feed would end the comment and leave
// "break'" behind as Master syntax.
constexpr std::string_view EXPECTED_COMMENT_BLOCKS =
    "\n"
    "\t// Case mismatch (2): the Master lists these controls only in another capitalization.\n"
    "\t// The fix is renaming the Master's entry, not adding one, so they are not written above.\n"
    "\t//\tBone \"Jaw\": the Master has \"jaw\" in Face\n"
    "\t//\tFlex \"blink\": the Master has \"Blink\" in Face\n"
    "\n"
    "\t// Not written (4): the Master's syntax cannot hold these names as they are\n"
    "\t// (a double quote, a brace, a line break or another non-printable character).\n"
    "\t//\tBone 'bell\\x07'\n"
    "\t//\tBone 'brace{d'\n"
    "\t//\tBone 'line\\nbreak'\n"
    "\t//\tBone 'say\"hi'\n";

// The snippet pasted as the README says: inside the top-level block, before
// its last closing brace.
std::string paste_into(std::string_view master_text, std::string_view snippet) {
    // The text must contain a closing brace: without one, rfind gives npos and the second substr
    // throws std::out_of_range. In FIXTURE_MASTER the last brace stands at the start of its line,
    // so the snippet goes in right after the line that closes "Body".
    const std::size_t last_brace = master_text.rfind('}');
    return std::string(master_text.substr(0, last_brace)) + std::string(snippet) +
           std::string(master_text.substr(last_brace));
}

using ControlKey = std::pair<std::string, std::string>;

// The key is the name together with the type, so the bone "spine" and the flex control "spine"
// count as two. A set makes the comparison before and after independent of the report's order.
std::set<ControlKey> controls_in_state(const scan::ScanReport& report, scan::MasterMatch state) {
    std::set<ControlKey> found;
    for (const scan::ControlEntry& entry : report.controls) {
        if (entry.master_match == state) {
            found.emplace(entry.literal, entry.control_type);
        }
    }
    return found;
}

// Each case mismatch with the Master spellings it was matched to.
std::set<std::pair<ControlKey, std::vector<std::string>>> case_mismatches(const scan::ScanReport& report) {
    // Keeping the spellings beside the key makes the comparison stricter than a count. If the
    // snippet wrote "Jaw" as a new entry, the rescan would find it exactly and the pair ("Jaw",
    // Bone) with "jaw" would drop out of this set.
    std::set<std::pair<ControlKey, std::vector<std::string>>> found;
    for (const scan::ControlEntry& entry : report.controls) {
        if (entry.master_match == scan::MASTER_MATCH_CASE_ONLY) {
            std::vector<std::string> variants;
            for (const scan::MasterCandidate& candidate : entry.master_candidates) {
                variants.push_back(candidate.variant);
            }
            found.emplace(ControlKey(entry.literal, entry.control_type), variants);
        }
    }
    return found;
}

std::set<ControlKey> unwritable_missing(const scan::ScanReport& report) {
    std::set<ControlKey> found;
    for (const ControlKey& key : controls_in_state(report, scan::MASTER_MATCH_MISSING)) {
        if (!scan::master_can_hold_name(key.first)) {
            found.insert(key);
        }
    }
    return found;
}

// Pastes the snippet into a copy of the Master, rescans the same target
// against the copy, and checks what a user relies on: the copy parses, no
// missing control is left but the unwritable ones, and the case mismatches
// are exactly those of before. Returns the copy's index for further checks.
scan::MasterIndex check_round_trip(const scan::ScanReport& before, const MissingSnippet& snippet,
                                   const fs::path& copy) {
    // Both master_path and target are dereferenced here and below, so the report must come from a
    // scan that was given a Master. The original is just read; the pasted text goes to the copy.
    const std::string pasted = paste_into(read_bytes(*before.master_path), snippet.text);
    testing::write_file(copy, pasted);
    // The index is built from the text in memory, while the rescan below reads the copy from disk.
    scan::MasterIndex index = scan::build_master_index(scan::parse_master_text(pasted));
    const scan::ScanReport after = scan::run_model_scan(*before.target, copy);
    // The checks are EXPECT and not ASSERT because a fatal assertion needs a function that returns
    // void, and this one returns the index.
    EXPECT_EQ(controls_in_state(after, scan::MASTER_MATCH_MISSING), unwritable_missing(before));
    EXPECT_EQ(case_mismatches(after), case_mismatches(before));
    // Ties the snippet's own counts to an independent rescan: with the Fixture, 11 missing
    // controls before the paste become 4 after it.
    EXPECT_EQ(after.master_summary->missing, snippet.unwritable_count);
    EXPECT_EQ(after.master_summary->case_only, snippet.case_only_count);
    return index;
}

// Takes the 11 missing controls apart: 4 are unwritable, and the other 7 need just 6 lines,
// because "spine" is missing both as a bone and as a flex control and one line serves both. Names
// found in equally many models follow by name, hence dangle, lid, tail.
TEST(MissingSnippet, ByTypeWritesUnsortedBonesAndFaceInTheDefaultOrder) {
    const Fixture fixture;
    const scan::ScanReport report = scan::run_model_scan(fixture.models, fixture.master);
    const MissingSnippet snippet = build_missing_controls_snippet(report);
    EXPECT_EQ(snippet.missing_count, report.master_summary->missing);
    EXPECT_EQ(snippet.missing_count, 11);
    EXPECT_EQ(snippet.case_only_count, 2);
    EXPECT_EQ(snippet.unwritable_count, 4);
    EXPECT_EQ(snippet.text, expected_header(fixture) +
                                "\t\"Unsorted Bones\"\n"
                                "\t{\n"
                                "\t\t\"control\"\t\t\"spine\"\n"
                                "\t\t\"control\"\t\t\"hinge\"\n"
                                "\t\t\"control\"\t\t\"dangle\"\n"
                                "\t\t\"control\"\t\t\"lid\"\n"
                                "\t\t\"control\"\t\t\"tail\"\n"
                                "\t}\n"
                                "\t\"Unsorted Face\"\n"
                                "\t{\n"
                                "\t\t\"control\"\t\t\"smile\"\n"
                                "\t}\n" +
                                std::string(EXPECTED_COMMENT_BLOCKS));

    // The copy lies beside the models folder and not inside it, so the rescan sees the same models
    // as before.
    const scan::MasterIndex index = check_round_trip(report, snippet, fixture.temp.path() / "copy.txt");
    // A single declaration shows that "spine" was not repeated under "Unsorted Face". The
    // assertion is fatal because the next line reads element 0.
    ASSERT_EQ(index.declarations("spine").size(), 1U);
    EXPECT_EQ(index.declarations("spine")[0].group_path, scan::GroupPath{"Unsorted Bones"});
    EXPECT_EQ(index.declarations("smile")[0].group_path, scan::GroupPath{"Unsorted Face"});
}

// The Unsorted group comes first, then the folders by name, each with its bones before its flex
// controls. Inside a group the most widespread control still leads: spine (three models), hinge
// (two), tail (one). The flex control "spine" gets no second line under "chars Face".
TEST(MissingSnippet, ByFolderGroupsEachControlUnderTheTopFolderHoldingMostOfItsModels) {
    const Fixture fixture;
    const scan::ScanReport report = scan::run_model_scan(fixture.models, fixture.master);
    const MissingSnippet snippet = build_missing_controls_snippet(report, SnippetGrouping::by_folder);
    // spine: two models in chars, one loose; hinge: one in chars, one in
    // props, so the first folder by name; dangle: only the loose model.
    EXPECT_EQ(snippet.text, expected_header(fixture) +
                                "\t\"Unsorted Bones\"\n"
                                "\t{\n"
                                "\t\t\"control\"\t\t\"dangle\"\n"
                                "\t}\n"
                                "\t\"chars Bones\"\n"
                                "\t{\n"
                                "\t\t\"control\"\t\t\"spine\"\n"
                                "\t\t\"control\"\t\t\"hinge\"\n"
                                "\t\t\"control\"\t\t\"tail\"\n"
                                "\t}\n"
                                "\t\"chars Face\"\n"
                                "\t{\n"
                                "\t\t\"control\"\t\t\"smile\"\n"
                                "\t}\n"
                                "\t\"props Bones\"\n"
                                "\t{\n"
                                "\t\t\"control\"\t\t\"lid\"\n"
                                "\t}\n" +
                                std::string(EXPECTED_COMMENT_BLOCKS));
    // Grouping changes where names are written, not which can be written, so this count equals the
    // one by type.
    EXPECT_EQ(snippet.unwritable_count, 4);
    (void)check_round_trip(report, snippet, fixture.temp.path() / "copy.txt");
}

// The target is a file, so there is no folder below it to group by and both modes must give the
// same blocks. Each control is in one model here, which leaves the name to decide the order:
// hinge, spine, tail. With smile that makes 4 missing; "root" is listed.
TEST(MissingSnippet, ASingleModelScanGoesToUnsortedInEitherMode) {
    const Fixture fixture;
    const scan::ScanReport report = scan::run_model_scan(fixture.models / "chars" / "villain.mdl", fixture.master);
    for (const SnippetGrouping grouping : {SnippetGrouping::by_type, SnippetGrouping::by_folder}) {
        const MissingSnippet snippet = build_missing_controls_snippet(report, grouping);
        EXPECT_THAT(snippet.text, HasSubstr("\t\"Unsorted Bones\"\n\t{\n\t\t\"control\"\t\t\"hinge\"\n"
                                            "\t\t\"control\"\t\t\"spine\"\n\t\t\"control\"\t\t\"tail\"\n\t}\n"
                                            "\t\"Unsorted Face\"\n\t{\n\t\t\"control\"\t\t\"smile\"\n\t}\n"));
        EXPECT_EQ(snippet.missing_count, 4);
        EXPECT_EQ(snippet.unwritable_count, 0);
    }
}

// "root" matches exactly and "Jaw" by case alone, so nothing is missing and one mismatch remains
// to report.
TEST(MissingSnippet, NothingMissingGivesACountOfZeroAndKeepsTheCaseMismatches) {
    testing::TempDir temp;
    const fs::path target = temp.file("models/a.mdl", testing::build_model(model({"root", "Jaw"})));
    const fs::path master = temp.file("master.txt", FIXTURE_MASTER);
    const scan::ScanReport report = scan::run_model_scan(target, master);
    const MissingSnippet snippet = build_missing_controls_snippet(report);
    EXPECT_EQ(snippet.missing_count, 0);
    EXPECT_EQ(snippet.case_only_count, 1);
    EXPECT_EQ(snippet.unwritable_count, 0);
    EXPECT_THAT(snippet.text, HasSubstr("\t// No missing controls.\n\n\t// Case mismatch (1):"));
    // The quotes in the pattern matter: the comments contain the word "controls", while an entry
    // to paste would contain it as a quoted key.
    EXPECT_THAT(snippet.text, ::testing::Not(HasSubstr("\"control\"")));
}

// Without a Master there is nothing to be missing from, so a report of a plain scan is refused
// with an exception and not answered with an empty snippet.
TEST(MissingSnippet, NeedsAScanWithAMaster) {
    testing::TempDir temp;
    const fs::path target = temp.file("a.mdl", testing::build_model(model({"root"})));
    EXPECT_THROW((void)build_missing_controls_snippet(scan::run_model_scan(target)), std::invalid_argument);
}

TEST(MissingSnippet, WritesTheTextAsItIsAndReplacesAnEarlierFile) {
    const Fixture fixture;
    const MissingSnippet snippet = build_missing_controls_snippet(scan::run_model_scan(fixture.models, fixture.master));
    // Creates the target first, so the write meets an existing file. Comparing the whole content
    // then shows that nothing of the earlier text is left.
    const fs::path out = fixture.temp.file("out/snippet.txt", "an earlier, longer file than this one ...");
    write_missing_controls_snippet(snippet, out);
    EXPECT_EQ(read_bytes(out), snippet.text);
    // The folder "none" does not exist. The writer does not create it and reports the failure as
    // std::system_error.
    EXPECT_THROW(write_missing_controls_snippet(snippet, fixture.temp.path() / "none" / "snippet.txt"),
                 std::system_error);
}

// The verb, the noun and the pronoun all change with the count ("has a name", "lists it" against
// "have names", "lists them"), and larger counts get a thousands separator.
TEST(MissingSnippet, NoticeOfUnwritableControls) {
    EXPECT_EQ(format_unwritable_controls_notice(1),
              "1 missing control has a name that the Master's syntax cannot hold; the snippet lists it in a comment "
              "instead.");
    EXPECT_EQ(format_unwritable_controls_notice(1234),
              "1,234 missing controls have names that the Master's syntax cannot hold; the snippet lists them in a "
              "comment instead.");
}

// Runs the same round trip on real data where the corpus is present and is skipped elsewhere. The
// numbers below belong to the corpus content and have to change with it.
TEST(MissingSnippetCorpus, TheRealMasterTakesTheSnippetOfTheRealCharacterModel) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const scan::ScanReport report =
        scan::run_model_scan(*corpus / "models/tf", *corpus / "masters/tf/cfg/sfm_defaultanimationgroups.txt");
    testing::TempDir temp;
    // One report serves both modes, since grouping is a matter of the snippet and not of the scan.
    // Both passes write the same copy in the temporary folder, the second replacing the first.
    for (const SnippetGrouping grouping : {SnippetGrouping::by_type, SnippetGrouping::by_folder}) {
        const MissingSnippet snippet = build_missing_controls_snippet(report, grouping);
        EXPECT_EQ(snippet.missing_count, 61);
        EXPECT_EQ(snippet.case_only_count, 0);
        EXPECT_EQ(snippet.unwritable_count, 0);
        const scan::MasterIndex index =
            check_round_trip(report, snippet, temp.path() / "cfg" / "sfm_defaultanimationgroups.txt");
        // The Master's own groups stay as they were, the new ones come last.
        EXPECT_EQ(index.document.root.children.front().name, "Eyes");
        // Flex controls follow the bones in either mode, so the last group is a Face group: the
        // Unsorted one by type, the one named after the top folder "models" by folder.
        EXPECT_EQ(index.document.root.children.back().name,
                  grouping == SnippetGrouping::by_type ? "Unsorted Face" : "models Face");
    }
}

}  // namespace
}  // namespace korvel::presentation
