// korvel-cli scan in its readable form and with its export options.

#include "capture/sqlite_db.h"
#include "presentation/missing_snippet.h"
#include "scan/fixtures.h"
#include "scan/scan.h"
#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif
#include <fstream>
#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using testing::CliRun;
using testing::file_text;

// korvel-cli with the test's own temporary folder, so that what a scan
// leaves there can be looked at.
CliRun run_cli(const testing::TempDir& dir, const std::vector<std::string>& arguments) {
    // The third argument sets the command's temporary root. instance_root looks under the same
    // "tmp" folder, so the two have to be changed together.
    return testing::run_cli(arguments, "", dir.path() / "tmp");
}

// The folder of the command's instance folders inside its temporary folder.
fs::path instance_root(const testing::TempDir& dir) {
#ifdef _WIN32
    return dir.path() / "tmp" / "Korvel";
#else
    // The folder name ends in the effective user id. The command runs as the same user as the
    // test, so both arrive at the same name.
    return dir.path() / "tmp" / ("korvel-" + std::to_string(::geteuid()));
#endif
}

// Two models sharing "root", one with a flex control, and a broken file.
void write_models(const testing::TempDir& dir) {
    // a.mdl holds root and Jaw, b.mdl holds root and blink. That makes four controls but three
    // unique names, the figures the tests below count on.
    testing::ModelSpec blueprint;
    blueprint.bones.resize(2);
    blueprint.bones[0].name = "root";
    blueprint.bones[1].name = "Jaw";
    blueprint.bones[1].parent = 0;
    (void)dir.file("models/a.mdl", testing::build_model(blueprint));
    testing::ModelSpec other;
    other.bones.resize(1);
    other.bones[0].name = "root";
    other.flexcontrollers.resize(1);
    other.flexcontrollers[0].name = "blink";
    other.flexcontrollerui.resize(1);
    other.flexcontrollerui[0].name = "blink";
    // An index into flexcontrollers, so the UI entry and the controller are one control; the scans
    // below count blink once.
    other.flexcontrollerui[0].controller0 = 0;
    (void)dir.file("models/b.mdl", testing::build_model(other));
    (void)dir.file("models/sub/c.mdl", "broken");
}

