#include "content/paths.h"

#include <gtest/gtest.h>

namespace korvel::content {
namespace {

TEST(NormalisePath, ComparesAsTheEngineFindsFiles) {
    const struct {
        const char* written;
        const char* normalised;
    } cases[] = {
        {"Materials\\Models\\Player\\Scout.VMT", "materials/models/player/scout.vmt"},
        {"materials//models///x", "materials/models/x"},
        {"/materials/x", "materials/x"},
        {"./materials/x", "materials/x"},
        {"././/materials\\x\\", "materials/x"},
        {"models/player/scout_animations.mdl", "models/player/scout_animations.mdl"},
        {"", ""},
        {"/", ""},
        // Only ASCII letters change: Latin-1 letters held as UTF-8 stay.
        {"M\xC3\x89TAL/x", "m\xC3\x89tal/x"},
        // A dot folder in the middle is a name like any other.
        {"a/./b", "a/./b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(normalise_path(c.written), c.normalised) << c.written;
    }
}

TEST(MaterialFile, AddsTheFolderAndOneExtension) {
    EXPECT_EQ(material_file("models/props/Crate"), "materials/models/props/crate.vmt");
    EXPECT_EQ(material_file("models\\props\\crate.VMT"), "materials/models/props/crate.vmt");
    EXPECT_EQ(material_file("/models/props/" "crate"), "materials/models/props/crate.vmt");
}

TEST(TextureFile, NamesTheVtfOrNothingForEngineTextures) {
    EXPECT_EQ(texture_file("Models/Props/Crate_Diffuse"), "materials/models/props/crate_diffuse.vtf");
    EXPECT_EQ(texture_file("models/x.vtf"), "materials/models/x.vtf");
    for (const char* engine_made : {"", "_rt_Camera", "_RT_FullFrameFB", "env_cubemap", "ENV_CUBEMAP"}) {
        EXPECT_EQ(texture_file(engine_made), std::nullopt) << engine_made;
    }
    // Only the whole name env_cubemap is the engine's.
    EXPECT_EQ(texture_file("env_cubemap_hdr"), "materials/env_cubemap_hdr.vtf");
    // The value is placed as written and the whole path normalised: only the
    // path's own start loses a "./".
    EXPECT_EQ(texture_file("\\models\\x"), "materials/models/x.vtf");
    EXPECT_EQ(texture_file("./models/x"), "materials/./models/x.vtf");
}

}  // namespace
}  // namespace korvel::content
