// The scan presentation: labels and fixed texts, control and model rows with
// their filters and sorts, summaries, footers, navigation and commands.

#include "presentation/scan_rows.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::presentation {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets the entry's model paths, pooled as a scan pools them.
void set_model_paths(scan::ControlEntry& e, const std::vector<std::string_view>& paths) {
    // The entry keeps only the address of this pool, and its path ids mean something only in it.
    // Being static, the pool outlives this call, so entries copied into a report can still resolve
    // their paths later.
    static common::TextPool pool;
    e.texts = &pool;
    // Clearing first lets a second call replace the paths instead of adding to them; the
    // Provenance test relies on this when it gives "Head" a new list.
    e.model_path_ids.clear();
    for (const std::string_view path : paths) {
        e.model_path_ids.push_back(pool.intern_id(path));
    }
}

// The occurrence count is passed in, not derived from the paths, so a test may leave the paths
// empty when it needs only the number. Leaving out the match stands for a scan without a Master,
// which is a different state from Missing.
scan::ControlEntry entry(std::string_view literal, std::string_view type, std::int64_t occurrences,
                         std::vector<std::string_view> paths = {},
                         std::optional<scan::MasterMatch> match = std::nullopt) {
    scan::ControlEntry e;
    e.literal = literal;
    e.control_type = type;
    e.occurrences = occurrences;
    set_model_paths(e, paths);
    e.master_match = match;
    return e;
}

// Keeps row order and duplicates, so "jaw" the bone and "jaw" the flex show up as two items. The
// views own no text: whatever holds the literals must live until the comparison is done.
std::vector<std::string_view> literals(const std::vector<ControlRow>& rows) {
    std::vector<std::string_view> out;
    for (const ControlRow& row : rows) {
        out.push_back(row.literal);
    }
    return out;
}

// Controls as a scan with a Master would list them (literal, then type).
scan::ScanReport master_report() {
    scan::ScanReport report;
    // Three models to agree with the paths a, b and c below, where each occurrence count equals
    // the number of paths listed. Several tests work out their expected rows from these figures,
    // so change them together.
    report.models_found = 3;
    report.controls = {
        entry("Head", "Bone", 2, {"/m/a.mdl", "/m/b.mdl"}, scan::MASTER_MATCH_MISSING),
        entry("jaw", "Bone", 3, {"/m/a.mdl", "/m/b.mdl", "/m/c.mdl"}, scan::MASTER_MATCH_EXACT),
        entry("jaw", "Flex", 1, {"/m/b.mdl"}, scan::MASTER_MATCH_EXACT),
        entry("lowerJaw", "Bone", 2, {"/m/a.mdl", "/m/c.mdl"}, scan::MASTER_MATCH_CASE_ONLY),
        entry("smile", "Flex", 2, {"/m/b.mdl", "/m/c.mdl"}, scan::MASTER_MATCH_MISSING),
    };
    // The bone "jaw" gets two group paths, one two levels deep and one empty. The row test expects
    // a size of 2, so an empty path must still count as a place.
    report.controls[1].master_group_paths = {{"Face", "Mouth"}, {}};
    report.controls[3].master_candidates = {{"LowerJaw", {{"Face"}}}};
    // Group paths are set on a case-only entry on purpose: the row built from it must not present
    // them as exact ones, while the candidate's own paths above must survive.
    report.controls[3].master_group_paths = {{"Face"}};
    // The tallies are written by hand and mirror the five entries: two exact, one case-only, two
    // missing. The summary text is checked against them, so adding an entry means updating this
    // line too.
    report.master_summary = scan::MasterSummary{5, 2, 1, 2};
    return report;
}