TEST(ScanCommandReadable, SummaryControlsAndReadIssues) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    const CliRun run = run_cli(dir, {"scan", (dir.path() / "models").string(), "--master", master.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole output is compared, so the row order root, Jaw, blink is fixed as well. The
    // unreadable c.mdl stays in the totals: root is in a.mdl and b.mdl, hence "2 of 3 models".
    // Against this Master root is exact, Jaw differs from jaw in case and blink is missing, one of
    // each.
    EXPECT_EQ(run.out,
              "3 models \u00b7 3 unique controls\n"
              "Master check: 1 Missing \u00b7 1 Case mismatch \u00b7 1 Exact\n"
              "\n"
              "Control Name\tType\tFound In\tMaster Result\n"
              "root\tBone\t2 of 3 models\tExact \u2014 exact name found\n"
              "Jaw\tBone\t1 of 3 models\tCase mismatch \u2014 capitalization differs\n"
              "blink\tFlex\t1 of 3 models\tMissing \u2014 not in Master\n"
              "\n"
              "1 model read issue\n"
              "Failed\t" +
                  (dir.path() / "models" / "sub" / "c.mdl").string() +
                  "\tbones: File is only 6 bytes; the verified header region needs 80\n");
}

TEST(ScanCommandReadable, ASingleModelShowsItsSummaryWithoutFoundIn) {
    const testing::TempDir dir;
    write_models(dir);
    // The path names a file, not a folder, and there is no Master, so the table shrinks to name
    // and type. The total of 2 is the bone root plus the flex control blink.
    const CliRun run = run_cli(dir, {"scan", (dir.path() / "models" / "b.mdl").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "b.mdl\nMDL v49\n1 bones \u00b7 1 flex controls \u00b7 2 total controls\n\n"
              "Control Name\tType\nblink\tFlex\nroot\tBone\n");
}

// The paths are given with fitting, foreign and absent extensions on purpose. controls.tsv becomes
// controls.txt for the text export, controls gains .tsv, and full.tsv becomes full.sqlite. The
// .csv of full.csv is kept as part of the name, giving full.csv.tsv.
TEST(ScanCommandExports, WritesEveryExportWithItsExtensionBesideJson) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    const fs::path out = dir.path() / "out";
    // The folder has to exist before the run, because an export into a missing folder is refused.
    fs::create_directories(out);
    const CliRun run =
        run_cli(dir, {"scan", (dir.path() / "models").string(), "--master", master.string(), "--json", "--controls-txt",
                      (out / "controls.tsv").string(), "--controls-tsv", (out / "controls").string(), "--full-tsv",
                      (out / "full.csv").string(), "--sqlite", (out / "full.tsv").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\"models_found\": 3,"));

    // The two Current Results files are text, with the platform's line ends.
    EXPECT_EQ(file_text(out / "controls.txt"),
              testing::native_line_ends("SCAN RESULTS\n============\nBones: 2\nFlex Controls: 1\nTotal: 3\n\n"
                                        "BONES (2)\n=========\nBONE\troot\nBONE\tJaw\n\n"
                                        "FLEX CONTROLS (1)\n=================\nFLEX\tblink\n"));
    // Only an exact match fills the Master Group column: root sits at the top level and shows
    // (root), while Jaw, which matches by case only, and the missing blink leave it empty.
    EXPECT_EQ(file_text(out / "controls.tsv"),
              testing::native_line_ends("Control Name\tType\tMaster Group\nroot\tBONE\t(root)\nJaw\tBONE\t\n"
                                        "blink\tFLEX\t\n"));
    const std::string full = file_text(out / "full.csv.tsv");
    EXPECT_THAT(full, HasSubstr("a.mdl\t" + (dir.path() / "models" / "a.mdl").string() +
                                "\t49\tJaw\tBONE\troot\troot > Jaw\t\t\t\t\t\n"));
    // Five lines are the header and the four controls of a.mdl and b.mdl; c.mdl could not be read
    // and adds none.
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 5);

    ASSERT_TRUE(fs::exists(out / "full.sqlite"));
    capture::Database db(out / "full.sqlite", false);
    // Four scalar subqueries make up a single row, so one step() reads all the values. The 3 bones
    // are root and Jaw from a.mdl and root from b.mdl, counted per model and not by unique name;
    // the 3 models include the unreadable one.
    capture::Statement status = db.prepare(
        "SELECT (SELECT value FROM metadata WHERE key = 'scan_status'), "
        "(SELECT value FROM metadata WHERE key = 'export_status'), "
        "(SELECT count(*) FROM bones WHERE transform_status = 'ok'), (SELECT count(*) FROM models)");
    ASSERT_TRUE(status.step());
    EXPECT_EQ(status.text(0), "complete");
    EXPECT_EQ(status.text(1), "ready");
    EXPECT_EQ(status.integer(2), 3);
    EXPECT_EQ(status.integer(3), 3);

    // The command's own instance folder is gone when it ends.
    EXPECT_TRUE(fs::is_empty(instance_root(dir)));
}

