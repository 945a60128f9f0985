/*
 * Checks reading VPK files in two steps: open_vpk reads the directory file into a tree of entries,
 * and read_vpk_entry later fetches one file's bytes from the tree, the directory file or a
 * numbered archive. Most tests write a built VPK to a temporary folder or change its bytes in
 * memory at a computed offset. Failures come back as problem texts, and entries read before the
 * damage are kept, so the tests check the reason as well as what survived.
 */
#include "content/vpk.h"

#include "support/model_builder.h"
#include "support/vpk_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::content {
namespace {

using korvel::testing::BuiltVpk;
using korvel::testing::TempDir;
using korvel::testing::VPK_IN_DIRECTORY;
using korvel::testing::VpkLayout;

common::ByteView view(const std::string& bytes) {
    // The length comes from the string, so the zero bytes that end names in the tree do not cut
    // the view short.
    return common::ByteView(bytes.data(), bytes.size());
}

// One file in each place a VPK keeps data, and names without a folder or an
// extension.
VpkLayout every_placement(std::uint32_t version) {
    VpkLayout layout;
    layout.version = version;
    // Each row gives the path, the data, the number of bytes preloaded in the tree and the archive
    // for the rest. For split.vmt the first 5 bytes, "head|", are in the tree and "tail" is in
    // archive 0, so a read has to join the two.
    layout.files = {
        {"materials/Models/Crate.vmt", "\"VertexLitGeneric\" { }", 0, VPK_IN_DIRECTORY},
        {"materials/models/crate.vtf", "VTF-in-archive-1", 0, 1},
        {"materials/models/preloaded.vmt", "all in the tree", 100, VPK_IN_DIRECTORY},
        {"materials/models/split.vmt", "head|tail", 5, 0},
        {"readme.txt", "top", 0, VPK_IN_DIRECTORY},
        {"models/noext", "bare", 0, VPK_IN_DIRECTORY},
        {"materials/models/empty.vmt", "", 0, VPK_IN_DIRECTORY},
    };
    return layout;
}

class VpkVersions : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(VpkVersions, ReadsTheTreeAndEveryFilesBytes) {
    const TempDir folder;
    const VpkLayout layout = every_placement(GetParam());
    const auto directory = korvel::testing::write_vpk(folder.path(), "pak01", korvel::testing::build_vpk(layout));
    const VpkFile vpk = open_vpk(directory);
    ASSERT_EQ(vpk.tree.problem, "");
    EXPECT_EQ(vpk.tree.version, GetParam());
    ASSERT_EQ(vpk.tree.entries.size(), layout.files.size());
    for (const auto& file : layout.files) {
        // Entries are kept under lower-case paths. Only this one path has capitals, so it is the
        // only one that needs translating before the lookup.
        const std::string normalised = file.path == "materials/Models/Crate.vmt" ? "materials/models/crate.vmt" : file.path;
        const auto found = vpk.tree.entries.find(normalised);
        // Has to stop the test on failure, since the next step uses what the iterator points to.
        ASSERT_NE(found, vpk.tree.entries.end()) << normalised;
        // The last argument is the largest size accepted, here 1 MiB, far above any file in the
        // layout.
        const FileBytes bytes = read_vpk_entry(vpk, found->second, 1 << 20);
        EXPECT_EQ(bytes.problem, "") << normalised;
        EXPECT_EQ(bytes.bytes, file.data) << normalised;
    }
}

// Runs the test once for each version, since the two have headers of different length and the tree
// and data begin at different offsets.
INSTANTIATE_TEST_SUITE_P(Versions, VpkVersions, ::testing::Values(1u, 2u));

TEST(Vpk, ArchiveNamesFollowTheDirectoryFile) {
    // The _dir ending, in any case, is replaced by the archive number padded to three digits: 7
    // gives pak01_007.vpk. A name without _dir gets the number added, and VPK_DIRECTORY_ARCHIVE
    // means the data is in the directory file itself.
    EXPECT_EQ(vpk_archive_path("/g/pak01_dir.vpk", 7), "/g/pak01_007.vpk");
    EXPECT_EQ(vpk_archive_path("/g/PAK01_DIR.VPK", 123), "/g/PAK01_123.vpk");
    EXPECT_EQ(vpk_archive_path("/g/single.vpk", 0), "/g/single_000.vpk");
    EXPECT_EQ(vpk_archive_path("/g/pak01_dir.vpk", VPK_DIRECTORY_ARCHIVE), "/g/pak01_dir.vpk");
}

TEST(Vpk, MissingOrShortArchivesAndLargeFilesAreProblems) {
    const TempDir folder;
    VpkLayout layout;
    layout.files = {{"materials/a.vmt", "in archive 2", 0, 2}, {"materials/big.vmt", std::string(64, 'x'), 0, VPK_IN_DIRECTORY}};
    BuiltVpk built = korvel::testing::build_vpk(layout);
    const auto directory = korvel::testing::write_vpk(folder.path(), "pak01", built);
    const VpkFile vpk = open_vpk(directory);
    ASSERT_EQ(vpk.tree.problem, "");
    EXPECT_EQ(read_vpk_entry(vpk, vpk.tree.entries.at("materials/big.vmt"), 1 << 20).bytes, std::string(64, 'x'));
    // The same 64-byte entry that was just read is refused under a limit of 10, so the limit
    // belongs to the call and not to the opened VPK.
    EXPECT_EQ(read_vpk_entry(vpk, vpk.tree.entries.at("materials/big.vmt"), 10).problem,
              "the file is larger than 10 bytes");

    // The VPK is already open at this point. The failure appears only when the entry is read,
    // because archives are opened then and not by open_vpk.
    std::filesystem::remove(folder.path() / "pak01_002.vpk");
    EXPECT_NE(read_vpk_entry(vpk, vpk.tree.entries.at("materials/a.vmt"), 1 << 20).problem.find("cannot open"),
              std::string::npos);
    // The archive exists again but holds 2 bytes where the entry expects 12, which must give a
    // different reason from an archive that cannot be opened.
    korvel::testing::write_file(folder.path() / "pak01_002.vpk", "in");
    EXPECT_NE(read_vpk_entry(vpk, vpk.tree.entries.at("materials/a.vmt"), 1 << 20).problem.find("ends before"),
              std::string::npos);
}

// Damage at a known place in a two-entry tree: the reason, and the entries
// read before it kept.
TEST(Vpk, DamagedTreesGiveTheirReason) {
    VpkLayout layout;
    layout.version = 1;
    layout.files = {{"materials/a.vmt", "A", 0, VPK_IN_DIRECTORY}, {"materials/b.vmt", "B", 0, VPK_IN_DIRECTORY}};
    const BuiltVpk good = korvel::testing::build_vpk(layout);
    const auto tree_at = static_cast<std::size_t>(good.header_size);
    // Tree: "vmt\0materials\0a\0" then the 18-byte entry of a.
    const std::size_t first_entry = tree_at + 4 + 10 + 2;
    // Each case breaks one field and leaves the bytes before it whole, so the reader reaches
    // exactly that check. The version is in bytes 4 to 7, and the terminator is the last 2 bytes
    // of the 18-byte entry, at offset 16. An entry with a bad terminator is not kept, hence 0
    // entries there.
    const struct {
        const char* what;
        std::string bytes;
        const char* problem;
        std::size_t entries_kept;
    } cases[] = {
        {"no signature", "VPK" + good.directory.substr(3), "not a VPK file (no VPK signature)", 0},
        {"version 3", good.directory.substr(0, 4) + std::string("\3\0\0\0", 4) + good.directory.substr(8),
         "VPK version 3 is not one this reads (1 or 2)", 0},
        {"cut header", good.directory.substr(0, 10), "the VPK header is cut short", 0},
        {"tree past end", good.directory.substr(0, tree_at + 10), "the VPK tree runs past the end of the file", 0},
        {"bad terminator",
         good.directory.substr(0, first_entry + 16) + "\1\1" + good.directory.substr(first_entry + 18),
         "the entry of materials/a.vmt does not end with its terminator", 0},
        {"unterminated name", [&] {
             std::string bytes = good.directory;
             // The last three zero bytes end the names of b, the folder and
             // the extension lists; without them the tree's last name runs on.
             const std::size_t tree_end = tree_at + static_cast<std::size_t>(good.tree_size);
             // Replacing in place keeps the length, so the tree size in the header still fits.
             // Both entries come before these bytes and are kept, and the reader has to stop at
             // the end of the tree even if more bytes follow it.
             bytes.replace(tree_end - 3, 3, "xyz");
             return bytes;
         }(),
         "a name in the VPK tree runs past the end of the tree", 2},
    };
    for (const auto& c : cases) {
        const VpkTree tree = read_vpk_tree(view(c.bytes));
        EXPECT_EQ(tree.problem, c.problem) << c.what;
        EXPECT_EQ(tree.entries.size(), c.entries_kept) << c.what;
    }
    // The same tree whole reads cleanly.
    EXPECT_EQ(read_vpk_tree(view(good.directory)).problem, "");
}

TEST(Vpk, PreloadBytesPastTheTreeAreDamage) {
    VpkLayout layout;
    layout.files = {{"materials/a.vmt", "preloaded", 9, VPK_IN_DIRECTORY}};
    BuiltVpk built = korvel::testing::build_vpk(layout);
    // The preload length sits 4 bytes into the entry, after "vmt\0materials\0a\0".
    const auto at = static_cast<std::size_t>(built.header_size) + 4 + 10 + 2 + 4;
    // The length is stored low byte first, so FF 7F reads as 0x7FFF, or 32767 preload bytes, where
    // the tree holds only 9.
    built.directory[at] = '\xff';
    built.directory[at + 1] = '\x7f';
    const VpkTree tree = read_vpk_tree(view(built.directory));
    EXPECT_EQ(tree.problem, "the preload bytes of materials/a.vmt run past the end of the tree");
}

TEST(Vpk, AFileThatIsNotThereIsAProblem) {
    const TempDir folder;
    // open_vpk reports a file it cannot open through the problem of its tree, the same field that
    // carries damage, so callers have one place to check.
    EXPECT_NE(open_vpk(folder.path() / "none_dir.vpk").tree.problem.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace korvel::content