TEST(ScanLabels, StatesStatusesAndFilterOptions) {
    // No match value means no Master was compared, and that reads as blank, not as "Missing".
    EXPECT_EQ(match_label(std::nullopt), "");
    EXPECT_EQ(match_label(scan::MASTER_MATCH_EXACT), "Exact");
    EXPECT_EQ(match_label(scan::MASTER_MATCH_CASE_ONLY), "Case mismatch");
    EXPECT_EQ(match_label(scan::MASTER_MATCH_MISSING), "Missing");
    EXPECT_EQ(master_result_display(scan::MASTER_MATCH_EXACT), "Exact \u2014 exact name found");
    EXPECT_EQ(master_result_display(scan::MASTER_MATCH_CASE_ONLY), "Case mismatch \u2014 capitalization differs");
    EXPECT_EQ(master_result_display(scan::MASTER_MATCH_MISSING), "Missing \u2014 not in Master");
    EXPECT_EQ(master_result_display(std::nullopt), "");

    // Each option is tried against the three match states. The last row holds text that is no
    // known option: it must let nothing through, not fall back to showing everything.
    struct Case {
        std::string_view option;
        bool exact, case_only, missing;
    };
    for (const Case& c : std::vector<Case>{{"Missing + case mismatch", false, true, true},
                                           {"Missing", false, false, true},
                                           {"Case mismatch", false, true, false},
                                           {"Exact", true, false, false},
                                           {"All controls", true, true, true},
                                           {"Something else", false, false, false}}) {
        EXPECT_EQ(master_filter_allows(scan::MASTER_MATCH_EXACT, c.option), c.exact) << c.option;
        EXPECT_EQ(master_filter_allows(scan::MASTER_MATCH_CASE_ONLY, c.option), c.case_only) << c.option;
        EXPECT_EQ(master_filter_allows(scan::MASTER_MATCH_MISSING, c.option), c.missing) << c.option;
    }
    // The default has to be the first option listed. Its effect shows in the filter test below,
    // where a call without arguments hides the exact matches.
    EXPECT_EQ(master_filter_options().front().option, MASTER_FILTER_DEFAULT);

    const std::vector<std::tuple<scan::ParseStatus, std::string_view, std::string_view>> statuses = {
        {scan::PARSE_STATUS_OK, "Complete", ""},
        {scan::PARSE_STATUS_INCOMPLETE, "Incomplete", "Flex data unavailable"},
        {scan::PARSE_STATUS_UNSUPPORTED_VERSION, "Unsupported", "Unsupported MDL version"},
        {scan::PARSE_STATUS_FAILED, "Failed", "Read failed"},
    };
    for (const auto& [status, label, issue] : statuses) {
        EXPECT_EQ(model_status_label(status), label);
        EXPECT_EQ(model_issue_label(status), issue);
    }
}

TEST(ScanLabels, MasterOutsideItsUsualFolder) {
    // Windows paths go in as plain text because a filesystem path on Linux treats a backslash as
    // an ordinary character and would not split them into folders. The capitals check that the
    // file name is compared without regard to case.
    EXPECT_TRUE(master_path_outside_conventional_location(
        std::string_view("C:\\Users\\x\\Desktop\\SFM_DefaultAnimationGroups.TXT")));
    // Here the folder is capitalized as well, and "CFG" under usermod must still count as the
    // usual place.
    EXPECT_FALSE(master_path_outside_conventional_location(
        std::string_view("C:\\game\\usermod\\CFG\\SFM_DefaultAnimationGroups.TXT")));
    EXPECT_FALSE(
        master_path_outside_conventional_location(fs::path("/sfm/game/usermod/cfg/sfm_defaultanimationgroups.txt")));
    EXPECT_TRUE(master_path_outside_conventional_location(fs::path("/home/x/sfm_defaultanimationgroups.txt")));
    // A file directly under the drive root has no parent folder names to compare, and must still
    // be reported as outside.
    EXPECT_TRUE(master_path_outside_conventional_location(std::string_view("C:\\sfm_defaultanimationgroups.txt")));
    // A file with a different name is not reported wherever it lies; the check concerns only the
    // standard file name.
    EXPECT_FALSE(master_path_outside_conventional_location(std::string_view("C:\\Users\\x\\my_groups.txt")));
}

