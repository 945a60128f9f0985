/*
 * Runs korvel-cli scan and audit on small folders and checks exit status, standard output and
 * standard error together. Each test lays out its input files in its own temporary folder, runs
 * the command there and looks for fragments of the report or for a whole error message. A model
 * that cannot be read is still part of a successful report with status 0, while a set-up error
 * gives status 2, no standard output and one line on standard error.
 */
#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using testing::CliRun;
using testing::file_text;
using testing::run_cli;

TEST(ScanCommand, JsonReportWithMaster) {
    const testing::TempDir dir;
    testing::ModelSpec blueprint;
    blueprint.bones.resize(2);
    blueprint.bones[0].name = "root";
    blueprint.bones[1].name = "Jaw";
    blueprint.bones[1].parent = 0;
    (void)dir.file("models/a.mdl", testing::build_model(blueprint));
    (void)dir.file("models/sub/b.mdl", "broken");
    // The Master spells jaw in lower case, so the model's Jaw matches by case only, while root
    // matches exactly. The summary checked below follows: 2 unique controls, made of 1 exact, 1
    // case_only and 0 missing.
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    const CliRun run = run_cli({"scan", (dir.path() / "models").string(), "--master", master.string(), "--json"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The unreadable file counts as found too: a.mdl and sub/b.mdl make 2.
    EXPECT_THAT(run.out, HasSubstr("  \"models_found\": 2,\n"));
    EXPECT_THAT(run.out,
                HasSubstr("\"failed_models\": [\n    [\n      \"" + korvel::testing::json_path_text(dir.path() / "models/sub/b.mdl") +
                          "\",\n      \"bones: File is only 6 bytes; the verified header region needs 80\"\n"));
    EXPECT_THAT(run.out, HasSubstr("\"master_match\": \"CASE_ONLY\",\n      \"master_candidates\": [\n        {\n"
                                   "          \"variant\": \"jaw\",\n          \"group_paths\": [\n"));
    EXPECT_THAT(run.out, HasSubstr("\"controls\": [\n        [\n          \"Jaw\",\n          \"Bone\"\n        ],"));
    EXPECT_THAT(run.out, HasSubstr("\"bone_ancestors\": [\n            \"root\"\n          ],"));
    // The closing braces and final newline are part of the match, so master_summary has to stay
    // the last key of the report.
    EXPECT_THAT(run.out, HasSubstr("\"master_summary\": {\n    \"total_unique_controls\": 2,\n    \"exact\": 1,\n"
                                   "    \"case_only\": 1,\n    \"missing\": 0\n  }\n}\n"));

    // Leaving out subfolders drops sub/b.mdl and the count falls to 1. Without a Master the
    // summary key is still written, with null as its value.
    const CliRun plain = run_cli({"scan", (dir.path() / "models").string(), "--no-subfolders", "--json"});
    ASSERT_EQ(plain.exit_code, 0);
    EXPECT_THAT(plain.out, HasSubstr("\"models_found\": 1,"));
    EXPECT_THAT(plain.out, HasSubstr("\"master_summary\": null\n}\n"));
}

TEST(ScanCommand, SetUpErrorsAreOneLineWithExitStatusTwo) {
    const testing::TempDir dir;
    const auto broken = dir.file("broken.txt", "root {\n {");
    const auto master = dir.file("master.txt", "r { control root }");
    const std::string folder = dir.path().string();
    // Several cases name this file as their snippet destination; the check after the loop shows
    // that none of them left it behind.
    const std::string snippet = (dir.path() / "snippet.txt").string();
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"scan", (dir.path() / "nothing").string()},
         (dir.path() / "nothing").string() + " is not a file or directory"},
        {{"scan", folder, "--master", broken.string()}, broken.string() + ": line 2: expected a key, found '{'"},
        {{"scan", folder, "--master", (dir.path() / "none.txt").string()},
         (dir.path() / "none.txt").string() + ": No such file or directory"},
        {{"audit", "--master", broken.string(), folder}, broken.string() + ": line 2: expected a key, found '{'"},
        {{"scan", folder, "--missing-snippet", snippet}, "--missing-snippet requires --master"},
        {{"scan", folder, "--master", master.string(), "--snippet-groups", "folder"},
         "--snippet-groups requires --missing-snippet"},
        {{"scan", folder, "--master", master.string(), "--missing-snippet", snippet, "--snippet-groups", "size"},
         "--snippet-groups: size not in {type,folder}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = run_cli(c.arguments);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        // Each case's message leaves out the program prefix and the newline added here. Comparing
        // the whole text means that an extra line, such as a usage hint, would fail the case.
        EXPECT_EQ(run.err, "korvel-cli: " + c.message + "\n");
    }
    EXPECT_FALSE(fs::exists(dir.path() / "snippet.txt"));
}

TEST(AuditCommand, ReportAndTsvFiles) {
    const testing::TempDir dir;
    testing::ModelSpec blueprint;
    blueprint.bones.resize(1);
    blueprint.bones[0].name = "Root";
    (void)dir.file("models/a.mdl", testing::build_model(blueprint));
    const auto master = dir.file("master.txt", "r { control root }");
    // Root differs from the Master's root only in case, yet the audit counts it as unclassified
    // and lists it in misses.tsv. The tsv folder does not exist beforehand; the command makes it.
    const CliRun run = run_cli({"audit", "--master", master.string(), (dir.path() / "models").string(), "--case-only",
                                "--tsv-dir", (dir.path() / "tsv").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Unclassified controls: 1 unique\n"));
    EXPECT_THAT(run.out, HasSubstr("\n  'Root' (Bone) ~ root\n"));
    // The rows of this file end in CR LF, and the comparison covers those bytes.
    EXPECT_EQ(file_text(dir.path() / "tsv/misses.tsv"), "literal\ttype\toccurrences\r\nRoot\tBone\t1\r\n");
    for (const char* name : {"case_only.tsv", "failed_models.tsv", "model_stats.tsv"}) {
        EXPECT_TRUE(fs::exists(dir.path() / "tsv" / name)) << name;
    }

    // A TSV folder that cannot be made: one error line and no report.
    const auto blocker = dir.file("blocker", "a file");
    // A regular file stands where the parent folder would be, so the tsv folder cannot be created.
    // The error names the path as given and then the file in the way.
    const CliRun refused = run_cli({"audit", "--master", master.string(), (dir.path() / "models").string(), "--tsv-dir",
                                    (blocker / "tsv").string()});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "korvel-cli: --tsv-dir " + (blocker / "tsv").string() + ": not a folder: " + blocker.string() + "\n");
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace korvel
