/*
 * Checks how a model header is read from disk, the version rules applied to that header, and the
 * folder walk and survey that find models. The tests build model bytes, mostly write them into a
 * temporary folder, and compare the parsed header with expected values. The same input is often
 * sent through parse_mdl_header, load_model_file and model_from_bytes, because these routes have
 * to agree. A bad file is expected to come back as a status and a message, not as an exception.
 * Tests that need links, permission bits or Linux files check for them first and skip, or are
 * compiled out on Windows.
 */
#include "mdl/header.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "mdl/discovery.h"
#include "mdl/model_file.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::mdl {
namespace {

namespace fs = std::filesystem;
using testing::build_model;
using testing::ModelSpec;
using testing::TempDir;

// The UTF-8 bytes of U+FFFD, the replacement character, expected once for each name byte outside
// ASCII.
const std::string FFFD = "\xef\xbf\xbd";

// A header read from disk and the same bytes read through the one-read model
// file must agree in every field.
void expect_same_header(const MdlHeaderInfo& a, const MdlHeaderInfo& b) {
    // The path is not compared here; the test of an intact header checks it separately. Optional
    // fields that are empty on both sides count as equal, so the helper also works for headers of
    // refused files.
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.message, b.message);
    EXPECT_EQ(a.file_size, b.file_size);
    EXPECT_EQ(a.sha256, b.sha256);
    EXPECT_EQ(a.signature_tag, b.signature_tag);
    EXPECT_EQ(a.version, b.version);
    EXPECT_EQ(a.checksum, b.checksum);
    EXPECT_EQ(a.internal_name, b.internal_name);
    EXPECT_EQ(a.header_reported_length, b.header_reported_length);
}

TEST(Header, ReadsEveryFieldOfAnIdstHeader) {
    TempDir dir;
    ModelSpec blueprint;
    // Negative values show that these fields are read as signed and passed on as they stand. A
    // version of -44 still gives STATUS_OK, because judging versions is left to check_header_gate,
    // and a length of -9 is reported without being held against the real file size.
    blueprint.version = -44;
    blueprint.checksum = -123456;
    blueprint.length = -9;
    blueprint.name = "props/crate.mdl";
    const std::string bytes = build_model(blueprint);
    const fs::path path = dir.file("crate.mdl", bytes);

    const MdlHeaderInfo header = parse_mdl_header(path);
    EXPECT_TRUE(header.ok());
    EXPECT_EQ(header.path, path);
    EXPECT_EQ(header.status, STATUS_OK);
    EXPECT_EQ(header.message, "Recognized Source MDL header");
    EXPECT_EQ(header.file_size, static_cast<std::int64_t>(bytes.size()));
    // No hash was asked for, so the field stays empty; the default is the same for
    // load_model_file, which the comparison at the end relies on.
    EXPECT_EQ(header.sha256, std::nullopt);
    EXPECT_EQ(header.signature_tag, "IDST");
    EXPECT_EQ(header.version, -44);
    EXPECT_EQ(header.checksum, -123456);
    EXPECT_EQ(header.internal_name, "props/crate.mdl");
    EXPECT_EQ(header.header_reported_length, -9);
    expect_same_header(header, load_model_file(path).header);
}

TEST(Header, DecodesTheInternalNameAsAscii) {
    ModelSpec full;
    // The name fills its 64 bytes completely, so the reader must stop at the end of the field and
    // not run on into the next one while looking for a terminator.
    full.name = std::string(64, 'n');  // no NUL in the field
    EXPECT_EQ(model_from_bytes("a.mdl", build_model(full)).header.internal_name, std::string(64, 'n'));

    ModelSpec accented;
    // The last two bytes, C3 A9, would be one valid UTF-8 letter. Three replacement characters are
    // expected, not two, because the name is decoded byte by byte as ASCII.
    accented.name = "caf\xe9\xc3\xa9";
    EXPECT_EQ(model_from_bytes("a.mdl", build_model(accented)).header.internal_name, "caf" + FFFD + FFFD + FFFD);
}

