/*
 * Runs korvel-cli compare on pairs of folders and checks its exit status, its standard output and
 * the files it writes. The full report is held against what compare_folders and the presentation
 * functions give for the same folders inside the test process, so command and library must agree.
 * Smaller cases spell out their expected text and cover unchanged pairs, refused arguments and the
 * list of new controls. Exit status 0 means no pair changed, 1 means differences were found and 2
 * means the command refused or failed.
 */
#include "compare/folder_compare.h"
#include "compare/folder_fixtures.h"
#include "presentation/folder_comparison.h"
#include "support/cli_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using testing::file_text;
using testing::ModelFolders;
using testing::run_cli;

TEST(CompareFoldersCommand, PrintsThePairsThatChangedAndWritesBothFiles) {
#ifdef _WIN32
    // Leaves the test at once, so nothing below runs on Windows.
    GTEST_SKIP() << "the expected texts are written with Linux paths and line ends";
#endif
    const ModelFolders folders;
    const fs::path json = folders.root() / "pack.json";
    const fs::path txt = folders.root() / "pack.txt";
    const CliRun run = run_cli({"compare", folders.old_folder().string(), folders.new_folder().string(), "--json",
                                json.string(), "--txt", txt.string()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // Computes the expected result from the same folders through the library. The comparisons that
    // follow therefore show that the command passes it on unaltered, not that the result itself is
    // right.
    const compare::FolderComparison comparison = compare::compare_folders(folders.old_folder(), folders.new_folder());
    EXPECT_EQ(run.out, presentation::format_folder_comparison_text(comparison));
    EXPECT_EQ(file_text(txt), run.out);
    EXPECT_EQ(file_text(json), common::to_json_text(presentation::folder_comparison_to_json(comparison)));
    // A literal check that does not depend on the formatter called above: a renamed bone counts as
    // one added and one removed, with U+2212 as the minus sign.
    EXPECT_NE(run.out.find("changed     bone_renamed.mdl  bones +1 \u22121"), std::string::npos);
    EXPECT_EQ(run.err, "");  // no progress bar when standard error is not a terminal
}

TEST(CompareFoldersCommand, ExitsZeroWhenEveryPairIsUnchanged) {
    testing::TempDir dir;
    const std::string model = testing::compared_model_bytes(testing::small_character());
    dir.file("old/a.mdl", model);
    // Differs from old/a.mdl only in the case of its name. The pair must still be matched, or the
    // summary would show 1 added and 1 removed.
    dir.file("new/A.mdl", model);
    dir.file("old/deep/b.mdl", model);
    dir.file("new/deep/b.mdl", model);
    const CliRun run = run_cli({"compare", (dir.path() / "old").string(), (dir.path() / "new").string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "0 changed \u00b7 0 added \u00b7 0 removed \u00b7 2 unchanged\n");
    const CliRun top =
        run_cli({"compare", (dir.path() / "old").string(), (dir.path() / "new").string(), "--no-subfolders"});
    // Without subfolders the deep/b.mdl pair drops out, so the unchanged count goes from 2 to 1.
    EXPECT_EQ(top.out, "0 changed \u00b7 0 added \u00b7 0 removed \u00b7 1 unchanged\n");
}

// Each trouble: one line on standard error naming it, exit status 2, and no
// file written.
TEST(CompareFoldersCommand, RefusesMismatchesAndMisusedOptionsInOneLine) {
    const ModelFolders folders;
    const std::string old_folder = folders.old_folder().string();
    const std::string new_folder = folders.new_folder().string();
    const std::string model = (folders.new_folder() / "same.mdl").string();
    const fs::path json = folders.root() / "out.json";
    // An empty error means the exact message is not pinned; the loop then asks only that it name
    // no-master.txt and be a single line.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"compare", old_folder, model, "--json", json.string()},
         "korvel-cli: old path " + old_folder + " is a folder but new path " + model +
             " is not: compare two folders or two model files\n"},
        {{"compare", model, new_folder},
         "korvel-cli: new path " + new_folder + " is a folder but old path " + model +
             " is not: compare two folders or two model files\n"},
        {{"compare", model, model, "--no-subfolders"}, "korvel-cli: --no-subfolders needs two folders to compare\n"},
        {{"compare", model, model, "--new-controls", "x.txt", "--master", model},
         "korvel-cli: --new-controls needs two folders to compare\n"},
        {{"compare", old_folder, new_folder, "--new-controls", (folders.root() / "new.txt").string(), "--master",
          (folders.root() / "no-master.txt").string()},
         ""},
    };
    for (const auto& c : cases) {
        const CliRun run = run_cli(c.args);
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        if (!c.error.empty()) {
            EXPECT_EQ(run.err, c.error);
        } else {
            EXPECT_NE(run.err.find("no-master.txt"), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        }
    }
    // The first case asked for this file and the last one for new.txt, so both refusals must come
    // before any output is opened.
    EXPECT_FALSE(fs::exists(json));
    EXPECT_FALSE(fs::exists(folders.root() / "new.txt"));
}

TEST(CompareFoldersCommand, WritesTheNewControlsTheMasterDoesNotList) {
    const ModelFolders folders;
    const fs::path master = folders.root() / "master.txt";
    // Lists root and spine, so root must be left out of the snippet although the models use it.
    testing::write_file(master, "r { control root control spine }\n");
    const fs::path snippet = folders.root() / "new-controls.txt";
    const CliRun run = run_cli({"compare", folders.old_folder().string(), folders.new_folder().string(),
                                "--new-controls", snippet.string(), "--master", master.string()});
    // The status reflects the differences between the folders; writing the snippet does not turn
    // it into 0.
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::string text = file_text(snippet);
    // The renamed bone of a changed model and the controls the Master lacks;
    // nothing of the unchanged, removed or unreadable models is needed.
    EXPECT_NE(text.find("\"control\"\t\t\"Head\""), std::string::npos) << text;
    // The search is case-sensitive, so "Head" above does not satisfy this one: both spellings must
    // have an entry of their own.
    EXPECT_NE(text.find("\"control\"\t\t\"head\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"control\"\t\t\"smile\""), std::string::npos) << text;
    // The quotes are part of the searched text, so a longer name that merely contains root would
    // not trip this check.
    EXPECT_EQ(text.find("\"control\"\t\t\"root\""), std::string::npos) << text;
    EXPECT_NE(text.find("// Scanned: " + folders.new_folder().string()), std::string::npos) << text;
}

}  // namespace
}  // namespace korvel::cli
