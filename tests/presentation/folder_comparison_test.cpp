/*
 * Checks how the comparison of two model folders is shown as text, as JSON and as table rows. Most
 * tests take the sample folders from ModelFolders, run compare_folders on them and format the
 * result; the others build a small result by hand. The sample gives nine pairs in path order,
 * which the tests rely on when they use fixed indices. The JSON helpers read the variant inside a
 * Json value and throw if the type is not the expected one, so a wrong shape ends the test.
 */
#include "presentation/folder_comparison.h"

#include "compare/diff_engine.h"
#include "compare/diff_output.h"
#include "compare/folder_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::presentation {
namespace {

namespace fs = std::filesystem;
using common::Json;
using compare::FolderComparison;
using compare::PairState;
using testing::ModelFolders;

// Returns a reference into the object, so the object must outlive the result. A missing key throws
// and ends the test at once, which saves the callers a check of their own.
const Json& member(const Json& object, std::string_view key) {
    for (const auto& [name, value] : std::get<Json::Object>(object.value())) {
        if (name == key) {
            return value;
        }
    }
    throw std::out_of_range("no member " + std::string(key));
}

// Tells a missing key from one whose value is null, as both occur in the output: old_path can be
// null, while sections may be absent.
bool has_member(const Json& object, std::string_view key) {
    for (const auto& entry : std::get<Json::Object>(object.value())) {
        if (entry.first == key) {
            return true;
        }
    }
    return false;
}

// Keeps the order in which the object stores its members, so comparing the result also checks the
// order of the keys.
std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> names;
    for (const auto& entry : std::get<Json::Object>(object.value())) {
        names.push_back(entry.first);
    }
    return names;
}

// Accepts only a value stored as a 64-bit integer; a count stored as text or as a floating-point
// number throws.
std::int64_t number(const Json& value) { return std::get<std::int64_t>(value.value()); }
std::string text(const Json& value) { return std::get<std::string>(value.value()); }
std::size_t length(const Json& value) { return std::get<Json::Array>(value.value()).size(); }

FolderComparison compared(const ModelFolders& folders) {
    return compare::compare_folders(folders.old_folder(), folders.new_folder());
}

TEST(FolderComparisonText, ListsEveryPairThatIsNotUnchangedThenTheRollup) {
    const ModelFolders folders;
    const FolderComparison comparison = compared(folders);
    // Relative paths use the separator of the platform, so the expected path needs a backslash on
    // Windows and a slash elsewhere.
    const std::string props = fs::path("props/attachment.mdl").make_preferred().string();
    // The state is padded to the ten letters of "unreadable" plus two spaces. Index 8 is
    // tables_cut.mdl, the last of the nine pairs by path; the three unchanged pairs count for the
    // index although they have no line. Its problem text is taken from the result, so only its
    // place in the line is checked. The counts use the minus sign U+2212, not a hyphen.
    EXPECT_EQ(format_folder_comparison_text(comparison),
              "added       added.mdl\n"
              "changed     bone_renamed.mdl  bones +1 \u22121, hierarchy ~1, procedural +1 \u22121, attachments ~1, "
              "hitboxes ~1, ik_chains ~1\n"
              "changed     " +
                  props +
                  "  attachments \u22121\n"
                  "removed     removed.mdl\n"
                  "unreadable  short.mdl  new model " +
                  (folders.new_folder() / "short.mdl").string() +
                  " could not be read: bones: File is only 100 bytes; need at least 164 to read the bone table header "
                  "fields\n"
                  "unreadable  tables_cut.mdl  " +
                  comparison.pairs[8].problem +
                  "\n"
                  "2 changed \u00b7 1 added \u00b7 1 removed \u00b7 3 unchanged \u00b7 2 unreadable\n");
}

TEST(FolderComparisonText, RollupLeavesOutUnreadableWhenThereIsNone) {
    FolderComparison comparison;
    // A new pair starts as unchanged, so one changed pair leaves 1,234 - 1 = 1,233. Numbers from a
    // thousand up get a comma.
    comparison.pairs.resize(1234);
    comparison.pairs[0].state = PairState::changed;
    EXPECT_EQ(format_folder_rollup(comparison), "1 changed \u00b7 0 added \u00b7 0 removed \u00b7 1,233 unchanged");
}