TEST(Header, EveryReaderStatusHasItsText) {
    // The loop below covers just the rows listed here, so a new status needs a row of its own to
    // have its text checked.
    const std::vector<std::pair<ReaderStatus, std::string_view>> texts = {
        {STATUS_OK, "ok"},
        {STATUS_TRUNCATED, "truncated"},
        {STATUS_NOT_MDL, "not_mdl"},
        {STATUS_UNSUPPORTED_SIGNATURE, "unsupported_signature"},
        {STATUS_UNREADABLE, "unreadable"},
        {STATUS_UNSUPPORTED_VERSION, "unsupported_version"},
        {ReaderStatus::invalid_bone_count, "invalid_bone_count"},
        {ReaderStatus::bone_array_out_of_bounds, "bone_array_out_of_bounds"},
        {ReaderStatus::surface_table_out_of_bounds, "surface_table_out_of_bounds"},
    };
    for (const auto& [status, text] : texts) {
        EXPECT_EQ(status_text(status), text);
    }
}

TEST(Header, GivesAStatusForEveryKindOfBadFile) {
    struct Case {
        std::string label;
        std::string bytes;
        ReaderStatus status;
        std::string message;
        std::optional<std::string> tag;
    };
    // Four signature bytes and 75 zeros make 79 bytes, one short of the 80 the header needs. The
    // signature is complete, yet no tag is expected: the length is judged before the signature is
    // reported.
    const std::string idst79 = "IDST" + std::string(75, '\0');
    // The three cases with a signature problem are 100 bytes long, so they pass the length check
    // and fail on their first four bytes alone. They keep those bytes as the tag, which the two
    // truncated cases do not.
    const std::vector<Case> cases = {
        {"79-byte IDST", idst79, STATUS_TRUNCATED, "File is only 79 bytes; the verified header region needs 80", {}},
        {"empty", "", STATUS_TRUNCATED, "File is only 0 bytes; the verified header region needs 80", {}},
        {"MDLZ", "MDLZ" + std::string(96, '\0'), STATUS_UNSUPPORTED_SIGNATURE,
         "compressed MDL variant (layout not verified; not parsed)", "MDLZ"},
        {"text", std::string(100, 'x'), STATUS_NOT_MDL, "First 4 bytes are not a recognized Source MDL signature",
         "xxxx"},
        {"lower-case idst", "idst" + std::string(96, '\0'), STATUS_NOT_MDL,
         "First 4 bytes are not a recognized Source MDL signature", "idst"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The same file name is used for each case, so writing it has to replace the previous
        // contents; the size check below would notice leftovers.
        const fs::path path = dir.file("case.mdl", c.bytes);
        const MdlHeaderInfo header = parse_mdl_header(path);
        EXPECT_EQ(header.status, c.status) << c.label;
        EXPECT_EQ(header.message, c.message) << c.label;
        EXPECT_EQ(header.file_size, static_cast<std::int64_t>(c.bytes.size())) << c.label;
        EXPECT_EQ(header.signature_tag, c.tag) << c.label;
        EXPECT_FALSE(header.version.has_value()) << c.label;
        EXPECT_FALSE(header.internal_name.has_value()) << c.label;
        EXPECT_FALSE(header.ok()) << c.label;
        expect_same_header(header, load_model_file(path).header);
        // The path is handed over as a label and the bytes come from memory, which must give the
        // same header as the two reads from disk.
        expect_same_header(header, model_from_bytes(path, c.bytes).header);
    }
}

TEST(Header, HashesTheWholeFileWhateverItsStatus) {
    TempDir dir;
    const fs::path mdlz = dir.file("z.mdl", "MDLZ" + std::string(96, '\0'));
    // The second argument asks for the hash. The digest covers the 100 bytes of the file even
    // though the signature is refused, so a caller can identify a file that cannot be parsed.
    const MdlHeaderInfo header = parse_mdl_header(mdlz, true);
    EXPECT_EQ(header.status, STATUS_UNSUPPORTED_SIGNATURE);
    EXPECT_EQ(header.sha256, "ea0c3fd50e115b8120aac8e307b3391d8ff0c582b353cb2175901c3d373a77ae");
    EXPECT_EQ(load_model_file(mdlz, true).header.sha256, header.sha256);

    const fs::path empty = dir.file("e.mdl", "");
    // This is the SHA-256 of zero bytes. An empty file still gets a digest when one is asked for,
    // which keeps it apart from a file that could not be read, where the field is empty.
    EXPECT_EQ(parse_mdl_header(empty, true).sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Longer than two read chunks, so the streamed digest crosses chunk edges.
    std::string large(2621440 + 7, '\0');
    // The pattern repeats every 251 bytes, a prime, so it does not line up with chunks whose size
    // is a power of two. A chunk hashed twice, left out or swapped would then change the digest.
    // The first four bytes are 0, 1, 2 and 3, hence the status "not_mdl" below.
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i % 251);
    }
    const fs::path big = dir.file("big.mdl", large);
    const MdlHeaderInfo big_header = parse_mdl_header(big, true);
    EXPECT_EQ(big_header.status, STATUS_NOT_MDL);
    EXPECT_EQ(big_header.sha256, "ffe7fe4b5e2866a0433ec4ae27932c3f50ef8b8ff5b4aa4bc3808aaf8bd2dd70");
    EXPECT_EQ(load_model_file(big, true).header.sha256, big_header.sha256);
}