TEST(ScanTexts, StatusSummariesFootersAndHeadings) {
    EXPECT_EQ(format_scanning_status(1234, 5000), "Scanning models\u2026 1,234 / 5,000");
    // Zero counts alone are ambiguous, so the first argument separates "not scanned yet" from
    // "scanned, nothing there". After a scan, the model count is looked at before the control
    // count, and one control is enough to make the text empty.
    EXPECT_EQ(scan_result_empty_text(false, 0, 0), EMPTY_BEFORE_SCAN);
    EXPECT_EQ(scan_result_empty_text(true, 0, 0), "No .mdl files were found in the selected folder.");
    EXPECT_EQ(scan_result_empty_text(true, 2, 0), "No bone or flex controls found.");
    EXPECT_EQ(scan_result_empty_text(true, 2, 1), "");
    EXPECT_EQ(format_model_read_issues_summary(0, 0, 0), "");
    EXPECT_EQ(format_model_read_issues_summary(1, 0, 0), "1 model read issue");
    // The three counts are summed before the wording is chosen: 2 + 1 + 0 gives 3 and the plural.
    // A sum of 0 gives no text at all, and only a sum of 1 gives the singular.
    EXPECT_EQ(format_model_read_issues_summary(2, 1, 0), "3 model read issues");
    EXPECT_EQ(format_model_read_issues_summary(0, 0, 1234), "1234 model read issues");
    EXPECT_EQ(format_found_in(1234, 5000), "1,234 of 5,000 models");
    // The noun belongs to the total and stays plural even for one model.
    EXPECT_EQ(format_found_in(1, 1), "1 of 1 models");
    // The last argument says whether the list is narrowed to one model, or to one control for the
    // models footer. It changes the wording only; the two numbers are printed the same way.
    EXPECT_EQ(format_controls_count_footer(3, 1234, false), "3 shown / 1,234 total controls");
    EXPECT_EQ(format_controls_count_footer(3, 40, true), "3 shown / 40 controls in this model");
    EXPECT_EQ(format_models_count_footer(1000, 1000, false), "1,000 shown / 1,000 total models");
    EXPECT_EQ(format_models_count_footer(2, 7, true), "2 shown / 7 models containing this control");
    EXPECT_EQ(format_controls_scope_header("sub/hero.mdl"), "Controls in sub/hero.mdl");
    EXPECT_EQ(format_models_scope_header("jaw"), "Models containing \"jaw\"");
    EXPECT_EQ(controls_tab_label(false), "Controls Found");
    EXPECT_EQ(controls_tab_label(true), "Model Controls");
    EXPECT_EQ(models_tab_label(false), "Models Scanned");
    EXPECT_EQ(models_tab_label(true), "Models with Control");
    // The expected heights fit 332 plus 8 per model, held between 380 and 520. Six models give
    // 380, 7 give 388 and 23 give 516; 24 would give 524 and are cut to 520. The pairs sit on both
    // sides of each limit, and the width stays at 1020.
    for (const auto& [models, height] :
         std::vector<std::pair<int, int>>{{0, 380}, {6, 380}, {7, 388}, {23, 516}, {24, 520}, {100, 520}}) {
        EXPECT_EQ(control_details_dialog_size(models), (std::pair<int, int>{1020, height})) << models;
    }
}

TEST(ScanTexts, SummaryLinesAndColumns) {
    // This report has no Master summary, so only the emphasized line of counts may appear. One
    // control also checks the singular next to a plural model count.
    scan::ScanReport report;
    report.models_found = 1234;
    report.controls = {entry("jaw", "Bone", 1)};
    const auto lines = build_scan_summary_lines(report, false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "1,234 models \u00b7 1 unique control");
    EXPECT_TRUE(lines[0].emphasized);

    const scan::ScanReport with_master = master_report();
    const auto master_lines = build_scan_summary_lines(with_master, false);
    ASSERT_EQ(master_lines.size(), 2u);
    // Unique means literal together with type: "jaw" as a bone and "jaw" as a flex count as two,
    // which makes five.
    EXPECT_EQ(master_lines[0].text, "3 models \u00b7 5 unique controls");
    EXPECT_EQ(master_lines[1].text, "Master check: 2 Missing \u00b7 1 Case mismatch \u00b7 2 Exact");
    EXPECT_FALSE(master_lines[1].emphasized);

    scan::ScanReport single;
    single.models_found = 1;
    EXPECT_TRUE(is_single_model_result(single));
    EXPECT_THAT(build_scan_summary_lines(single, true), IsEmpty());

    // Collecting the keys checks the order of the columns as well as their presence. With the
    // flags the other way round, occurrences and match both drop out and two columns remain.
    std::vector<std::string_view> keys;
    for (const TableColumn<ControlColumn>& column : control_table_columns(false, true)) {
        keys.push_back(column_key_text(column.key));
    }
    EXPECT_THAT(keys, ElementsAre("literal", "control_type", "occurrences", "match"));
    EXPECT_EQ(control_table_columns(true, false).size(), 2u);
    EXPECT_EQ(control_table_columns(false, true)[3].heading, "Master Result");
}

