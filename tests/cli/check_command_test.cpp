// korvel-cli check: a model library judged against the files the game loads
// with each model, as a modder or a CI job runs it.

#include "support/cli_run.h"
#include "support/health_fixtures.h"
#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::CliRun;
using ::testing::HasSubstr;
using testing::run_cli;

// Both companions of good.mdl and the .vvd of scout.mdl carry this value, so the one mismatch is
// scout's .dx90.vtx, built with 12. The expected texts spell it out as 34, so a change here must
// be made there too.
constexpr std::int32_t CHECKSUM = 34;

// A game folder with one sound model and one whose .dx90.vtx comes from
// another compile and whose texture has no material.
struct Library {
    // Owns the game folder. models() and scout() compute their paths from it on each call, and
    // tests put their own extra files and outputs beside the game folder.
    testing::TempDir dir;
    Library() {
        testing::CheckedModelSpec sound;
        sound.checksum = CHECKSUM;
        // The one texture resolves through the skin.vmt written next, which is what leaves
        // good.mdl without a material problem.
        sound.textures = {"skin"};
        (void)dir.file("game/materials/skin.vmt", "VertexLitGeneric { $basetexture skin }");
        (void)dir.file("game/materials/skin.vtf", "vtf");
        (void)dir.file("game/models/a/good.mdl", testing::build_checked_model(sound));
        (void)dir.file("game/models/a/good.vvd", testing::vvd_bytes(CHECKSUM));
        (void)dir.file("game/models/a/good.dx90.vtx", testing::vtx_bytes(CHECKSUM));
        // Copied after the checksum is set, so scout.mdl also holds 34 and its .vvd agrees with
        // it. That keeps the count at exactly two problems: the .vtx checksum and the second
        // texture.
        testing::CheckedModelSpec bad = sound;
        // "skin" is still found in game/materials; only "hat" has no .vmt, so one material problem
        // comes from two textures.
        bad.textures = {"skin", "hat"};
        (void)dir.file("game/models/b/scout.mdl", testing::build_checked_model(bad));
        (void)dir.file("game/models/b/scout.vvd", testing::vvd_bytes(CHECKSUM));
        (void)dir.file("game/models/b/scout.dx90.vtx", testing::vtx_bytes(12));
    }
    // The folder given to the command lies one level below game, yet the tests expect game itself
    // as the content root. The command has to find that root from the models' location.
    [[nodiscard]] std::string models() const { return (dir.path() / "game/models").string(); }
    // The bad model's path as the walk from models() names it.
    [[nodiscard]] std::string scout() const { return (fs::path(models()) / "b" / "scout.mdl").string(); }
};