#ifndef _WIN32  // named pipes
TEST(Header, PathsThatAreNotRegularFilesAreUnreadable) {
    TempDir dir;
    // A pipe with no writer must not hold up the read; links to a folder or
    // to nothing are not regular files either.
    const fs::path pipe = dir.path() / "pipe.mdl";
    // Mode 0600 lets the owner read and write, so the refusal below comes from the kind of file
    // and not from its permissions. Opening a pipe for reading normally waits for a writer, so a
    // reader that opened it first and looked at its kind later could hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory_symlink(dir.path(), dir.path() / "folder_link.mdl");
    fs::create_symlink(dir.path() / "gone.mdl", dir.path() / "dangling.mdl");
    // The six paths are a folder, a missing file, a path below a missing file, a pipe, and links
    // to a folder and to nothing. They share one status and message, so callers need not tell them
    // apart.
    for (const fs::path& path : {dir.path(), dir.path() / "missing.mdl", dir.path() / "missing.mdl" / "below.mdl", pipe,
                                 dir.path() / "folder_link.mdl", dir.path() / "dangling.mdl"}) {
        SCOPED_TRACE(path.string());
        const MdlHeaderInfo header = parse_mdl_header(path, true);
        EXPECT_EQ(header.status, STATUS_UNREADABLE);
        EXPECT_EQ(header.message, "Path does not exist or is not a regular file");
        EXPECT_FALSE(header.file_size.has_value());
        // A hash was requested, but it stays empty because no bytes were read.
        EXPECT_FALSE(header.sha256.has_value());
        expect_same_header(header, load_model_file(path, true).header);
    }
    // A link to a regular file counts as one.
    const fs::path target = dir.file("real.mdl", build_model(ModelSpec{}));
    fs::create_symlink(target, dir.path() / "link.mdl");
    EXPECT_EQ(parse_mdl_header(dir.path() / "link.mdl").status, STATUS_OK);
}
#endif

TEST(ModelFile, AReusedBufferHoldsOnlyTheNewFilesBytes) {
    TempDir dir;
    ModelSpec padded;
    padded.name = "large";
    // The extra 5000 bytes make the first file much longer than the second, so old bytes left
    // behind in the reused buffer would show up after the small model.
    const std::string large = build_model(padded) + std::string(5000, 'x');
    const std::string small = build_model(ModelSpec{});
    const fs::path large_path = dir.file("large.mdl", large);
    const fs::path small_path = dir.file("small.mdl", small);

    ModelFile first = load_model_file(large_path, false, common::ByteBuffer());
    EXPECT_EQ(first.bytes.view(), large);
    // Moving the bytes gives the buffer to the second load, so the contents of the first file must
    // be checked before this line and not used after it. The hash is requested here to show that
    // it, too, covers just the new bytes.
    const ModelFile second = load_model_file(small_path, true, std::move(first.bytes));
    EXPECT_EQ(second.bytes.view(), small);
    expect_same_header(second.header, parse_mdl_header(small_path, true));
}