TEST(ControlRows, CarryTheEntryAndOnlyExactGroupPaths) {
    // Rows follow the report's order, so the indexes used below are those of the controls in
    // master_report.
    const scan::ScanReport report = master_report();
    const auto rows = build_control_rows(report);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(match_label(rows[1].master_match), "Exact");
    EXPECT_EQ(rows[1].master_exact_group_paths.size(), 2u);
    // The entry stores ids into the text pool; the row must already hold the paths as text.
    EXPECT_THAT(rows[1].model_paths, ElementsAre("/m/a.mdl", "/m/b.mdl", "/m/c.mdl"));
    EXPECT_EQ(match_label(rows[3].master_match), "Case mismatch");
    EXPECT_THAT(rows[3].case_only_variants(), ElementsAre("LowerJaw"));
    // Each candidate pairs the Master's own spelling with the groups it sits in, so a mismatch can
    // be shown beside the name it nearly matched.
    const auto candidate_paths = rows[3].case_only_group_paths();
    ASSERT_EQ(candidate_paths.size(), 1u);
    EXPECT_EQ(candidate_paths[0].first, "LowerJaw");
    EXPECT_THAT(candidate_paths[0].second, ElementsAre(scan::GroupPath{"Face"}));
    // This control did carry a group path in the report. It is dropped because the match is
    // case-only.
    EXPECT_TRUE(rows[3].master_exact_group_paths.empty());
}

TEST(ControlRows, FilterBySearchTypeMasterStateAndModel) {
    const scan::ScanReport report = master_report();
    const auto rows = build_control_rows(report);
    // A search of blanks alone is trimmed to nothing and filters nothing.
    EXPECT_THAT(literals(filter_control_rows(rows, "   ", true, true, "All controls")),
                ElementsAre("Head", "jaw", "jaw", "lowerJaw", "smile"));
    // The search is trimmed, ignores case and matches inside the literal, so "  JAW " also finds
    // "lowerJaw".
    EXPECT_THAT(literals(filter_control_rows(rows, "  JAW ", true, true, "All controls")),
                ElementsAre("jaw", "jaw", "lowerJaw"));
    EXPECT_THAT(literals(filter_control_rows(rows)), ElementsAre("Head", "lowerJaw", "smile"));
    EXPECT_THAT(literals(filter_control_rows(rows, "", true, true, "Exact")), ElementsAre("jaw", "jaw"));
    // The two flags switch bones and flexes separately: without bones, of the two "jaw" rows only
    // the flex is left.
    EXPECT_THAT(literals(filter_control_rows(rows, "", false, true, "All controls")), ElementsAre("jaw", "smile"));
    EXPECT_THAT(literals(filter_control_rows(rows, "", true, false, "All controls")),
                ElementsAre("Head", "jaw", "lowerJaw"));
    // Narrowing to one model goes by each row's model paths. "Head" and the flex "jaw" are not in
    // c.mdl, so both fall out.
    EXPECT_THAT(literals(filter_control_rows(rows, "", true, true, "All controls", fs::path("/m/c.mdl"))),
                ElementsAre("jaw", "lowerJaw", "smile"));
    EXPECT_THAT(filter_control_rows(rows, "", true, true, "Nonsense"), IsEmpty());

    // Without a Master the rows have no match state. The default option, which hides exact matches
    // elsewhere, must then hide nothing, or such a scan would look empty.
    scan::ScanReport plain;
    plain.models_found = 2;
    plain.controls = {entry("a", "Bone", 1), entry("\u00c4rmel", "Flex", 2)};
    const auto unicode_rows = build_control_rows(plain);
    EXPECT_THAT(literals(filter_control_rows(unicode_rows, "\u00c4RM")), ElementsAre("\u00c4rmel"));
    // Folding only ASCII letters would fail here, since the capital and small a with umlaut differ
    // outside that range.
    EXPECT_THAT(literals(filter_control_rows(unicode_rows, "\u00e4rm")), ElementsAre("\u00c4rmel"));
    for (const MasterFilterOption& option : master_filter_options()) {
        const auto plain_rows = build_control_rows(plain);
        EXPECT_EQ(filter_control_rows(plain_rows, "", true, true, option.option).size(), 2u);
    }
}

