/*
 * Checks the audit that compares the bone and flex names of a folder of models with the controls
 * listed in a Master text file. The tests that need files build an AuditFixture, run
 * run_master_audit on it and follow the one report into the text formatter, the TSV writers and
 * the table rows, so their expected numbers all come from the same four small models. Another test
 * feeds a MasterAuditor model by model and requires the same printed result. The rest cover the
 * status texts and the guard against overlapping scans. Changing the fixture therefore shifts
 * expected values in nearly every report test.
 */
#include "common/path_text.h"
#include "scan/audit.h"
#include "scan/audit_table.h"
#include "scan/read_ahead.h"

#include "fixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvel::scan {
namespace {

namespace fs = std::filesystem;
using fixtures::bone;
using fixtures::controller;
using fixtures::mono;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ModelSpec;

// Binary mode keeps "\r\n" as written, which the TSV comparisons rely on. A file that cannot be
// opened gives an empty string, so the comparison fails instead of this helper.
std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A Master, and a folder with a complete model, an unsupported one and a
// broken one.
struct AuditFixture {
    testing::TempDir dir;
    fs::path master;
    fs::path models;

    AuditFixture() {
        // Jaw_Open and JAW_OPEN differ from the model's jaw_open only in case, which produces the
        // case-only match. blink stands in two groups, so a single name touches two group paths.
        master = dir.file("master.txt", R"(r {
            control root
            Face { control Jaw_Open control JAW_OPEN control blink }
            Eyes { control blink }
        })");
        models = dir.path() / "models";
        ModelSpec face;
        // root appears twice to show that hits count declarations, not distinct names. The last
        // name has 41 characters, more than the literal column of the text report holds.
        face.bones = {bone("root"), bone("root", 0), bone("jaw_open", 0),
                      bone("a_bone_with_a_name_longer_than_thirty_two", 0)};
        face.flexcontrollers = {controller("c")};
        // The audit goes by these UI names: the controller c is not in the Master either, yet it
        // is never reported as a miss.
        face.flexcontrollerui = {mono("blink", 0), mono("smile", 0), mono("blink", 0)};
        (void)dir.file("models/a.mdl", testing::build_model(face));
        ModelSpec plain;
        // The tab inside the name forces quoting in the TSV output.
        plain.bones = {bone("root"), bone("tail\tend", 0)};
        (void)dir.file("models/b.mdl", testing::build_model(plain));
        // Same bones as b.mdl, so if an unsupported model were counted, tail\tend would show two
        // occurrences instead of one.
        ModelSpec old = plain;
        old.version = 45;
        (void)dir.file("models/c.mdl", testing::build_model(old));
        (void)dir.file("models/d.mdl", "tiny");
    }
};

