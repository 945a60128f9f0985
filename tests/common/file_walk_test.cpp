/*
 * Checks that a folder walk reports regular files by their path relative to the starting folder,
 * and how it treats links, empty folders and a missing start.
 */
#include "common/file_walk.h"

#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvel::common {
namespace {

namespace fs = std::filesystem;

// The paths are sorted because directory order is unspecified, and each view is copied into a
// string of its own so that it outlasts the callback.
std::vector<std::string> walked(const fs::path& folder) {
    std::vector<std::string> files;
    walk_regular_files(folder, [&](std::string_view relative) { files.emplace_back(relative); });
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FileWalk, ListsEveryRegularFileBelowAFolderByItsRelativePath) {
    const testing::TempDir dir;
    const fs::path root = dir.path() / "materials";
    testing::write_file(root / "a.vmt", "x");
    testing::write_file(root / "Models" / "Deep" / "b.VTF", "x");
    fs::create_directories(root / "empty");
    // Capitals sort before small letters, so Models comes first. The empty folder adds nothing.
    EXPECT_EQ(walked(root), (std::vector<std::string>{"Models/Deep/b.VTF", "a.vmt"}));
    // A missing folder gives an empty list, not an exception.
    EXPECT_TRUE(walked(dir.path() / "absent").empty());
}

#ifndef _WIN32
TEST(FileWalk, FollowsLinksToFilesButNeverEntersLinkedFolders) {
    const testing::TempDir dir;
    const fs::path root = dir.path() / "root";
    testing::write_file(root / "real.vmt", "x");
    testing::write_file(dir.path() / "outside" / "far.vmt", "x");
    fs::create_symlink(root / "real.vmt", root / "linked.vmt");
    fs::create_symlink(root / "nowhere.vmt", root / "dangling.vmt");
    fs::create_directory_symlink(dir.path() / "outside", root / "linked_folder");
    fs::create_directory_symlink(root, root / "loop");
    // The dangling link and both linked folders add nothing. Entering loop would lead back into
    // root without end.
    EXPECT_EQ(walked(root), (std::vector<std::string>{"linked.vmt", "real.vmt"}));
    // The folder handed in may itself be a link.
    fs::create_directory_symlink(root, dir.path() / "root_link");
    EXPECT_EQ(walked(dir.path() / "root_link").size(), 2u);
}
#endif

}  // namespace
}  // namespace korvel::common