TEST(FolderComparisonText, PairCountsNameOnlyComparableSectionsThatChanged) {
    compare::FolderPair pair;
    // The three numbers are added, removed and changed. Zero counts are left out, so 0, 1, 1200
    // becomes "−1 ~1,200". Hierarchy has nothing to count and hitboxes are not comparable, so
    // neither is named.
    pair.sections = {{compare::SectionKey::bones, compare::SECTION_COMPARABLE, 1, 1, 0},
                     {compare::SectionKey::hierarchy, compare::SECTION_COMPARABLE, 0, 0, 0},
                     {compare::SectionKey::hitboxes, compare::SECTION_NOT_COMPARABLE, 0, 0, 0},
                     {compare::SectionKey::attachments, compare::SECTION_COMPARABLE, 0, 1, 1200}};
    EXPECT_EQ(format_pair_counts(pair), "bones +1 \u22121, attachments \u22121 ~1,200");
}

TEST(FolderComparisonJson, HasTheFoldersSummaryAndEveryPair) {
    const ModelFolders folders;
    const FolderComparison comparison = compared(folders);
    const Json document = folder_comparison_to_json(comparison);
    EXPECT_EQ(keys(document), (std::vector<std::string>{"old_folder", "new_folder", "summary", "models"}));
    EXPECT_EQ(text(member(document, "old_folder")), folders.old_folder().string());
    const Json& summary = member(document, "summary");
    EXPECT_EQ(keys(summary), (std::vector<std::string>{"unchanged", "changed", "added", "removed", "unreadable"}));
    EXPECT_EQ(number(member(summary, "unchanged")), 3);
    EXPECT_EQ(number(member(summary, "unreadable")), 2);
    const Json& models = member(document, "models");
    // The loop uses one index for both lists, so the test has to stop here if their lengths
    // differ.
    ASSERT_EQ(length(models), comparison.pairs.size());
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i) {
        const compare::FolderPair& pair = comparison.pairs[i];
        const Json& model = std::get<Json::Array>(models.value())[i];
        SCOPED_TRACE(pair.relative_path);
        EXPECT_EQ(text(member(model, "relative_path")), pair.relative_path);
        EXPECT_EQ(text(member(model, "state")), compare::pair_state_text(pair.state));
        // A path is null exactly when the pair has no file on that side, as for an added model.
        // The key itself is still written.
        EXPECT_EQ(std::holds_alternative<std::nullptr_t>(member(model, "old_path").value()), !pair.old_path);
        // Sections exist only where both models were read and compared, so added, removed and
        // unreadable pairs lack the key instead of having an empty object.
        EXPECT_EQ(has_member(model, "sections"),
                  pair.state == PairState::changed || pair.state == PairState::unchanged);
    }
}

// Every changed pair's section statuses and counts are those of the
// two-model JSON of its files: the lengths of its item lists.
TEST(FolderComparisonJson, SectionCountsEqualTheTwoModelJson) {
    const ModelFolders folders;
    const FolderComparison comparison = compared(folders);
    const Json document = folder_comparison_to_json(comparison);
    const Json& models = member(document, "models");
    int changed = 0;
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i) {
        const compare::FolderPair& pair = comparison.pairs[i];
        if (pair.state != PairState::changed) {
            continue;
        }
        ++changed;
        SCOPED_TRACE(pair.relative_path);
        const Json& sections = member(std::get<Json::Array>(models.value())[i], "sections");
        // This has to be a copy: member returns a reference into the report's JSON, a temporary
        // that is gone when the statement ends.
        const Json two_model =
            member(compare::diff_report_to_jsonable(compare::diff_models(*pair.old_path, *pair.new_path)), "sections");
        // The loop looks up each key in both objects, so the sections must agree first, in order
        // as well.
        ASSERT_EQ(keys(sections), keys(two_model));
        for (const std::string& key : keys(two_model)) {
            const Json& ours = member(sections, key);
            const Json& theirs = member(two_model, key);
            EXPECT_EQ(keys(ours), (std::vector<std::string>{"status", "added", "removed", "changed"}));
            EXPECT_EQ(text(member(ours, "status")), text(member(theirs, "status")));
            for (const char* list : {"added", "removed", "changed"}) {
                // The folder JSON has a number where the two-model JSON has a list of items, so
                // the number must equal the length of the list.
                EXPECT_EQ(number(member(ours, list)), static_cast<std::int64_t>(length(member(theirs, list)))) << key;
            }
        }
    }
    // Makes sure the loop really compared something: bone_renamed.mdl and the attachment model are
    // the two changed pairs.
    EXPECT_EQ(changed, 2);
}