TEST(Audit, MissesCaseOnlyAndStatistics) {
    const AuditFixture fixture;
    const AuditReport report = run_master_audit(fixture.master, fixture.models);
    EXPECT_EQ(report.master_path, fixture.master);
    EXPECT_EQ(report.models_found, 4);
    EXPECT_EQ(report.models_complete, 2);
    EXPECT_EQ(report.models_unsupported, 1);
    EXPECT_EQ(report.models_failed, 1);
    // Of the four models found, the unsupported and the failed one do not count as scanned.
    EXPECT_EQ(report.models_scanned(), 2);

    std::vector<std::string> misses;
    for (const auto& miss : report.misses) {
        misses.push_back(miss.literal + "/" + miss.control_type + "/" + std::to_string(miss.occurrences));
    }
    // Misses are ordered by literal, not by their place in the model, where jaw_open comes before
    // the long name. jaw_open is listed although the Master has it in other case, because only an
    // exact match classifies a name.
    EXPECT_THAT(misses, ElementsAre("a_bone_with_a_name_longer_than_thirty_two/Bone/1", "jaw_open/Bone/1",
                                    "smile/Flex/1", "tail\tend/Bone/1"));
    EXPECT_THAT(report.misses[1].model_paths, ElementsAre(fixture.models / "a.mdl"));
    ASSERT_EQ(report.case_only.size(), 1U);
    const CaseOnlyMatch& jaw = report.case_only[0];
    EXPECT_EQ(jaw.literal, "jaw_open");
    EXPECT_THAT(jaw.master_variants, ElementsAre("Jaw_Open", "JAW_OPEN"));
    // One entry for each variant. The second member is a list of paths, and each path is itself a
    // list of group names.
    ASSERT_EQ(jaw.variant_group_paths.size(), 2U);
    EXPECT_THAT(jaw.variant_group_paths[1].second, ElementsAre(ElementsAre("Face")));

    // Every model found has a row, in file order, including those that could not be read: index 0
    // is a.mdl and index 3 is d.mdl.
    ASSERT_EQ(report.per_model_stats.size(), 4U);
    const ModelStats& a = report.per_model_stats[0];
    // The 4 bones split into 2 hits for root and 2 unclassified, jaw_open and the long name. The 3
    // flex entries split the same way into blink twice and smile once.
    EXPECT_EQ(a.bone_count, 4);
    EXPECT_EQ(a.master_bone_hits, 2);  // root declared twice in the model
    EXPECT_EQ(a.unclassified_bone_count, 2);
    EXPECT_EQ(a.flex_ui_count, 3);
    EXPECT_EQ(a.master_flex_hits, 2);
    EXPECT_EQ(a.unclassified_flex_count, 1);
    // root (the root block), blink in Face and Eyes; the case-only jaw_open touches nothing.
    EXPECT_EQ(a.master_group_paths_touched, 3);
    const ModelStats& failed = report.per_model_stats[3];
    EXPECT_EQ(failed.status, PARSE_STATUS_FAILED);
    EXPECT_EQ(failed.bone_count + failed.master_bone_hits + failed.master_group_paths_touched, 0);
}

TEST(Audit, IncrementalAuditorMatchesTheLoop) {
    const AuditFixture fixture;
    auto index = std::make_shared<const MasterIndex>(load_master_index(fixture.master));
    MasterAuditor auditor(index);
    // Unreadable models are added as well: report_or_failure gives the auditor something to count
    // for d.mdl, as the totals must match the loop's.
    for (const auto& path : discover_mdl_targets(fixture.models)) {
        const mdl::ModelFile model = mdl::load_model_file(path);
        // The model and this arena end with each turn of the loop, before build_report runs, so
        // nothing the auditor keeps may point into them.
        common::TextArena decoded;
        auditor.add_model(report_or_failure(model, decoded));
    }
    const AuditReport incremental = auditor.build_report(fixture.master);
    const AuditReport looped = run_master_audit(fixture.master, fixture.models);
    // The true argument adds the case-only section, so that part is compared too.
    EXPECT_EQ(format_audit_report(incremental, true), format_audit_report(looped, true));
}

TEST(Audit, TextReport) {
    const AuditFixture fixture;
    const AuditReport report = run_master_audit(fixture.master, fixture.models);
    // The folder with its separator, as the reports join a model to it.
    const std::string models = common::path_text(fixture.models / "");
    // A literal longer than its column is not cut; it pushes the rest of its row to the right. A
    // tab counts as one character, so tail\tend is padded like jaw_open. The text ends without a
    // line break.
    const std::string expected =
        "Master: " + fixture.master.string() +
        "\n"
        "Models found: 4\n"
        "Models complete: 2\n"
        "Models incomplete: 0\n"
        "Models unsupported: 1\n"
        "Models failed: 1\n"
        "\n"
        "Unclassified controls: 4 unique\n"
        "\n"
        "Literal                          Type     Occurrences\n"
        "-----------------------------------------------------\n"
        "a_bone_with_a_name_longer_than_thirty_two Bone               1\n"
        "jaw_open                         Bone               1\n"
        "smile                            Flex               1\n"
        "tail\tend                         Bone               1\n"
        "\n"
        "Unsupported-version models (intact, not yet extractable -- distinct from parse failures):\n"
        "  " +
        models +
        "c.mdl: bones: Bone extraction is only supported for MDL versions {44, 46, 48, 49} in this "
        "milestone; this file is v45\n"
        "\n"
        "Failed models:\n"
        "  " +
        models + "d.mdl: bones: File is only 4 bytes; the verified header region needs 80";
    EXPECT_EQ(format_audit_report(report), expected);
    // The flag only appends a section; everything before it stays identical.
    EXPECT_EQ(format_audit_report(report, true),
              expected +
                  "\n\nCase-only Master variants (diagnostic only, still unclassified):\n"
                  "  'jaw_open' (Bone) ~ Jaw_Open, JAW_OPEN");
}