TEST(ControlRows, SortsAreStableInBothDirections) {
    const scan::ScanReport report = master_report();
    const auto rows = build_control_rows(report);
    // The counts run 3, 2, 2, 2, 1, and the three equal rows keep their incoming order. Sorting
    // upwards and then flipping the list would turn them into smile, lowerJaw, Head.
    EXPECT_THAT(literals(sort_control_rows(rows, ControlColumn::occurrences, true)),
                ElementsAre("jaw", "Head", "lowerJaw", "smile", "jaw"));
    // For this column, leaving the direction out also puts the highest count first.
    EXPECT_THAT(literals(sort_control_rows(rows, ControlColumn::occurrences)),
                ElementsAre("jaw", "Head", "lowerJaw", "smile", "jaw"));
    // The states come in the alphabetical order of their labels: Case mismatch, Exact, Missing.
    EXPECT_THAT(literals(sort_control_rows(rows, ControlColumn::match)),
                ElementsAre("lowerJaw", "jaw", "jaw", "Head", "smile"));
    EXPECT_THAT(literals(sort_control_rows(rows, ControlColumn::control_type, true)),
                ElementsAre("jaw", "smile", "Head", "jaw", "lowerJaw"));
    EXPECT_THAT(literals(sort_control_rows(rows, ControlColumn::literal, true)),
                ElementsAre("smile", "lowerJaw", "jaw", "jaw", "Head"));
    // A value outside the enum leaves the rows in their incoming order, even with reverse set.
    EXPECT_THAT(literals(sort_control_rows(rows, static_cast<ControlColumn>(99), true)),
                ElementsAre("Head", "jaw", "jaw", "lowerJaw", "smile"));
    const auto by_default = default_sorted_control_rows(rows);
    EXPECT_THAT(literals(by_default), ElementsAre("jaw", "Head", "lowerJaw", "smile", "jaw"));
    // Both "jaw" rows carry the same literal, so the type is needed to show that the one with 3
    // occurrences leads.
    EXPECT_EQ(by_default[0].control_type, "Bone");
    // Newlines go between the literals and not after the last one.
    EXPECT_EQ(rows_to_clipboard_literals({rows[0], rows[4]}), "Head\nsmile");
    EXPECT_EQ(rows_to_clipboard_literals({}), "");
}

