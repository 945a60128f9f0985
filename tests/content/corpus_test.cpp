// A real game folder that no one on this project wrote.
#include "content/library.h"
#include "content/paths.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvel::content {
namespace {

namespace fs = std::filesystem;

// Runs the content library over a whole game folder on disk and compares its index with a separate
// walk of the same folder. wire_pack gives an empty path when there is no corpus, and the test
// then skips instead of failing. The walk counts regular files and gathers the .vmt paths and the
// first .mdl; the library is given only that model's path and must find the game folder, the file
// count and each material from it.
fs::path wire_pack() {
    const auto corpus = testing::corpus_dir();
    return corpus ? *corpus / "packs" / "wire" : fs::path();
}

TEST(Corpus, TheWirePackIsAGameFolderWhoseMaterialsAllRead) {
    const fs::path pack = wire_pack();
    if (pack.empty() || !fs::is_directory(pack)) {
        GTEST_SKIP() << "corpus absent";
    }
    std::size_t files_on_disk = 0;
    std::vector<fs::path> materials;
    fs::path model;
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files_on_disk;
        if (ends_with_ignoring_case(entry.path().string(), ".vmt")) {
            materials.push_back(entry.path());
        } else if (model.empty() && ends_with_ignoring_case(entry.path().string(), ".mdl")) {
            model = entry.path();
        }
    }
    ContentLibrary library({});
    const auto content = library.content_for(model);
    EXPECT_EQ(content->game_folder, fs::absolute(pack).lexically_normal());
    ASSERT_EQ(content->roots.size(), 1u);
    // Equality holds only while the pack has nothing the index leaves out, such as a sound file.
    EXPECT_EQ(file_count(*content->roots[0]), files_on_disk);
    // Without this the loop below could pass by checking nothing.
    ASSERT_FALSE(materials.empty());
    for (const fs::path& file : materials) {
        const std::string normalised = normalise_path(file.lexically_relative(pack).string());
        ASSERT_TRUE(contains(*content->roots[0], normalised)) << normalised;
        const auto material = library.material(*content->roots[0], normalised);
        EXPECT_EQ(material->problem, "") << normalised;
        EXPECT_FALSE(material->shader.empty()) << normalised;
    }
}

}  // namespace
}  // namespace korvel::content
