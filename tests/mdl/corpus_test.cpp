// Real model files that no one on this project wrote.
#include "mdl/bones.h"
#include "mdl/discovery.h"
#include "mdl/flexes.h"
#include "mdl/header.h"
#include "mdl/model_file.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace korvel::mdl {
namespace {

namespace fs = std::filesystem;

// The corpus folder, or an empty path when it is absent.
fs::path corpus_path() {
    // The tests in this file take the empty path as their signal to skip, so a checkout without
    // the corpus still passes.
    const auto corpus = testing::corpus_dir();
    return corpus ? *corpus : fs::path();
}

// Expects no particular values, only that each model found under models/ loads, has a supported
// version and yields bones and flex controls without anomalies. A model added to the folder is
// therefore covered without touching this test.
TEST(Corpus, EveryModelReadsCleanly) {
    const fs::path corpus = corpus_path();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus absent";
    }
    // Sorting gives the loop one fixed order, so failures are listed the same way whatever order
    // the search returned.
    std::vector<fs::path> files = find_mdl_files(corpus / "models");
    std::stable_sort(files.begin(), files.end());
    // An empty list would let the loop below pass without having checked a single model.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const ModelFile model = load_model_file(file);
        // This has to be an ASSERT because the next line dereferences the version. One unreadable
        // file therefore ends the test, and the files sorted after it are not tried.
        ASSERT_EQ(model.header.status, STATUS_OK) << file;
        EXPECT_TRUE(AUDIT_SUPPORTED_MDL_VERSIONS.contains(*model.header.version)) << file;
        const BoneExtractionResult bones = extract_bones(model);
        EXPECT_EQ(bones.status, STATUS_OK) << file << ": " << bones.message;
        for (const BoneRecord& bone : bones.bones) {
            EXPECT_TRUE(bone.anomalies.empty()) << file << " bone " << bone.index;
        }
        const FlexExtractionResult flexes = extract_flexes(model);
        // The table members are optionals that a refused file leaves empty, so the test must stop
        // here before they are dereferenced.
        ASSERT_EQ(flexes.status, STATUS_OK) << file << ": " << flexes.message;
        EXPECT_EQ(flexes.flexcontrollers->status, TABLE_STATUS_OK) << file;
        EXPECT_EQ(flexes.flexcontrollerui->status, TABLE_STATUS_OK) << file;
        for (const auto& entry : flexes.flexcontrollerui->entries) {
            EXPECT_TRUE(entry.anomalies.empty()) << file << " flex control " << entry.index;
        }
    }
}

struct Character {
    const char* folder;  // under models/, holding exactly one model
    std::int32_t version;
    std::size_t bones;
    // Expected number of flex controller records, the raw inputs.
    std::size_t controllers;
    // Expected number of flex controller UI records, which refer to those controllers. One stereo
    // control uses two controllers, so this can be the smaller number, as with 42 controllers and
    // 40 controls for "tf".
    std::size_t controls;
};

TEST(Corpus, CharacterModelsHaveTheirKnownTables) {
    const fs::path corpus = corpus_path();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus absent";
    }
    const Character characters[] = {
        {"tf", 49, 78, 42, 40},
        {"lambdagon", 48, 68, 54, 38},
    };
    for (const Character& c : characters) {
        const std::vector<fs::path> files = find_mdl_files(corpus / "models" / c.folder);
        // The count must be exactly one: none would make files[0] invalid, and with two the row's
        // numbers could be compared with the wrong model.
        ASSERT_EQ(files.size(), 1u) << c.folder;
        const ModelFile model = load_model_file(files[0], true);
        EXPECT_EQ(model.header.version, c.version) << c.folder;
        // A SHA-256 digest is 32 bytes, hence 64 hex digits. A missing digest turns into an empty
        // string and fails as a size of 0.
        EXPECT_EQ(model.header.sha256.value_or("").size(), 64u) << c.folder;
        EXPECT_EQ(extract_bones(model).bones.size(), c.bones) << c.folder;
        const FlexExtractionResult flexes = extract_flexes(model);
        EXPECT_EQ(flexes.flexcontrollers->entries.size(), c.controllers) << c.folder;
        EXPECT_EQ(flexes.flexcontrollerui->entries.size(), c.controls) << c.folder;
    }
}

TEST(Corpus, ScoutFieldsAreReadAsStored) {
    const fs::path corpus = corpus_path();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus absent";
    }
    const ModelFile model = load_model_file(corpus / "models/tf/models/player/scout.mdl");
    EXPECT_EQ(model.header.internal_name, "player/scout.mdl");
    EXPECT_EQ(model.header.header_reported_length, model.header.file_size);

    const BoneExtractionResult bones = extract_bones(model);
    // Index 6 is the highest one read below, so seven bones are the least that will do.
    ASSERT_GE(bones.bones.size(), 7u);
    EXPECT_EQ(bones.bones[0].name, "bip_pelvis");
    EXPECT_TRUE(bones.bones[0].is_root());
    EXPECT_EQ(bones.bones[6].name, "bip_head");
    EXPECT_EQ(bones.bones[6].parent_name, "bip_neck");
    // For a sound hierarchy the effective parents must equal the stored ones, so nothing may be
    // cut or rerouted here.
    const EffectiveParents parents = effective_parents(parent_links(bones.bones));
    for (std::size_t i = 0; i < bones.bones.size(); ++i) {
        EXPECT_EQ(parents.parents[i], bones.bones[i].parent_index);
        EXPECT_TRUE(parents.anomalies[i].empty());
    }

    const FlexExtractionResult flexes = extract_flexes(model);
    const auto& close_lid = flexes.flexcontrollerui->entries.at(0);
    EXPECT_EQ(close_lid.name, "CloseLid");
    EXPECT_TRUE(close_lid.stereo);
    EXPECT_EQ(close_lid.remap_type_symbol, "EYELID");
    // The stereo references land on the controllers named for each side.
    const auto& controllers = flexes.flexcontrollers->entries;
    // Both indices are dereferenced below, and a stereo control needs one for each side.
    ASSERT_TRUE(close_lid.left_controller_index && close_lid.right_controller_index);
    EXPECT_EQ(controllers.at(static_cast<std::size_t>(*close_lid.left_controller_index)).name, "left_CloseLid");
    EXPECT_EQ(controllers.at(static_cast<std::size_t>(*close_lid.right_controller_index)).name, "right_CloseLid");
    EXPECT_EQ(controllers.at(1).type, "left_CloseLid");
    EXPECT_EQ(controllers.at(1).min, -1.0);
    EXPECT_EQ(controllers.at(1).max, 1.0);
    EXPECT_EQ(flexes.flexcontrollerui->entries.at(1).name, "blink");
    EXPECT_FALSE(flexes.flexcontrollerui->entries.at(1).stereo);
    for (const auto& controller : controllers) {
        // Either limit can be absent, so both are required before the comparison. Equal limits are
        // accepted.
        ASSERT_TRUE(controller.min && controller.max);
        EXPECT_LE(*controller.min, *controller.max) << *controller.name;
    }
}

}  // namespace
}  // namespace korvel::mdl