TEST(Audit, TsvFiles) {
    const AuditFixture fixture;
    const AuditReport report = run_master_audit(fixture.master, fixture.models);
    const fs::path out = fixture.dir.path();
    write_misses_tsv(report, out / "misses.tsv");
    write_case_only_tsv(report, out / "case_only.tsv");
    write_failed_models_tsv(report, out / "failed.tsv");
    write_model_stats_tsv(report, out / "stats.tsv");
    // Rows end in "\r\n", and a field that contains the separator is put in double quotes.
    EXPECT_EQ(read_all(out / "misses.tsv"),
              "literal\ttype\toccurrences\r\n"
              "a_bone_with_a_name_longer_than_thirty_two\tBone\t1\r\n"
              "jaw_open\tBone\t1\r\nsmile\tFlex\t1\r\n\"tail\tend\"\tBone\t1\r\n");
    EXPECT_EQ(read_all(out / "case_only.tsv"),
              "literal\ttype\toccurrences\tmaster_variants\r\njaw_open\tBone\t1\tJaw_Open|JAW_OPEN\r\n");
    // The folder with its separator, as the reports join a model to it.
    const std::string models = common::path_text(fixture.models / "");
    // Unsupported models come before failed ones. The reasons are taken from the report, so this
    // checks the layout, while TextReport checks their wording.
    EXPECT_EQ(read_all(out / "failed.tsv"), "model_path\tstatus\treason\r\n" + models +
                                                "c.mdl\tunsupported_version\t" + report.unsupported_models[0].second +
                                                "\r\n" + models + "d.mdl\tfailed\t" + report.failed_models[0].second +
                                                "\r\n");
    // c.mdl keeps its version 45 but has zero counts although it holds two bones. d.mdl is too
    // short to have a version, so that field is empty, not 0.
    EXPECT_EQ(read_all(out / "stats.tsv"),
              "model_path\tstatus\tmdl_version\tbone_count\tflex_ui_count\tmaster_bone_hits\tmaster_flex_hits\t"
              "unclassified_bone_count\tunclassified_flex_count\tmaster_group_paths_touched\r\n" +
                  models + "a.mdl\tok\t49\t4\t3\t2\t2\t2\t1\t3\r\n" + models +
                  "b.mdl\tok\t49\t2\t0\t1\t0\t1\t0\t1\r\n" + models +
                  "c.mdl\tunsupported_version\t45\t0\t0\t0\t0\t0\t0\t0\r\n" + models +
                  "d.mdl\tfailed\t\t0\t0\t0\t0\t0\t0\t0\r\n");
    // The writer does not create missing folders; it throws.
    EXPECT_THROW(write_misses_tsv(report, out / "no/such/folder/x.tsv"), fs::filesystem_error);
}

