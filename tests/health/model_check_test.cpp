// The check of one model against the files beside it and the content the
// game would load with it.

#include "health/model_check.h"

#include "mdl/discovery.h"
#include "support/health_fixtures.h"
#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::health {
namespace {

namespace fs = std::filesystem;
using korvel::testing::build_checked_model;
using korvel::testing::CheckedModelSpec;
using korvel::testing::phy_bytes;
using korvel::testing::TempDir;
using korvel::testing::vtx_bytes;
using korvel::testing::vvd_bytes;

// A default build_checked_model carries this checksum, so a companion built with the same number
// matches the model and one built with another does not.
constexpr std::int32_t CHECKSUM = 1234;

// Checks the model at `path` as the scan would: read whole, companions
// listed from its folder.
ModelCheck check_file(const fs::path& path, content::ContentLibrary* library = nullptr) {
    const mdl::ModelFile model = mdl::load_model_file(path);
    // The folder is listed when this runs, so a test must write the companions before it calls
    // check_file.
    const mdl::FolderFiles listed = mdl::list_companion_files(path.parent_path());
    // Only a pointer to the listing is passed, so `listed` has to live until check_model returns.
    return check_model(model, ModelFolder{&listed, nullptr}, library);
}

// Keeps the order and the repeats of check.problems, so a matched list of kinds also tells what
// problems[0] or problems[1] is.
std::vector<std::string> kinds(const ModelCheck& check) {
    std::vector<std::string> texts;
    for (const Problem& problem : check.problems) {
        texts.emplace_back(problem_kind_text(problem.kind));
    }
    return texts;
}

// A model with both required companions, right checksums.
fs::path sound_model(const TempDir& dir, const CheckedModelSpec& spec = {}) {
    dir.file("scout.vvd", vvd_bytes(CHECKSUM));
    dir.file("scout.dx90.vtx", vtx_bytes(CHECKSUM));
    return dir.file("scout.mdl", build_checked_model(spec));
}

TEST(ModelCheck, ASoundModelWithItsCompanionsHasNoProblem) {
    const TempDir dir;
    const ModelCheck check = check_file(sound_model(dir));
    // An unchecked model has an empty problem list too, so without this line the next one would
    // pass for a model that was refused.
    EXPECT_TRUE(check.checked);
    EXPECT_TRUE(check.problems.empty()) << ::testing::PrintToString(kinds(check));
}

TEST(ModelCheck, ModelsWithABadHeaderOrAnotherVersionAreNotChecked) {
    const TempDir dir;
    CheckedModelSpec v47;
    v47.version = 47;
    for (const fs::path& path : {dir.file("v47.mdl", build_checked_model(v47)), dir.file("short.mdl", "IDST"),
                                 dir.file("other.mdl", std::string(500, 'x'))}) {
        const ModelCheck check = check_file(path);
        EXPECT_FALSE(check.checked) << path;
        // None of these files has companions beside it, yet nothing is reported: a model that is
        // not checked gets no companion_missing either.
        EXPECT_TRUE(check.problems.empty()) << path;
    }
}

TEST(ModelCheck, ACopyCutShortNamesBothSizes) {
    const TempDir dir;
    std::string bytes = build_checked_model({});
    const auto whole = static_cast<std::int64_t>(bytes.size());
    // What remains must still be enough for the model to be checked, unlike the four-byte file in
    // the test above, which yields no problem at all.
    bytes.resize(300);
    dir.file("scout.vvd", vvd_bytes(CHECKSUM));
    dir.file("scout.dx90.vtx", vtx_bytes(CHECKSUM));
    const ModelCheck check = check_file(dir.file("scout.mdl", bytes));
    ASSERT_THAT(kinds(check), ::testing::ElementsAre("size_mismatch"));
    EXPECT_EQ(check.problems[0].expected, whole);
    EXPECT_EQ(check.problems[0].found, 300);
}

struct CompanionCase {
    std::string name;
    std::vector<std::pair<std::string, std::string>> files;  // beside scout.mdl
    // An empty folder is fine for a model without bodyparts, while a model with one needs its vvd
    // and dx90.vtx.
    bool with_bodypart;
    std::vector<std::string> kinds;
    // Left empty in a row that expects no problem, where it is not compared. It also fixes the
    // order: vvd is reported before vtx, and phy before dx80.vtx.
    std::string file;  // of the first problem
};

TEST(ModelCheck, CompanionsAreFoundWithoutRegardToCaseAndJudgedByTheirChecksum) {
    const std::string right_vvd = vvd_bytes(CHECKSUM);
    const std::string right_vtx = vtx_bytes(CHECKSUM);
    // Checksums are compared with 1234. In the last row phy has 7 and dx80.vtx has 8, which gives
    // two mismatches, while sw.vtx has 1234 and passes; the other rows lack these three files
    // without a problem. The IDSX row changes only the first four bytes, so its checksum is still
    // right and the signature alone makes the file unreadable.
    const std::vector<CompanionCase> cases = {
        {"both missing", {}, true, {"companion_missing", "companion_missing"}, "scout.vvd"},
        {"none needed without bodyparts", {}, false, {}, ""},
        {"vtx missing", {{"scout.vvd", right_vvd}}, true, {"companion_missing"}, "scout.dx90.vtx"},
        {"other case", {{"SCOUT.VVD", right_vvd}, {"Scout.DX90.vtx", right_vtx}}, true, {}, ""},
        {"vvd of another compile",
         {{"Scout.vvd", vvd_bytes(99)}, {"scout.dx90.vtx", right_vtx}},
         true,
         {"companion_checksum_mismatch"},
         "scout.vvd"},
        {"vvd without its signature",
         {{"scout.vvd", "IDSX" + right_vvd.substr(4)}, {"scout.dx90.vtx", right_vtx}},
         true,
         {"companion_unreadable"},
         "scout.vvd"},
        {"short vtx",
         {{"scout.vvd", right_vvd}, {"scout.dx90.vtx", "short"}},
         true,
         {"companion_unreadable"},
         "scout.dx90.vtx"},
        {"optional ones judged when present",
         {{"scout.vvd", right_vvd},
          {"scout.dx90.vtx", right_vtx},
          {"scout.phy", phy_bytes(7)},
          {"scout.dx80.vtx", vtx_bytes(8)},
          {"scout.sw.vtx", right_vtx}},
         true,
         {"companion_checksum_mismatch", "companion_checksum_mismatch"},
         "scout.phy"},
    };
    for (const CompanionCase& c : cases) {
        // A new folder for each row, or files from an earlier row would count as companions in the
        // next.
        const TempDir dir;
        for (const auto& [name, bytes] : c.files) {
            dir.file(name, bytes);
        }
        CheckedModelSpec spec;
        spec.with_bodypart = c.with_bodypart;
        const ModelCheck check = check_file(dir.file("scout.mdl", build_checked_model(spec)));
        EXPECT_EQ(kinds(check), c.kinds) << c.name;
        // EXPECT_EQ does not stop the test, so an unexpectedly empty list could reach this point
        // and problems[0] would read past its end.
        if (!c.kinds.empty() && !check.problems.empty()) {
            EXPECT_EQ(check.problems[0].file, c.file) << c.name;
        }
    }
}

TEST(ModelCheck, AMismatchCarriesBothChecksums) {
    const TempDir dir;
    dir.file("scout.vvd", vvd_bytes(CHECKSUM));
    // A negative checksum must come back signed: read as an unsigned 32-bit number, -12 would be
    // 4294967284.
    dir.file("scout.dx90.vtx", vtx_bytes(-12));
    const ModelCheck check = check_file(dir.file("scout.mdl", build_checked_model({})));
    ASSERT_EQ(check.problems.size(), 1U);
    EXPECT_EQ(check.problems[0].expected, CHECKSUM);
    EXPECT_EQ(check.problems[0].found, -12);
}

// A game folder: models/ holds the model and its companions, materials/
// what `materials` lists.
struct GameFolder {
    TempDir dir;
    fs::path game() const { return dir.path() / "game"; }
    fs::path model(const CheckedModelSpec& spec) const {
        dir.file("game/models/player/scout.vvd", vvd_bytes(CHECKSUM));
        dir.file("game/models/player/scout.dx90.vtx", vtx_bytes(CHECKSUM));
        // The check is told no game folder, only this path, and the first material test expects it
        // to arrive at game().
        return dir.file("game/models/player/scout.mdl", build_checked_model(spec));
    }
    void put(const std::string& relative, const std::string& bytes) const { dir.file("game/" + relative, bytes); }
};

TEST(ModelCheck, MaterialsAreLookedUpThroughEachSearchPathInOrder) {
    const GameFolder game;
    game.put("materials/models/shared/eyes.vmt", "\"VertexLitGeneric\" { }");
    game.put("Materials/Models/Player/Skin.VMT", "\"VertexLitGeneric\" { }");
    CheckedModelSpec spec;
    spec.textures = {"skin", "eyes", "Hat"};
    // One path ends in a separator and the other does not; both must give a single slash before
    // the file name. skin is found under the first, whatever the case of its path on disk, eyes
    // only under the second, and Hat under neither.
    spec.search_paths = {"models\\player\\", "models/shared"};
    content::ContentLibrary library({});
    const ModelCheck check = check_file(game.model(spec), &library);
    ASSERT_EQ(check.game_folder, game.game());
    ASSERT_THAT(kinds(check), ::testing::ElementsAre("material_missing"));
    EXPECT_EQ(check.problems[0].material, "Hat");
    EXPECT_THAT(check.problems[0].tried,
                ::testing::ElementsAre("materials/models/player/hat.vmt", "materials/models/shared/hat.vmt"));
}

// Character models list "" among their search paths: the materials folder
// itself, where the game finds their shared materials.
TEST(ModelCheck, AnEmptySearchPathIsTheMaterialsFolderItself) {
    const GameFolder game;
    game.put("materials/models/player/scout/scout_head.vmt", "\"VertexLitGeneric\" { }");
    CheckedModelSpec spec;
    spec.textures = {"models/player/scout/scout_head", "eyeball_l"};
    // The first path gives materials/models/player/scout/models/player/scout/scout_head.vmt, which
    // does not exist. The empty one adds nothing, so the texture name alone leads to
    // materials/models/player/scout/scout_head.vmt.
    spec.search_paths = {"models\\player\\scout\\", ""};
    content::ContentLibrary library({});
    const ModelCheck check = check_file(game.model(spec), &library);
    ASSERT_THAT(kinds(check), ::testing::ElementsAre("material_missing"));
    EXPECT_EQ(check.problems[0].material, "eyeball_l");
    EXPECT_THAT(check.problems[0].tried,
                ::testing::ElementsAre("materials/models/player/scout/eyeball_l.vmt", "materials/eyeball_l.vmt"));
}

TEST(ModelCheck, AFoundMaterialsTexturesAndPatchIncludeMustExist) {
    const GameFolder game;
    // Only $BumpMap should be reported for this material: skin_color.vtf is written below, while
    // env_cubemap and the _rt_camera inside the nested proxies block have no file on disk and must
    // still pass. The doubled backslash in the material text becomes one slash in the expected
    // path.
    game.put(
        "materials/skin.vmt",
        "\"VertexLitGeneric\"\n{\n \"$basetexture\" \"models/skin_color\"\n \"$BumpMap\" \"models\\\\skin_normal\"\n"
        " \"$envmap\" \"env_cubemap\"\n \"proxies\" { \"x\" { \"$basetexture\" \"_rt_camera\" } }\n}\n");
    game.put("materials/models/skin_color.vtf", "vtf");
    game.put("materials/hat.vmt", "patch { include \"materials/models/base_hat.vmt\" replace { } }");
    game.put("materials/broken.vmt", "\"VertexLitGeneric\" { \"$basetexture\" ");
    CheckedModelSpec spec;
    spec.textures = {"skin", "hat", "broken"};
    content::ContentLibrary library({});
    const ModelCheck check = check_file(game.model(spec), &library);
    ASSERT_THAT(kinds(check),
                ::testing::ElementsAre("texture_missing", "material_include_missing", "content_unreadable"));
    EXPECT_EQ(check.problems[0].material, "materials/skin.vmt");
    EXPECT_EQ(check.problems[0].parameter, "$BumpMap");
    EXPECT_EQ(check.problems[0].texture, "materials/models/skin_normal.vtf");
    EXPECT_EQ(check.problems[1].material, "materials/hat.vmt");
    EXPECT_EQ(check.problems[1].include, "materials/models/base_hat.vmt");
    EXPECT_EQ(check.problems[2].file, "materials/broken.vmt");
    EXPECT_FALSE(check.problems[2].reason.empty());
}

TEST(ModelCheck, IncludedModelsMayComeFromAnExtraVpk) {
    const GameFolder game;
    korvel::testing::VpkLayout vpk;
    // Four bytes are enough because an include only has to be present; the same bytes would be
    // refused as a model to check.
    vpk.files = {{"models/player/scout_animations.mdl", "IDST", 0, korvel::testing::VPK_IN_DIRECTORY}};
    const fs::path packed = korvel::testing::write_vpk(game.dir.path(), "extra", korvel::testing::build_vpk(vpk));
    CheckedModelSpec spec;
    // The first name uses backslashes and still has to match the forward slashes of the packed
    // path; the second is in neither the VPK nor the game folder.
    spec.includes = {"models\\player\\scout_animations.mdl", "models/player/missing_animations.mdl"};
    content::ContentLibrary library({packed});
    const ModelCheck check = check_file(game.model(spec), &library);
    ASSERT_THAT(kinds(check), ::testing::ElementsAre("include_missing"));
    EXPECT_EQ(check.problems[0].model, "models/player/missing_animations.mdl");
}

}  // namespace
}  // namespace korvel::health