// A temporary root planted as a link by someone else is refused, and the
// export says why; nothing behind the link is touched.
TEST(ScanCommandExports, ARootThatIsALinkMakesTheSqliteExportUnavailable) {
    if (!testing::symbolic_links_available()) {
        GTEST_SKIP() << "no symbolic links here";
    }
    const testing::TempDir dir;
    write_models(dir);
    const fs::path victim = dir.path() / "victim";
    // Once the link is in place, this folder lies where an instance folder would, so a clean-up
    // that followed the link would reach it.
    fs::create_directories(victim / "stale");
    std::ofstream(victim / "stale" / "keep.txt") << "not the program's";
    // Creating a link does not create its parent folders, so tmp has to be made first, and the
    // link has to be there before the command starts.
    fs::create_directories(dir.path() / "tmp");
    const fs::path root = instance_root(dir);
    fs::create_directory_symlink(victim, root);

    const CliRun run =
        run_cli(dir, {"scan", (dir.path() / "models").string(), "--sqlite", (dir.path() / "x").string()});

    EXPECT_EQ(run.exit_code, 2);
    // The last part is the system's text for ELOOP, and the path shown is the link itself, not its
    // target.
    EXPECT_THAT(run.err, HasSubstr("SQLite export unavailable: structured capture unavailable: " + root.string() +
                                   ": Too many levels of symbolic links"));
    EXPECT_TRUE(fs::exists(victim / "stale" / "keep.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "x.sqlite"));
}

TEST(ScanCommandExports, AnUnwritableExportIsOneLineWithExitStatusTwo) {
    const testing::TempDir dir;
    write_models(dir);
    const CliRun run =
        run_cli(dir, {"scan", (dir.path() / "models").string(), "--full-tsv", (dir.path() / "no" / "full").string()});
    EXPECT_EQ(run.exit_code, 2);
    // The option's path appears as typed, without the .tsv that a successful export would add,
    // followed by the folder that is missing.
    EXPECT_EQ(run.err, "korvel-cli: --full-tsv " + (dir.path() / "no" / "full").string() +
                           ": no such folder: " + (dir.path() / "no").string() + "\n");
}

TEST(ScanCommandSnippet, WritesTheSameBytesAsTheCoreInEitherGrouping) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    // The expected snippets come from a scan made inside the test over the same models and Master,
    // so the command is measured against the library and not against a fixed text.
    const scan::ScanReport report = scan::run_model_scan(dir.path() / "models", master);
    const struct {
        std::vector<std::string> options;
        presentation::SnippetGrouping grouping;
    } cases[] = {
        {{}, presentation::SnippetGrouping::by_type},
        {{"--snippet-groups", "type"}, presentation::SnippetGrouping::by_type},
        {{"--snippet-groups", "folder"}, presentation::SnippetGrouping::by_folder},
    };
    for (const auto& c : cases) {
        // The first case has no options, and back() on an empty vector is undefined, hence the
        // test for empty. That case also fixes grouping by type as the default.
        SCOPED_TRACE(c.options.empty() ? "" : c.options.back());
        std::vector<std::string> arguments{"scan",
                                           (dir.path() / "models").string(),
                                           "--master",
                                           master.string(),
                                           "--missing-snippet",
                                           (dir.path() / "snippet").string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CliRun run = run_cli(dir, arguments);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // The cases share one destination, so each run has to replace the file of the run before.
        // No native_line_ends is applied here, unlike for controls.txt: the snippet keeps the line
        // ends the core gave it.
        EXPECT_EQ(file_text(dir.path() / "snippet.txt"),
                  presentation::build_missing_controls_snippet(report, c.grouping).text);
    }
    // After the loop the file holds the result of the last case, grouping by folder.
    EXPECT_THAT(file_text(dir.path() / "snippet.txt"),
                HasSubstr("\t\"Unsorted Face\"\n\t{\n\t\t\"control\"\t\t\"blink\"\n"));
}

TEST(ScanCommandSnippet, NothingMissingIsSaidAndNoFileIsWritten) {
    const testing::TempDir dir;
    write_models(dir);
    // Both controls of b.mdl, root and blink, are in this Master with the same spelling, so
    // nothing is left for a snippet. That counts as success: status 0 and a notice on standard
    // error.
    const auto master = dir.file("master.txt", "r { control root control blink }");
    const CliRun run = run_cli(dir, {"scan", (dir.path() / "models" / "b.mdl").string(), "--master", master.string(),
                                     "--missing-snippet", (dir.path() / "snippet.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, std::string(presentation::NO_MISSING_CONTROLS_TEXT) + " No snippet written.\n");
    EXPECT_FALSE(fs::exists(dir.path() / "snippet.txt"));
}

TEST(ScanCommandSnippet, UnwritableNamesAreCountedOnStandardError) {
    const testing::TempDir dir;
    testing::ModelSpec blueprint;
    // The Master lists none of these names, so all three are missing. The quote in the second and
    // the braces in the third keep them from being written as entries, which gives the count of 2
    // expected below.
    blueprint.bones = {scan::fixtures::bone("root"), scan::fixtures::bone("say\"hi"), scan::fixtures::bone("brace{d")};
    (void)dir.file("models/a.mdl", testing::build_model(blueprint));
    const auto master = dir.file("master.txt", "r { control other }");
    const CliRun run = run_cli(dir, {"scan", (dir.path() / "models").string(), "--master", master.string(),
                                     "--missing-snippet", (dir.path() / "snippet.txt").string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, presentation::format_unwritable_controls_notice(2) + "\n");
    // A name that cannot be an entry is still listed in the snippet, as a comment line with its
    // type.
    EXPECT_THAT(file_text(dir.path() / "snippet.txt"), HasSubstr("\t//\tBone 'say\"hi'\n"));
}

TEST(ScanCommandSnippet, AnUnwritableDestinationIsOneLineNamingIt) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { control root }");
    const CliRun run = run_cli(dir, {"scan", (dir.path() / "models").string(), "--master", master.string(),
                                     "--missing-snippet", (dir.path() / "no" / "snippet").string()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "korvel-cli: --missing-snippet " + (dir.path() / "no" / "snippet").string() +
                           ": no such folder: " + (dir.path() / "no").string() + "\n");
    // The refusal must not create the missing folder as a side effect.
    EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

}  // namespace
}  // namespace korvel