TEST(ModelRows, ShowUnavailableValuesAndRelativePaths) {
    testing::TempDir temp;
    const fs::path root = temp.path() / "models";
    // Only the folders are created. The model files named below do not exist on disk, so their
    // rows have to come from the report's fields.
    fs::create_directories(root / "sub");
    scan::ScanReport report;
    report.target = root;
    report.models_found = 3;
    scan::ScannedModel ok{root / "sub" / "Hero.mdl", scan::PARSE_STATUS_OK, "ok", 49, 80, 50, 130, {}};
    // The flex count of 0 stands for unread data, not for a model without flexes, and the total of
    // 12 covers bones alone. The row must therefore show the bones but a dash for the other two.
    scan::ScannedModel incomplete{root / "b.mdl", scan::PARSE_STATUS_INCOMPLETE, "flexes:truncated", 48, 12, 0, 12, {}};
    scan::ScannedModel failed{
        root / "c.mdl", scan::PARSE_STATUS_FAILED, "bones: not an MDL", std::nullopt, 0, 0, 0, {}};
    report.models = {ok, incomplete, failed};

    const auto rows = build_model_rows(report);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].relative_path, (fs::path("sub") / "Hero.mdl").string());
    EXPECT_EQ(rows[0].version, "v49");
    EXPECT_EQ(rows[0].control_count, "130");
    EXPECT_EQ(rows[0].issue_label, "");
    EXPECT_EQ(rows[1].bone_count, "12");
    EXPECT_EQ(rows[1].flex_count, "\u2014");
    EXPECT_EQ(rows[1].control_count, "\u2014");
    EXPECT_EQ(rows[1].issue_label, "Flex data unavailable");
    EXPECT_EQ(rows[2].version, "\u2014");
    // A failed read leaves zeros in the model, and printing them would claim a model with no
    // bones.
    EXPECT_EQ(rows[2].bone_count, "\u2014");
    EXPECT_EQ(rows[2].issue_label, "Read failed");
    EXPECT_TRUE(any_model_rows_have_issue(rows));
    EXPECT_FALSE(any_model_rows_have_issue({rows[0]}));

    EXPECT_EQ(filter_model_rows(rows, " HERO ").size(), 1u);
    EXPECT_EQ(filter_model_rows(rows, "", std::vector<fs::path>{root / "c.mdl"}).front().path, root / "c.mdl");
    // An empty list of paths keeps no row, unlike a missing list, which sets no limit.
    EXPECT_THAT(filter_model_rows(rows, "", std::vector<fs::path>{}), IsEmpty());
    // Descending order puts the unavailable row ahead of the highest number, the mirror of
    // ascending order, where it comes last.
    const auto by_bones = sort_model_rows(rows, ModelColumn::bone_count, true);
    EXPECT_EQ(by_bones[0].bone_count, "\u2014");
    EXPECT_EQ(by_bones[1].bone_count, "80");
    EXPECT_EQ(sort_model_rows(rows, static_cast<ModelColumn>(99))[0].path, rows[0].path);

    report.target = root / "sub" / "Hero.mdl";  // a single-file scan: no display root
    EXPECT_EQ(build_model_rows(report)[0].relative_path, (root / "sub" / "Hero.mdl").string());
}

ModelRow model_row(std::string path, std::string version, std::string bones) {
    ModelRow row;
    // The path is copied here before the next line moves from it; swapping the two would leave
    // this field with a moved-from string. The bone text below is likewise moved only at its last
    // use.
    row.path = path;
    row.relative_path = std::move(path);
    row.version = std::move(version);
    row.bone_count = bones;
    row.flex_count = bones;
    row.control_count = std::move(bones);
    return row;
}

std::vector<std::string> relative_paths(const std::vector<ModelRow>& rows) {
    std::vector<std::string> out;
    for (const ModelRow& row : rows) {
        out.push_back(row.relative_path);
    }
    return out;
}