TEST(CheckCommand, TextListsEachModelWithProblemsInPlainWordsAndExitsOne) {
    const Library library;
    const CliRun run = run_cli({"check", library.models()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    // Stops just before the number of files, which the test leaves open, so adding a file to
    // Library does not break this text.
    const std::string content = "Content searched:\n  " + (library.dir.path() / "game").string() + " (folder, ";
    ASSERT_EQ(run.out.substr(0, content.size()), content);
    // Skips the rest of the content header: " files)" is 7 characters and the two line feeds make
    // 9, so the slice begins at the first model's path.
    const std::string models = run.out.substr(run.out.find(" files)\n\n") + 9);
    // Compares everything after the header, which also proves that good.mdl is not listed: a model
    // without problems shows up only in the count of 2.
    EXPECT_EQ(models, library.scout() +
                          "\n  scout.dx90.vtx has checksum 12 where the model has 34 (built for another compile)\n"
                          "  material hat is not in any content folder (tried materials/hat.vmt)\n\n"
                          "Checked 2 models (0 not checked): 1 with problems, 2 problems.\n");
}

TEST(CheckCommand, JsonGivesTheContentRootsEveryModelAndTheSummary) {
    const Library library;
    const CliRun run = run_cli({"check", library.models(), "--json"});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    std::string game = (library.dir.path() / "game").string();
    // As JSON writes it: a Windows path's backslashes escaped.
    for (std::size_t at = game.find('\\'); at != std::string::npos; at = game.find('\\', at + 2)) {
        // The insert pushes the original backslash to at + 1, so the search resumes at at + 2;
        // resuming any earlier would find the same backslash again and never end. For C:\g, at is
        // 2, the text becomes C:\\g and the search goes on from 4.
        game.insert(at, 1, '\\');
    }
    EXPECT_THAT(run.out, HasSubstr("  \"content\": [\n    {\n      \"path\": \"" + game +
                                   "\",\n      \"kind\": \"folder\",\n      \"files\": "));
    // An empty problem list can only belong to good.mdl, so the JSON form lists sound models too,
    // while the text form leaves them out.
    EXPECT_THAT(run.out, HasSubstr("\"checked\": true,\n      \"game_folder\": \"" + game +
                                   "\",\n"
                                   "      \"problems\": []\n"));
    // The checksums are expected as bare numbers under their own keys, where the text form puts
    // them into a sentence.
    EXPECT_THAT(run.out, HasSubstr("{\n          \"kind\": \"companion_checksum_mismatch\",\n"
                                   "          \"file\": \"scout.dx90.vtx\",\n          \"expected\": 34,\n"
                                   "          \"found\": 12\n        }"));
    EXPECT_THAT(run.out, HasSubstr("\"kind\": \"material_missing\",\n          \"material\": \"hat\",\n"
                                   "          \"tried\": [\n            \"materials/hat.vmt\"\n          ]\n"));
    EXPECT_THAT(run.out, HasSubstr("\"summary\": {\n    \"models\": 2,\n    \"checked\": 2,\n"
                                   "    \"not_checked\": 0,\n    \"models_with_problems\": 1,\n    \"problems\": 2\n"));
}

TEST(CheckCommand, ExtraContentMakesAModelWholeAndTheTsvHasOneRowPerProblem) {
    const Library library;
    testing::VpkLayout vpk;
    // The pack holds the one material scout.mdl lacks. Given with --content it removes the "hat"
    // problem and leaves the checksum mismatch, so the run still exits with 1 but counts a single
    // problem.
    vpk.files = {{"materials/hat.vmt", "VertexLitGeneric { }", 4, testing::VPK_IN_DIRECTORY}};
    const fs::path packed = testing::write_vpk(library.dir.path(), "extra", testing::build_vpk(vpk));
    // Has no extension on purpose: the result is read back from problems.tsv, so the command must
    // add .tsv itself.
    const fs::path tsv = library.dir.path() / "problems";
    const CliRun run = run_cli({"check", library.models(), "--content", packed.string(), "--tsv", tsv.string()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_THAT(run.out, HasSubstr("1 with problems, 1 problem.\n"));
    // The whole file is compared, so a row for good.mdl or for the material the pack supplies
    // would fail here.
    EXPECT_EQ(testing::file_text(tsv.string() + ".tsv"),
              "Model Path\tProblem\tSubject\tExpected\tFound\tDescription\n" +
                  library.scout() +
                  "\tcompanion_checksum_mismatch\tscout.dx90.vtx\t34\t12\t"
                  "scout.dx90.vtx has checksum 12 where the model has 34 (built for another compile)\n");
}

TEST(CheckCommand, ASoundLibraryExitsZeroAndBadInputIsOneLineWithExitTwo) {
    const Library library;
    // Only the a folder is checked, which leaves scout.mdl out. The skin material lies outside the
    // checked folder, in game/materials, so exit status 0 also shows that content is looked up
    // above the path given.
    const CliRun sound = run_cli({"check", (library.dir.path() / "game/models/a").string()});
    EXPECT_EQ(sound.exit_code, 0) << sound.err;
    EXPECT_THAT(sound.out, ::testing::EndsWith(" files)\n\nChecked 1 model (0 not checked): 0 with problems, 0 problems.\n"));

    const std::string missing = (library.dir.path() / "nowhere").string();
    // Three kinds of bad input: a model folder that does not exist, a content path that does not
    // exist, and a TSV whose parent folder does not exist. The last argument tells the cases apart
    // in a failure message.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check", missing},
                                               {"check", library.models(), "--content", missing},
                                               {"check", library.models(), "--tsv", missing + "/sub/out.tsv"}}) {
        const CliRun run = run_cli(args);
        EXPECT_EQ(run.exit_code, 2) << args.back();
        // Holds for the TSV case as well, although its models could be checked: the report must
        // not be printed before the trouble with the output path is known.
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_THAT(run.err, ::testing::StartsWith("korvel-cli: ")) << args.back();
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST(CheckCommand, ADamagedGameinfoIsSaidOnceNotForEveryModel) {
    // The gameinfo written into this library opens three braces and closes none, so it breaks off
    // in the middle of its search paths.
    const Library library;
    (void)library.dir.file("game/gameinfo.txt", "GameInfo { FileSystem { SearchPaths { game \"|gameinfo_path|.\"");
    const CliRun run = run_cli({"check", library.models()});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    const std::string gameinfo = (library.dir.path() / "game" / "gameinfo.txt").string();
    // The message is expected directly after the content header, ahead of the models; the wording
    // of the reason is left open.
    EXPECT_THAT(run.out, HasSubstr(" files)\n\n" + gameinfo + " cannot be read: "));
    // Still the two problems of scout.mdl: the damaged gameinfo is reported but not added to the
    // tally, and good.mdl does not become a model with problems.
    EXPECT_THAT(run.out, HasSubstr("1 with problems, 2 problems.\n"));
    const CliRun json = run_cli({"check", library.models(), "--json"});
    std::string escaped = gameinfo;  // as JSON writes it
    for (std::size_t at = escaped.find('\\'); at != std::string::npos; at = escaped.find('\\', at + 2)) {
        escaped.insert(at, 1, '\\');
    }
    EXPECT_THAT(json.out,
                HasSubstr("\"content_problems\": [\n    {\n      \"path\": \"" + escaped + "\",\n      \"reason\": "));
}

}  // namespace
}  // namespace korvel