TEST(Header, ReadFailuresCarryTheSystemDescription) {
    // /proc/self/mem is a regular file whose first page cannot be read (a
    // Linux file, which Wine also shows to a Windows build).
    const fs::path mem = "/proc/self/mem";
    std::error_code ec;
    // The platform is asked at run time because a Windows build can run under Wine. The error code
    // version of is_regular_file gives false instead of throwing when the path is missing.
    if (common::current_platform() != common::Platform::linux || !fs::is_regular_file(mem, ec)) {
        GTEST_SKIP() << "no /proc/self/mem on this system";
    }
    const MdlHeaderInfo header = parse_mdl_header(mem, true);
    EXPECT_EQ(header.status, STATUS_UNREADABLE);
    EXPECT_EQ(header.message, "Could not read file: Input/output error");
    EXPECT_FALSE(header.file_size.has_value());
    EXPECT_FALSE(header.sha256.has_value());
    // This load does not ask for a hash while the one above did. The headers still match, because
    // a failed read leaves the hash empty either way.
    expect_same_header(header, load_model_file(mem).header);
}

TEST(Header, AFolderThatMayNotBeSearchedIsAReadError) {
    if (!korvel::testing::permissions_hold()) {
        GTEST_SKIP() << "permission bits do not hold here (root, or Windows)";
    }
    TempDir dir;
    const fs::path model = dir.file("locked/model.mdl", build_model(ModelSpec{}));
    // Without search permission on the folder, even looking up the file inside it fails. That has
    // to be reported as a read error with the system's reason, not as a path that does not exist,
    // since the file may well be there.
    fs::permissions(dir.path() / "locked", fs::perms::none);
    const MdlHeaderInfo header = parse_mdl_header(model, true);
    EXPECT_EQ(header.status, STATUS_UNREADABLE);
    EXPECT_EQ(header.message, "Could not read file: Permission denied");
    EXPECT_FALSE(header.file_size.has_value());
    expect_same_header(header, load_model_file(model).header);
    // The permissions are given back so that the temporary folder can be emptied. The checks above
    // are EXPECT and not ASSERT, so a failed one does not skip this step.
    fs::permissions(dir.path() / "locked", fs::perms::owner_all);
}

TEST(VersionSets, AreExplicitAndFormattedInBraces) {
    EXPECT_EQ(format_version_set(AUDIT_SUPPORTED_MDL_VERSIONS), "{44, 46, 48, 49}");
    EXPECT_EQ(format_version_set(ATTACHMENT_SUPPORTED_VERSIONS), "{44, 48, 49}");
    // The supported versions are a set and not a range: 45 and 47 lie between 44 and 49 but are
    // refused.
    EXPECT_FALSE(AUDIT_SUPPORTED_MDL_VERSIONS.contains(45));
    EXPECT_FALSE(AUDIT_SUPPORTED_MDL_VERSIONS.contains(47));
    EXPECT_EQ(SUPPORTED_VERSION, 49);
}

TEST(HeaderGate, RefusesVersionsOutsideTheSet) {
    ModelSpec blueprint;
    blueprint.version = 47;
    blueprint.name = "v47";
    const ModelFile model = model_from_bytes("v47.mdl", build_model(blueprint));
    // A filled result means refusal and an empty one means the header may pass. The gate puts the
    // caller's text in front of "; this file is v47" as it stands, which is why the text may name
    // {44} although the set holds more versions.
    const auto gate = check_header_gate(model.header, AUDIT_SUPPORTED_MDL_VERSIONS, "Reading needs {44}");
    ASSERT_TRUE(gate.has_value());
    EXPECT_EQ(gate->status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(gate->message, "Reading needs {44}; this file is v47");
    EXPECT_EQ(gate->model_name, "v47");
    EXPECT_EQ(gate->version, 47);

    const ModelFile text = model_from_bytes("t.mdl", std::string(100, 'x'));
    // A header that already failed keeps its own status and message, so the caller's text is not
    // used. There is no version to judge and no name to report.
    const auto refused = check_header_gate(text.header, AUDIT_SUPPORTED_MDL_VERSIONS, "unused");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, STATUS_NOT_MDL);
    EXPECT_EQ(refused->message, "First 4 bytes are not a recognized Source MDL signature");
    EXPECT_FALSE(refused->model_name.has_value());
    EXPECT_FALSE(refused->version.has_value());

    blueprint.version = 46;
    EXPECT_FALSE(check_header_gate(model_from_bytes("v46.mdl", build_model(blueprint)).header,
                                   AUDIT_SUPPORTED_MDL_VERSIONS, "unused")
                     .has_value());
}