TEST(FolderComparisonJson, ExportsAsJsonByTheEndingInAnyCase) {
    EXPECT_TRUE(exports_as_json("pack.json"));
    EXPECT_TRUE(exports_as_json("pack.JSON"));
    EXPECT_FALSE(exports_as_json("pack.txt"));
    // The ending needs its dot, so a file simply named "json" is exported as text.
    EXPECT_FALSE(exports_as_json("json"));
}

TEST(FolderRows, ShowStatesAndSectionCells) {
    const ModelFolders folders;
    const FolderComparison comparison = compared(folders);
    const std::vector<FolderPairRow> rows = build_folder_rows(comparison);
    const std::vector<TableColumn<FolderColumn>> columns = folder_table_columns();
    // Model and State come before the eleven sections, so a section's column is its place in the
    // section order plus 2. Flex Controls, at place 3, is column 5.
    ASSERT_EQ(columns.size(), 13U);
    EXPECT_EQ(columns[0].heading, "Model");
    EXPECT_EQ(columns[1].heading, "State");
    EXPECT_EQ(columns[5].heading, "Flex Controls");
    const FolderPairRow& renamed = rows[1];
    ASSERT_EQ(renamed.relative_path, "bone_renamed.mdl");
    EXPECT_EQ(cell_text(renamed, columns[1].key), "changed");
    EXPECT_EQ(cell_text(renamed, columns[2].key), "+1 \u22121");
    EXPECT_EQ(cell_text(renamed, columns[3].key), "~1");
    // A section without changes gives an empty cell, not a zero.
    EXPECT_EQ(cell_text(renamed, columns[5].key), "");
    EXPECT_TRUE(renamed.can_open);
    // An added model has no old file to compare with, so its row cannot be opened and its section
    // cells stay empty.
    EXPECT_FALSE(rows[0].can_open);  // added
    EXPECT_EQ(cell_text(rows[0], columns[2].key), "");
}

TEST(FolderRows, SortChangedFirstAndBySectionCounts) {
    const ModelFolders folders;
    const std::vector<FolderPairRow> rows = build_folder_rows(compared(folders));
    std::vector<std::string> order;
    for (const FolderPairRow& row : default_sorted_folder_rows(rows)) {
        order.push_back(row.relative_path + " " + std::string(compare::pair_state_text(row.state)));
    }
    const std::string props = fs::path("props/attachment.mdl").make_preferred().string();
    // The default order is changed, added, removed, unreadable, unchanged, with paths ascending
    // within each state. Unchanged models come last, although the names of some sort before those
    // of others.
    EXPECT_EQ(order,
              (std::vector<std::string>{"bone_renamed.mdl changed", props + " changed", "added.mdl added",
                                        "removed.mdl removed", "short.mdl unreadable", "tables_cut.mdl unreadable",
                                        "letter.mdl unchanged", "rebuilt.mdl unchanged", "same.mdl unchanged"}));
    const FolderColumn bones{FolderColumn::Kind::section, compare::SectionKey::bones};
    // Descending order puts the largest count first. Among the sample pairs only bone_renamed.mdl
    // has bone changes, one added and one removed.
    const std::vector<FolderPairRow> most_bones = sort_folder_rows(rows, bones, true);
    EXPECT_EQ(most_bones.front().relative_path, "bone_renamed.mdl");
    // The model column needs no section, so just the kind is given. Sorted by path in descending
    // order, the last of the nine comes first.
    const std::vector<FolderPairRow> by_path = sort_folder_rows(rows, {FolderColumn::Kind::model}, true);
    EXPECT_EQ(by_path.front().relative_path, "tables_cut.mdl");
}

TEST(FolderRows, SearchPathsAndStatesInAnyCase) {
    const ModelFolders folders;
    const std::vector<FolderPairRow> rows = build_folder_rows(compared(folders));
    // Surrounding spaces are dropped and case is ignored, so this finds the one path that contains
    // "bone_".
    EXPECT_EQ(filter_folder_rows(rows, "  BONE_ ").size(), 1U);
    // No sample path contains this word, so both matches come from the state text.
    EXPECT_EQ(filter_folder_rows(rows, "Unreadable").size(), 2U);
    EXPECT_EQ(filter_folder_rows(rows, "").size(), rows.size());
    EXPECT_EQ(format_folder_footer(2, 1500), "2 shown / 1,500 models");
}

}  // namespace
}  // namespace korvel::presentation
