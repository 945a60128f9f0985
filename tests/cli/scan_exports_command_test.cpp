// korvel-cli scan in its readable form and with its export options.

#include "capture/sqlite_db.h"
#include "presentation/missing_snippet.h"
#include "scan/fixtures.h"
#include "scan/scan.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

CliRun run_cli(const testing::TempDir& dir, const std::string& arguments) {
    const fs::path out = dir.path() / "stdout";
    const fs::path err = dir.path() / "stderr";
    const std::string command = "XDG_RUNTIME_DIR= TMPDIR=" + quoted(dir.path() / "tmp") + " " +
                                std::string(KORVEL_CLI_PATH) + " " + arguments + " >" + quoted(out) + " 2>" +
                                quoted(err);
    fs::create_directories(dir.path() / "tmp");
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
}

// Two models sharing "root", one with a flex control, and a broken file.
void write_models(const testing::TempDir& dir) {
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
    other.flexcontrollerui[0].controller0 = 0;
    (void)dir.file("models/b.mdl", testing::build_model(other));
    (void)dir.file("models/sub/c.mdl", "broken");
}

TEST(ScanCommandReadable, SummaryControlsAndReadIssues) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models") + " --master " + quoted(master));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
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
    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models" / "b.mdl"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "b.mdl\nMDL v49\n1 bones \u00b7 1 flex controls \u00b7 2 total controls\n\n"
              "Control Name\tType\nblink\tFlex\nroot\tBone\n");
}

TEST(ScanCommandExports, WritesEveryExportWithItsExtensionBesideJson) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    const fs::path out = dir.path() / "out";
    fs::create_directories(out);
    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models") + " --master " + quoted(master) +
                                        " --json --controls-txt " + quoted(out / "controls.tsv") + " --controls-tsv " +
                                        quoted(out / "controls") + " --full-tsv " + quoted(out / "full.csv") +
                                        " --sqlite " + quoted(out / "full.tsv"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("\"models_found\": 3,"));

    EXPECT_EQ(slurp(out / "controls.txt"),
              "SCAN RESULTS\n============\nBones: 2\nFlex Controls: 1\nTotal: 3\n\n"
              "BONES (2)\n=========\nBONE\troot\nBONE\tJaw\n\n"
              "FLEX CONTROLS (1)\n=================\nFLEX\tblink\n");
    EXPECT_EQ(slurp(out / "controls.tsv"),
              "Control Name\tType\tMaster Group\nroot\tBONE\t(root)\nJaw\tBONE\t\n"
              "blink\tFLEX\t\n");
    const std::string full = slurp(out / "full.csv.tsv");
    EXPECT_THAT(full, HasSubstr("a.mdl\t" + (dir.path() / "models" / "a.mdl").string() +
                                "\t49\tJaw\tBONE\troot\troot > Jaw\t\t\t\t\t\n"));
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 5);

    ASSERT_TRUE(fs::exists(out / "full.sqlite"));
    capture::Database db(out / "full.sqlite", false);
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
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp" / ("korvel-" + std::to_string(::geteuid()))));
}

// A temporary root planted as a link by someone else is refused, and the
// export says why; nothing behind the link is touched.
TEST(ScanCommandExports, ARootThatIsALinkMakesTheSqliteExportUnavailable) {
    const testing::TempDir dir;
    write_models(dir);
    const fs::path victim = dir.path() / "victim";
    fs::create_directories(victim / "stale");
    std::ofstream(victim / "stale" / "keep.txt") << "not the program's";
    fs::create_directories(dir.path() / "tmp");
    const fs::path root = dir.path() / "tmp" / ("korvel-" + std::to_string(::geteuid()));
    fs::create_directory_symlink(victim, root);

    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models") + " --sqlite " + quoted(dir.path() / "x"));

    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("SQLite export unavailable: structured capture unavailable: " + root.string() +
                                   ": Too many levels of symbolic links"));
    EXPECT_TRUE(fs::exists(victim / "stale" / "keep.txt"));
    EXPECT_FALSE(fs::exists(dir.path() / "x.sqlite"));
}

TEST(ScanCommandExports, AnUnwritableExportIsOneLineWithExitStatusTwo) {
    const testing::TempDir dir;
    write_models(dir);
    const CliRun run =
        run_cli(dir, "scan " + quoted(dir.path() / "models") + " --full-tsv " + quoted(dir.path() / "no" / "full"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korvel-cli: --full-tsv " + (dir.path() / "no" / "full").string() +
                           ": no such folder: " + (dir.path() / "no").string() + "\n");
}

TEST(ScanCommandSnippet, WritesTheSameBytesAsTheCoreInEitherGrouping) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { Face { control jaw } control root }");
    const scan::ScanReport report = scan::run_model_scan(dir.path() / "models", master);
    const struct {
        std::string option;
        presentation::SnippetGrouping grouping;
    } cases[] = {
        {"", presentation::SnippetGrouping::by_type},
        {" --snippet-groups type", presentation::SnippetGrouping::by_type},
        {" --snippet-groups folder", presentation::SnippetGrouping::by_folder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models") + " --master " + quoted(master) +
                                            " --missing-snippet " + quoted(dir.path() / "snippet") + c.option);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(slurp(dir.path() / "snippet.txt"),
                  presentation::build_missing_controls_snippet(report, c.grouping).text);
    }
    EXPECT_THAT(slurp(dir.path() / "snippet.txt"),
                HasSubstr("\t\"Unsorted Face\"\n\t{\n\t\t\"control\"\t\t\"blink\"\n"));
}

TEST(ScanCommandSnippet, NothingMissingIsSaidAndNoFileIsWritten) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { control root control blink }");
    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models" / "b.mdl") + " --master " + quoted(master) +
                                        " --missing-snippet " + quoted(dir.path() / "snippet.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, std::string(presentation::NO_MISSING_CONTROLS_TEXT) + " No snippet written.\n");
    EXPECT_FALSE(fs::exists(dir.path() / "snippet.txt"));
}

TEST(ScanCommandSnippet, UnwritableNamesAreCountedOnStandardError) {
    const testing::TempDir dir;
    testing::ModelSpec blueprint;
    blueprint.bones = {scan::fixtures::bone("root"), scan::fixtures::bone("say\"hi"), scan::fixtures::bone("brace{d")};
    (void)dir.file("models/a.mdl", testing::build_model(blueprint));
    const auto master = dir.file("master.txt", "r { control other }");
    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models") + " --master " + quoted(master) +
                                        " --missing-snippet " + quoted(dir.path() / "snippet.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, presentation::format_unwritable_controls_notice(2) + "\n");
    EXPECT_THAT(slurp(dir.path() / "snippet.txt"), HasSubstr("\t//\tBone 'say\"hi'\n"));
}

TEST(ScanCommandSnippet, AnUnwritableDestinationIsOneLineNamingIt) {
    const testing::TempDir dir;
    write_models(dir);
    const auto master = dir.file("master.txt", "r { control root }");
    const CliRun run = run_cli(dir, "scan " + quoted(dir.path() / "models") + " --master " + quoted(master) +
                                        " --missing-snippet " + quoted(dir.path() / "no" / "snippet"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korvel-cli: --missing-snippet " + (dir.path() / "no" / "snippet").string() +
                           ": no such folder: " + (dir.path() / "no").string() + "\n");
    EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

}  // namespace
}  // namespace korvel