TEST(ModelRows, CountsAndVersionsSortAsNumbersWithUnavailableLast) {
    const std::string none(UNAVAILABLE);
    // The values are picked so that sorting as text would fail: "118" would come before "73" and
    // "8", and "v1234" before "v48". Rows c and e share the count 8 to show how ties are kept.
    const std::vector<ModelRow> rows = {model_row("a", "v49", "118"), model_row("b", none, none),
                                        model_row("c", "v7", "8"), model_row("d", "v48", "73"),
                                        model_row("e", "v1234", "8")};
    struct Case {
        ModelColumn column;
        bool reverse;
        std::vector<std::string> expected;
    };
    // As numbers the counts run 8, 8, 73, 118, giving c, e, d, a, with the unavailable b at the
    // end. The versions run 7, 48, 49, 1234, giving c, d, a, e, b.
    const std::vector<Case> cases = {
        {ModelColumn::bone_count, false, {"c", "e", "d", "a", "b"}},
        {ModelColumn::flex_count, false, {"c", "e", "d", "a", "b"}},
        {ModelColumn::control_count, false, {"c", "e", "d", "a", "b"}},
        // Reversed, equal counts keep their incoming order.
        {ModelColumn::control_count, true, {"b", "a", "d", "c", "e"}},
        {ModelColumn::version, false, {"c", "d", "a", "e", "b"}},
        {ModelColumn::relative_path, true, {"e", "d", "c", "b", "a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(relative_paths(sort_model_rows(rows, c.column, c.reverse)), c.expected) << column_key_text(c.column);
    }
}

TEST(ModelRows, AControlScopeKeepsExactlyItsModelsInRowOrder) {
    std::vector<ModelRow> rows;
    std::vector<std::string> held;  // every third model
    for (int m = 0; m < 3000; ++m) {
        rows.push_back(model_row("/lib/m" + std::to_string(m) + ".mdl", "v49", "1"));
        if (m % 3 == 0) {
            held.push_back(rows.back().path.string());
        }
    }
    // These views point into held, which must not change from here on. Text order differs from row
    // order, as "/lib/m12.mdl" sorts before "/lib/m3.mdl", so the result can follow the rows only
    // if the filter walks them and not this list.
    std::vector<std::string_view> sorted(held.begin(), held.end());
    std::sort(sorted.begin(), sorted.end());
    const auto kept = filter_model_row_refs(rows, "", std::span<const std::string_view>(sorted));
    ASSERT_EQ(kept.size(), held.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // Comparing addresses proves that the result refers to the caller's own rows and not to
        // copies. It is therefore valid only while that vector stays alive and is not reallocated.
        EXPECT_EQ(kept[i], &rows[i * 3]);
    }
    // 2997 is 3 times 999, so the model is within the scope, and the capital M checks that the
    // search ignores case here too.
    const auto searched = filter_model_row_refs(rows, "M2997", std::span<const std::string_view>(sorted));
    ASSERT_EQ(searched.size(), 1u);
    EXPECT_EQ(searched.front()->relative_path, "/lib/m2997.mdl");
    EXPECT_EQ(filter_model_row_refs(rows, "", std::nullopt).size(), rows.size());
}

TEST(Provenance, ModelsOfAControlAndControlsOfAModel) {
    scan::ScanReport report = master_report();
    // The paths are stored in reverse so that the sorted result below cannot come from the stored
    // order.
    set_model_paths(report.controls[0], {"/m/b.mdl", "/m/a.mdl"});
    EXPECT_THAT(models_containing_control(report, "Head", "Bone"), ElementsAre("/m/a.mdl", "/m/b.mdl"));
    // The literal exists but only as a bone; the type is part of the lookup.
    EXPECT_THAT(models_containing_control(report, "Head", "Flex"), IsEmpty());
    auto texts = std::make_shared<common::TextPool>();
    auto facts = std::make_shared<scan::ModelControlFacts>();
    // The facts share ownership of the pool, since the ids they hold can be read only through it.
    facts->texts = texts;
    facts->bone_names = {texts->intern_id("jaw")};
    facts->flex_controls = {scan::FlexControlFacts{texts->intern_id("jaw")}};
    // Each item is an index plus the kind that says which list it points into. Both indexes are 0,
    // yet one means the first bone name and the other the first flex control, so the same literal
    // yields two identities.
    facts->control_order = {{0, scan::ControlKind::bone}, {0, scan::ControlKind::flex}};
    const scan::ScannedModel model{"/m/a.mdl", scan::PARSE_STATUS_OK, "ok", 49, 1, 1, 2, facts};
    report.models = {model};
    EXPECT_THAT(controls_in_model(report, "/m/a.mdl"),
                ElementsAre(scan::ControlIdentity{"jaw", "Bone"}, scan::ControlIdentity{"jaw", "Flex"}));
    EXPECT_THAT(controls_in_model(report, "/m/z.mdl"), IsEmpty());
}

TEST(Provenance, SingleModelSummaries) {
    EXPECT_THAT(format_single_model_summary({"/m/hero.mdl", scan::PARSE_STATUS_OK, "ok", 49, 80, 50, 130, {}}),
                ElementsAre("hero.mdl", "MDL v49", "80 bones \u00b7 50 flex controls \u00b7 130 total controls"));
    // With the flex data unread, the line leaves out the total as well, because 7 would count
    // bones alone.
    EXPECT_THAT(
        format_single_model_summary(
            {"/m/hero.mdl", scan::PARSE_STATUS_INCOMPLETE, "flexes:truncated", 48, 7, 0, 7, {}}),
        ElementsAre("hero.mdl", "MDL v48", "7 bones \u00b7 flex controls unavailable", "Flex data unavailable"));
    // A failed model adds the reader's own message as a last line, which the incomplete one above
    // does not.
    EXPECT_THAT(format_single_model_summary(
                    {"/m/x.mdl", scan::PARSE_STATUS_FAILED, "bones: too short", std::nullopt, 0, 0, 0, {}}),
                ElementsAre("x.mdl", "MDL version unknown", "Read failed", "bones: too short"));
}

TEST(ScanTexts, FoldersNotReadAndAScannedFolderThatCannotBeRead) {
    EXPECT_EQ(format_unread_folders_summary(0), "");
    EXPECT_EQ(format_unread_folders_summary(1), "1 folder not read");
    EXPECT_EQ(format_unread_folders_summary(1200), "1,200 folders not read");

    scan::ScanReport report;
    report.target = fs::path("/m");
    EXPECT_EQ(unreadable_target_text(report), std::nullopt);
    report.unread_folders = {{"/m/sub", "Permission denied"}};
    EXPECT_EQ(unreadable_target_text(report), std::nullopt);  // a subfolder: the result stands
    // Now the scanned folder itself is on the list. It comes second, so the lookup must go past
    // the subfolder's entry, and it must return the reason belonging to this folder.
    report.unread_folders.emplace_back("/m", "Permission denied");
    EXPECT_EQ(unreadable_target_text(report), "Could not read the folder: Permission denied");
}

TEST(ScanTexts, PathsWithinTheScannedFolder) {
    const fs::path root = fs::path("/lib") / "models";
    // The comparison goes by whole path components: "/lib/models" is a text prefix of
    // "/lib/models2/a.mdl" but not its parent. When the path is not below the root, or equals it,
    // the full path is shown, so the result is not left empty.
    const struct {
        fs::path path;
        std::optional<fs::path> root;
        fs::path shown;
    } cases[] = {
        {root / "tf" / "scout.mdl", root, fs::path("tf") / "scout.mdl"},
        {root / "scout.mdl", root, "scout.mdl"},
        {fs::path("/elsewhere") / "scout.mdl", root, fs::path("/elsewhere") / "scout.mdl"},
        {fs::path("/lib") / "models2" / "a.mdl", root, fs::path("/lib") / "models2" / "a.mdl"},  // not below it
        {root / "tf" / "scout.mdl", std::nullopt, root / "tf" / "scout.mdl"},
        {root / "scout.mdl", root / "scout.mdl", root / "scout.mdl"},  // a single model scanned
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_within_scan(c.path, c.root), c.shown.string()) << c.path;
    }
}

TEST(ShowInFolder, AFailureNamesThePlatformsFileManager) {
    // The platform is an argument and not taken from the build, so both wordings can be checked on
    // either system.
    EXPECT_EQ(show_in_folder_failure_text(common::Platform::windows), "Could not open File Explorer:");
    EXPECT_EQ(show_in_folder_failure_text(common::Platform::linux), "Could not open the file manager:");
}

TEST(ShowInFolder, BuildsThePlatformsArgumentVector) {
    // Explorer expects the switch and the path joined by a comma in a single argument, and then
    // selects the file in its folder.
    EXPECT_THAT(show_in_folder_command("C:\\models\\hero.mdl", common::Platform::windows),
                ElementsAre("explorer", "/select,C:\\models\\hero.mdl"));
    // xdg-open would open the model itself with whatever program handles it, so it is given the
    // parent folder. The space in the file name checks that the name is cut off whole.
    EXPECT_THAT(show_in_folder_command("/home/u/models/hero one.mdl", common::Platform::linux),
                ElementsAre("xdg-open", "/home/u/models"));
}

}  // namespace
}  // namespace korvel::presentation