TEST(AuditTable, TextsAndSummaries) {
    // The scanning status groups thousands with commas, whereas the issue summary below prints
    // 1200 plainly.
    EXPECT_EQ(format_scanning_status(1234, 56789), "Status: Scanning models… 1,234 / 56,789");
    // Before a scan the counts do not matter. After one, the absence of models is reported ahead
    // of the absence of misses, and the text is empty as soon as there are rows to show.
    EXPECT_EQ(audit_result_empty_text(false, 0, 0), EMPTY_BEFORE_SCAN);
    EXPECT_EQ(audit_result_empty_text(true, 0, 0), EMPTY_NO_MDL_FILES);
    EXPECT_EQ(audit_result_empty_text(true, 3, 0), EMPTY_NO_MISSES);
    EXPECT_EQ(audit_result_empty_text(true, 3, 2), "");
    EXPECT_EQ(format_issue_summary(0, 0, 0), "No issues");
    // Kinds with a count of zero are left out, and the order is incomplete, unsupported, failed.
    EXPECT_EQ(format_issue_summary(1, 0, 1200), "Issues: 1 incomplete, 1200 failed");
    EXPECT_EQ(format_issue_summary(0, 2, 0), "Issues: 2 unsupported");
}

TEST(AuditTable, RowsFilterSortAndCopy) {
    const AuditFixture fixture;
    // The report is a temporary that is gone after this statement, so the rows must not refer to
    // it. They keep the order of its misses.
    const std::vector<ResultRow> rows = build_result_rows(run_master_audit(fixture.master, fixture.models));
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[1].match_status, "Case-only Master variant");
    ASSERT_TRUE(rows[1].case_only.has_value());
    EXPECT_EQ(rows[0].match_status, "Missing");
    EXPECT_FALSE(rows[0].case_only.has_value());

    const auto literals = [](const std::vector<ResultRow>& list) {
        std::vector<std::string> out;
        for (const auto& row : list) {
            out.push_back(row.literal);
        }
        return out;
    };
    // The search text is trimmed and compared without regard to case, so "  JAW\t" finds jaw_open.
    EXPECT_THAT(literals(filter_rows(rows, "  JAW\t")), ElementsAre("jaw_open"));
    EXPECT_THAT(literals(filter_rows(rows, "", false)), ElementsAre("smile"));
    // The two false flags together drop the flex row smile and the case-only row jaw_open.
    EXPECT_THAT(literals(filter_rows(rows, "", true, false, true, false)),
                ElementsAre("a_bone_with_a_name_longer_than_thirty_two", "tail\tend"));
    EXPECT_THAT(filter_rows(rows, "zzz"), IsEmpty());

    EXPECT_THAT(literals(sort_rows(rows, "type")),
                ElementsAre("a_bone_with_a_name_longer_than_thirty_two", "jaw_open", "tail\tend", "smile"));
    // Reversed, equal keys keep their incoming order.
    EXPECT_THAT(literals(sort_rows(rows, "type", true)),
                ElementsAre("smile", "a_bone_with_a_name_longer_than_thirty_two", "jaw_open", "tail\tend"));
    // "Missing" sorts after "Case-only", so reversing puts the three missing rows first, still in
    // their incoming order.
    EXPECT_THAT(literals(sort_rows(rows, "match", true)),
                ElementsAre("a_bone_with_a_name_longer_than_thirty_two", "smile", "tail\tend", "jaw_open"));
    // An unknown column leaves the rows as they are, even when reversed order is asked for.
    EXPECT_THAT(literals(sort_rows(rows, "bogus", true)), literals(rows));

    // Rows are copied in the order given, without a header or a final line break.
    EXPECT_EQ(rows_to_clipboard_text({rows[2], rows[1]}),
              "smile\tFlex\t1\tMissing\njaw_open\tBone\t1\tCase-only Master variant");
    EXPECT_EQ(rows_to_clipboard_text({}), "");
}

TEST(AuditTable, ScanGuardAllowsOneScanAtATime) {
    ScanGuard guard;
    EXPECT_FALSE(guard.running());
    EXPECT_TRUE(guard.try_start());
    // A refused start must leave the running scan marked as running; only finish() frees the guard
    // for the next one.
    EXPECT_FALSE(guard.try_start());
    EXPECT_TRUE(guard.running());
    guard.finish();
    EXPECT_TRUE(guard.try_start());
}

}  // namespace
}  // namespace korvel::scan