// Lists what the walk found as paths relative to the root, with forward slashes on every platform.
// Sorting makes the result independent of the order in which the file system lists a folder.
std::vector<std::string> found_names(const fs::path& root) {
    std::vector<std::string> names;
    for (const fs::path& path : find_mdl_files(root)) {
        names.push_back(path.lexically_relative(root).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Discovery, MatchesTheExtensionRules) {
    TempDir dir;
    // The names probe the rule from both sides: letter case does not matter, the extension must be
    // the last one, and a name that is just ".mdl" or "mdl" has no extension. Leading dots on a
    // file or folder do not hide it.
    for (const char* name : {"Face.MDL", "face.mdl.bak", ".mdl", "plain.mdl", ".hidden.mdl", "notes.txt", "mdl",
                             "a/b/c/deep.mdl", ".dot_folder/inside.Mdl"}) {
        dir.file(name, "x");
    }
    // Windows drops trailing dots from names, so there the file would be created as "model.mdl"
    // and rightly be found.
    if (korvel::testing::trailing_dots_kept()) {
        dir.file("model.mdl.", "x");
    }
    fs::create_directories(dir.path() / "folder.mdl");  // a folder is never produced
    EXPECT_EQ(found_names(dir.path()), (std::vector<std::string>{".dot_folder/inside.Mdl", ".hidden.mdl", "Face.MDL",
                                                                 "a/b/c/deep.mdl", "plain.mdl"}));
    // A root that is a file or is missing gives an empty list, not an exception.
    EXPECT_TRUE(find_mdl_files(dir.path() / "plain.mdl").empty());
    EXPECT_TRUE(find_mdl_files(dir.path() / "missing").empty());
}

TEST(Discovery, FollowsLinksToFilesButNotToFolders) {
    if (!korvel::testing::symbolic_links_available()) {
        GTEST_SKIP() << "no symbolic links here";
    }
    // The link targets live in a second temporary folder outside the walked root, so linked.mdl
    // could be found through the folder link alone.
    TempDir outside;
    outside.file("elsewhere/linked.mdl", "x");
    const fs::path target = outside.file("target.mdl", "x");
    TempDir dir;
    dir.file("own.mdl", "x");
    fs::create_directory_symlink(outside.path() / "elsewhere", dir.path() / "linked_folder");
    fs::create_symlink(target, dir.path() / "file_link.mdl");
    fs::create_symlink(outside.path() / "gone.mdl", dir.path() / "dangling.mdl");
    EXPECT_EQ(found_names(dir.path()), (std::vector<std::string>{"file_link.mdl", "own.mdl"}));
}

// A stopped scan leaves the walk by an exception from the visitor, deep in
// open folders; each of them must be closed on the way out, or every stop
// in the window would leak folder handles.
TEST(Discovery, AVisitorThatThrowsLeavesNoFolderOpen) {
    TempDir dir;
    dir.file("a/b/c/deep.mdl", "x");
    dir.file("a/b/other.mdl", "x");
    // Counted on Linux only: under Wine the folder lists the emulator's own
    // descriptors, which come and go.
    const bool counted = korvel::common::current_platform() == korvel::common::Platform::linux;
    // Where handles are not counted, the empty path makes the listing fail and both calls give -1,
    // so the comparison holds trivially. On Linux the listing itself holds a descriptor in both
    // calls, so it cancels out.
    const auto open_handles = [counted] {
        std::error_code ec;
        const fs::directory_iterator listing(counted ? "/proc/self/fd" : "", ec);
        return ec ? -1 : static_cast<int>(std::distance(listing, fs::directory_iterator()));
    };
    const int before = open_handles();
    EXPECT_THROW(find_mdl_files(dir.path(), [](fs::path) { throw std::runtime_error("stop"); }), std::runtime_error);
    EXPECT_EQ(open_handles(), before);
}

TEST(Discovery, SkipsFoldersThatCannotBeListed) {
    if (!korvel::testing::permissions_hold()) {
        GTEST_SKIP() << "permission bits do not hold here (root, or Windows)";
    }
    TempDir dir;
    dir.file("open.mdl", "x");
    dir.file("closed/hidden.mdl", "x");
    // This folder sorts after the closed one and shows that the walk goes on after a folder it
    // cannot list.
    dir.file("zz/after.mdl", "x");
    fs::permissions(dir.path() / "closed", fs::perms::none);
    EXPECT_EQ(found_names(dir.path()), (std::vector<std::string>{"open.mdl", "zz/after.mdl"}));

    // Each skipped folder is reported with the system's reason, the walked
    // folder itself included.
    std::vector<std::pair<fs::path, std::string>> unread;
    const auto on_unread = [&unread](UnreadFolder folder) { unread.emplace_back(folder.path, folder.reason); };
    std::vector<fs::path> found;
    // Both walks add to the same two lists. The first finds two models; the second starts at the
    // closed folder and must leave the count at two while adding its own report, which gives two
    // equal entries.
    find_mdl_files(dir.path(), [&found](fs::path path) { found.push_back(std::move(path)); }, on_unread);
    EXPECT_EQ(found.size(), 2U);
    find_mdl_files(dir.path() / "closed", [&found](fs::path path) { found.push_back(std::move(path)); }, on_unread);
    EXPECT_EQ(found.size(), 2U);
    using Unread = std::pair<fs::path, std::string>;
    EXPECT_EQ(unread, (std::vector<Unread>{{dir.path() / "closed", "Permission denied"},
                                           {dir.path() / "closed", "Permission denied"}}));
    fs::permissions(dir.path() / "closed", fs::perms::owner_all);
}

TEST(Survey, TalliesHeadersByStatusAndVersion) {
    TempDir dir;
    ModelSpec v49;
    ModelSpec v48;
    // The default version is 49, so the three intact models count as two of version 49 and one of
    // version 48.
    v48.version = 48;
    dir.file("a.mdl", build_model(v49));
    dir.file("sub/b.mdl", build_model(v49));
    dir.file("c.MDL", build_model(v48));
    dir.file("short.mdl", std::string(10, 'x'));
    dir.file("ignored.txt", build_model(v49));
    std::error_code ec;
    const bool with_unreadable = korvel::testing::symbolic_links_available() &&
                                 common::current_platform() == common::Platform::linux &&
                                 fs::is_regular_file("/proc/self/mem", ec);
    if (with_unreadable) {
        // The link points to a regular file whose read fails, so the survey should count it as
        // unreadable and not as invalid.
        fs::create_symlink("/proc/self/mem", dir.path() / "broken.mdl");
    }

    const SurveyResult survey = survey_directory(dir.path());
    EXPECT_EQ(survey.root, dir.path());
    EXPECT_EQ(survey.version_counts, (std::map<std::int32_t, std::int64_t>{{48, 1}, {49, 2}}));
    // This is the 10-byte file, which is too short for a header. With the three intact models it
    // makes the total of 4; the text file is not counted, although its contents are a valid model.
    EXPECT_EQ(survey.invalid_count, 1);
    if (!with_unreadable) {
        EXPECT_EQ(survey.total_files, 4);
        // The skip comes after the checks that work everywhere, so those still count when the
        // unreadable file cannot be made.
        GTEST_SKIP() << "no unreadable regular file available";
    }
    EXPECT_EQ(survey.total_files, 5);
    EXPECT_EQ(survey.unreadable_count, 1);
    EXPECT_EQ(survey.errors, std::vector<std::string>{common::path_text(dir.path() / "broken.mdl") +
                                                      ": Could not read file: Input/output error"});
}

}  // namespace
}  // namespace korvel::mdl
