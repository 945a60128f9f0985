// Real model files that no one on this project wrote, compared.
#include "compare/diff_engine.h"
#include "compare/diff_output.h"
#include "mdl/discovery.h"
#include "mdl/header.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::compare {
namespace {

namespace fs = std::filesystem;

// The same path stands on both sides, so a reported change could come only from the reading or the
// comparison, not from the data.
TEST(CompareCorpus, EveryModelComparedWithItselfIsUnchanged) {
    const auto corpus = testing::corpus_dir();
    // Without the corpus the test is skipped, not failed.
    if (!corpus) {
        GTEST_SKIP() << "corpus absent";
    }
    std::vector<fs::path> files = mdl::find_mdl_files(*corpus / "models");
    // Sorting makes failures appear in the same order whatever order the folder is listed in.
    std::stable_sort(files.begin(), files.end());
    // An empty list would pass the loop below without checking anything.
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        const DiffReport report = diff_models(file, file);
        EXPECT_FALSE(report.any_comparable_section_has_changes()) << file;
        EXPECT_NE(format_diff_report(report).find("\n(SHA-256 unchanged)\n"), std::string::npos) << file;
        EXPECT_EQ(report.old_extraction_status, scan::PARSE_STATUS_OK) << file;
        // Bones are read for every corpus version; the other sections follow the version gates.
        EXPECT_TRUE(report.section(SectionKey::bones)->comparable()) << file;
        // Checked as an equality, so it fails both when a version 49 file loses its materials and
        // when another version gains them.
        EXPECT_EQ(report.section(SectionKey::materials)->comparable(), report.old_version == 49) << file;
    }
}

// One side is enough to close a section: the old model is version 49, yet the version 48 model
// makes five sections not comparable, and the reason names only that model.
TEST(CompareCorpus, TheVersion49ScoutAgainstTheVersion48CharacterGivesTheOldModelsGateReasons) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus absent";
    }
    const fs::path scout = *corpus / "models/tf/models/player/scout.mdl";
    std::vector<fs::path> lambdagon = mdl::find_mdl_files(*corpus / "models/lambdagon");
    // front() below needs a file to exist, and a second one would make the choice depend on
    // listing order.
    ASSERT_EQ(lambdagon.size(), 1u);
    const DiffReport report = diff_models(scout, lambdagon.front());
    EXPECT_EQ(report.old_version, 49);
    EXPECT_EQ(report.new_version, 48);
    const std::string v48 = "new model: unsupported_version (v48)";
    for (const auto& [key, section] : report.sections) {
        const bool gated = key == SectionKey::hitboxes || key == SectionKey::ik_chains ||
                           key == SectionKey::bodygroups || key == SectionKey::skins || key == SectionKey::materials;
        EXPECT_EQ(section.comparable(), !gated) << section_key_text(key);
        // Comparable sections must leave the reason empty.
        EXPECT_EQ(section.reason, gated ? v48 : "") << section_key_text(key);
    }
    // 78 bones against 68: every bone is somewhere in the overlap, each literal once.
    const ControlOverlap& bones = report.bone_overlap;
    ASSERT_TRUE(bones.comparable());
    EXPECT_FALSE(bones.old_only.empty());
    EXPECT_FALSE(bones.new_only.empty());
    // Shared and old-only bones together must make up the old model, and likewise for the new one.
    // If 60 were shared, 18 would be old-only and 8 new-only.
    EXPECT_EQ(bones.shared.size() + bones.old_only.size(), 78u);
    EXPECT_EQ(bones.shared.size() + bones.new_only.size(), 68u);
    EXPECT_TRUE(std::is_sorted(bones.shared.begin(), bones.shared.end()));
    EXPECT_TRUE(report.flex_ui_overlap.comparable());
    EXPECT_TRUE(report.any_comparable_section_has_changes());
}

}  // namespace
}  // namespace korvel::compare
