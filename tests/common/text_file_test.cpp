// Replacing a file whole: the new bytes land as they are, and a write that
// fails leaves neither a partial file nor a staging file behind.

#include "common/text_file.h"

#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace korvel::common {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileBytesWrite, WritesTheBytesUnchangedAndReplacesAnEarlierFile) {
    const testing::TempDir temp;
    const fs::path path = temp.file("out.txt", "an earlier and longer content");
    write_file_bytes(path, "line\nand\r\nmore");
    EXPECT_EQ(read_bytes(path), "line\nand\r\nmore");
    EXPECT_THAT(names_in(temp.path()), ElementsAre("out.txt"));
}

TEST(FileBytesWrite, AFailedWriteLeavesNothingBehind) {
    const testing::TempDir temp;
    // The destination's folder does not exist: the staging file cannot be
    // made. The destination is a folder: the staging file is written but
    // cannot take its place, and is removed again. Either error names the
    // destination.
    fs::create_directories(temp.path() / "taken" / "inside");
    for (const fs::path& destination : {temp.path() / "none" / "out.txt", temp.path() / "taken"}) {
        try {
            write_file_bytes(destination, "text");
            ADD_FAILURE() << destination << " was written";
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), destination);
            EXPECT_NE(error.code().value(), 0);
        }
    }
    EXPECT_THAT(names_in(temp.path()), ElementsAre("taken"));
    EXPECT_THAT(names_in(temp.path() / "taken"), ElementsAre("inside"));
}

}  // namespace
}  // namespace korvel::common
