// Export files are written whole or not at all.
#include "common/file_replace.h"
#include "common/text_file.h"
#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <stdexcept>

namespace korvel::common {
namespace {

namespace fs = std::filesystem;
using testing::file_text;
using testing::TempDir;

// Counts files and folders directly inside the folder, so a staging file left behind shows up as
// one entry too many.
std::ptrdiff_t entries(const fs::path& folder) {
    return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

TEST(ReplaceFile, AWriteThatFailsHalfWayLeavesTheEarlierFileAndNothingElse) {
    const TempDir dir;
    const fs::path path = dir.file("report.tsv", "earlier\n");
    EXPECT_THROW(replace_file(path,
                              [](const fs::path& staging) {
                                  // The temporary stream closes at the end of this statement, so
                                  // the half-written text is already on disk when the exception is
                                  // thrown.
                                  std::ofstream(staging) << "half of a new";
                                  throw std::runtime_error("stopped");
                              }),
                 std::runtime_error);
    EXPECT_EQ(file_text(path), "earlier\n");
    EXPECT_EQ(entries(dir.path()), 1);

    // The carriage return must come through unchanged, with no newline translation.
    write_file_bytes(path, "new\r\n");
    EXPECT_EQ(file_text(path), "new\r\n");
    EXPECT_EQ(entries(dir.path()), 1);
}

TEST(ReplaceFile, AnOperatingSystemErrorNamesTheGivenPath) {
    const TempDir dir;
    const fs::path missing_folder = dir.path() / "missing" / "report.txt";
    const fs::path folder = dir.path() / "taken.txt";
    fs::create_directory(folder);
    // One path lies in a folder that does not exist, the other is itself a folder. In both cases
    // the error must carry the path the caller gave, not that of a staging file.
    for (const fs::path& path : {missing_folder, folder}) {
        try {
            write_text_file(path, "text");
            ADD_FAILURE() << "no error for " << path;
        } catch (const fs::filesystem_error& error) {
            EXPECT_EQ(error.path1(), path);
        }
    }
    EXPECT_EQ(entries(dir.path()), 1);  // the folder, and no staging file
}

TEST(ReplaceFile, ASymbolicLinkStaysALinkToTheNewContent) {
    if (!korvel::testing::symbolic_links_available()) {
        GTEST_SKIP() << "no symbolic links here";
    }
    const TempDir dir;
    const fs::path target = dir.file("real/report.txt", "earlier");
    const fs::path link = dir.path() / "link.txt";
    fs::create_symlink(target, link);
    // A rename onto the link's own path would turn it into a plain file and leave the target with
    // its earlier text.
    write_text_file(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(file_text(target), "new");
    // Looks in the target's folder, where a leftover staging file would make two entries.
    EXPECT_EQ(entries(target.parent_path()), 1);
}

#ifndef _WIN32  // named pipes
TEST(ReplaceFile, APipeIsWrittenInPlace) {
    const TempDir dir;
    const fs::path fifo = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The reader is opened first because opening a pipe for writing normally waits for one.
    // O_NONBLOCK lets this open return although there is no writer yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // These 16 bytes fit in the pipe's buffer, so the write can finish before anything is read.
    write_text_file(fifo, "through the pipe");
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    // read gives -1 on failure, which must not be cast to a huge length.
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(dir.path()), 1);
}
#endif

TEST(ProbeFolderWritable, TakesAFileAndLeavesNoneBehind) {
    const TempDir dir;
    // A false result means no error: the folder can be written to.
    EXPECT_FALSE(probe_folder_writable(dir.path()));
    EXPECT_EQ(entries(dir.path()), 0);
    EXPECT_EQ(probe_folder_writable(dir.path() / "missing"), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace korvel::common
