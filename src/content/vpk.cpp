/*
 * Reads a VPK's directory file into a map from normalised path to entry, and fetches the bytes of
 * single entries. Opening first reads enough for either header, then the header and tree together,
 * and then walks the tree to fill the map. Reading an entry joins its preload bytes, which lie
 * inside the tree, with the rest of its data from the directory file or a numbered archive.
 * Failures are reported as text in a `problem` field, and entries read before damage in the tree
 * are kept.
 */
#include "content/vpk.h"

#include "common/path_text.h"
#include "content/paths.h"

#include <cstdio>
#include <vector>

namespace korvel::content {

namespace {

// Signature, version and tree size lie at 0, 4 and 8 in both versions, so the first 12 bytes tell
// which header it is.
constexpr std::int64_t V1_HEADER_SIZE = 12;
constexpr std::int64_t V2_HEADER_SIZE = 28;
constexpr std::int64_t OFFSET_VERSION = 4;
constexpr std::int64_t OFFSET_TREE_SIZE = 8;

// An entry's fixed part: CRC, preload length, archive index, offset,
// length, terminator.
constexpr std::int64_t ENTRY_SIZE = 18;
// Offsets within the entry's fixed part; the CRC is at 0. The field sizes 4 + 2 + 2 + 4 + 4 + 2
// make up the 18 bytes.
constexpr std::int64_t ENTRY_PRELOAD = 4;
constexpr std::int64_t ENTRY_ARCHIVE = 6;
constexpr std::int64_t ENTRY_OFFSET = 8;
constexpr std::int64_t ENTRY_LENGTH = 12;
constexpr std::int64_t ENTRY_TERMINATOR = 16;
constexpr std::uint16_t ENTRY_END = 0xffff;

std::uint16_t u16(const common::ByteView& bytes, std::int64_t offset) {
    // The view reads a signed number; the cast turns -1 back into 0xffff, which the terminator
    // test relies on.
    return static_cast<std::uint16_t>(bytes.i16(offset).value_or(0));
}

// The header's version and sizes, or a problem, in `tree`; the tree itself
// is not looked at.
bool read_header_fields(const common::ByteView& bytes, VpkTree& tree) {
    if (bytes.u32(0).value_or(0) != VPK_SIGNATURE) {
        tree.problem = "not a VPK file (no VPK signature)";
        return false;
    }
    // A missing version reads as 0, which the next test refuses before a header size is chosen.
    tree.version = bytes.u32(OFFSET_VERSION).value_or(0);
    if (tree.version != 1 && tree.version != 2) {
        tree.problem = "VPK version " + std::to_string(tree.version) + " is not one this reads (1 or 2)";
        return false;
    }
    tree.header_size = tree.version == 1 ? V1_HEADER_SIZE : V2_HEADER_SIZE;
    if (!bytes.contains(0, tree.header_size)) {
        tree.problem = "the VPK header is cut short";
        return false;
    }
    tree.tree_size = bytes.u32(OFFSET_TREE_SIZE).value_or(0);
    return true;
}

// The header, and whether the tree it announces fits in `bytes`.
bool read_header(const common::ByteView& bytes, VpkTree& tree) {
    if (!read_header_fields(bytes, tree)) {
        return false;
    }
    // Kept apart from the field checks because open_vpk at first holds only the start of the file,
    // where the tree need not fit.
    if (!bytes.contains(tree.header_size, tree.tree_size)) {
        tree.problem = "the VPK tree runs past the end of the file";
        return false;
    }
    return true;
}

// Walks the tree's three nested lists (extension, folder, file name), each
// ended by an empty string, reading one entry per name.
class TreeReader {
public:
    TreeReader(const common::ByteView& tree_bytes, std::int64_t tree_start, VpkTree& tree)
        : bytes_(tree_bytes), text_(tree_bytes.as_chars()), tree_start_(tree_start), tree_(tree) {}

    // Reads the tree, then keys the entries read (all, or those before the
    // damage) by their paths.
    void run() {
        read_extensions();
        // The map's keys are views into this string, so it must be complete and in its final place
        // before the first one is taken. Holding it by pointer keeps its characters where they are
        // when the tree is moved.
        tree_.paths = std::make_unique<const std::string>(std::move(paths_));
        tree_.entries.reserve(pending_.size());
        for (const Pending& entry : pending_) {
            // When two entries normalise to the same path, such as A.txt and a.txt, the first one
            // read stays.
            tree_.entries.try_emplace(std::string_view(*tree_.paths).substr(entry.path_at, entry.path_length),
                                      entry.entry);
        }
    }

private:
    // Holds a position rather than a view, because paths_ still grows and may move its characters.
    struct Pending {
        std::size_t path_at = 0;
        std::size_t path_length = 0;
        VpkEntry entry;
    };

    void read_extensions() {
        for (;;) {
            const auto extension = next_string();
            // The empty string that closes this list ends the whole walk; bytes after it are not
            // looked at.
            if (!extension || extension->empty()) {
                return;
            }
            if (!read_folders(*extension)) {
                return;
            }
        }
    }

    // True means the list ended with its empty string, false that damage was found; false passes
    // up through the callers and stops the walk. read_names and read_entry answer in the same way.
    bool read_folders(std::string_view extension) {
        for (;;) {
            const auto folder = next_string();
            if (!folder) {
                return false;
            }
            if (folder->empty()) {
                return true;
            }
            if (!read_names(extension, *folder)) {
                return false;
            }
        }
    }

    bool read_names(std::string_view extension, std::string_view folder) {
        for (;;) {
            const auto name = next_string();
            if (!name) {
                return false;
            }
            if (name->empty()) {
                return true;
            }
            if (!read_entry(extension, folder, *name)) {
                return false;
            }
        }
    }

    bool read_entry(std::string_view extension, std::string_view folder, std::string_view name) {
        // Refers to scratch_, so it holds only until the next call of full_path.
        const std::string& path = full_path(extension, folder, name);
        const auto fixed = bytes_.slice(at_, ENTRY_SIZE);
        if (!fixed) {
            return damaged("the entry of " + path + " runs past the end of the tree");
        }
        if (u16(*fixed, ENTRY_TERMINATOR) != ENTRY_END) {
            return damaged("the entry of " + path + " does not end with its terminator");
        }
        VpkEntry entry;
        entry.crc = fixed->u32(0).value_or(0);
        entry.preload_length = u16(*fixed, ENTRY_PRELOAD);
        entry.archive_index = u16(*fixed, ENTRY_ARCHIVE);
        entry.offset = fixed->u32(ENTRY_OFFSET).value_or(0);
        entry.length = fixed->u32(ENTRY_LENGTH).value_or(0);
        at_ += ENTRY_SIZE;
        if (!bytes_.contains(at_, entry.preload_length)) {
            return damaged("the preload bytes of " + path + " run past the end of the tree");
        }
        // at_ counts from the tree's start, while this offset counts from the file's: with a
        // 12-byte header, 40 becomes 52.
        entry.preload_offset = tree_start_ + at_;
        at_ += entry.preload_length;
        // The size of paths_ before the append is where this path will start, so the two lines
        // must keep their order. A damaged entry never gets this far and leaves nothing behind.
        pending_.push_back({paths_.size(), path.size(), entry});
        paths_ += path;
        return true;
    }

    // The text up to the next zero byte, or nothing (and damage) when the
    // tree ends first.
    std::optional<std::string_view> next_string() {
        const auto start = static_cast<std::size_t>(at_);
        // at_ may equal the tree's length here; find then gives npos, and the tree counts as cut
        // short.
        const auto end = text_.find('\0', start);
        if (end == std::string_view::npos) {
            damaged("a name in the VPK tree runs past the end of the tree");
            return std::nullopt;
        }
        at_ = static_cast<std::int64_t>(end) + 1;
        // A view into the tree's bytes, so an extension or folder stays valid while the lists
        // below it are read.
        return text_.substr(start, end - start);
    }

    // The entry's normalised path, in storage reused from entry to entry.
    const std::string& full_path(std::string_view extension, std::string_view folder, std::string_view name) {
        std::string& path = scratch_;
        path.clear();
        // A single space stands for "none": folder " ", name "Readme" and extension "txt" give
        // "readme.txt".
        if (folder != " ") {
            path.append(folder).push_back('/');
        }
        path.append(name);
        if (extension != " ") {
            path.append(".").append(extension);
        }
        normalise_path_in_place(path);
        return path;
    }

    // Returns false so that a caller can report and fail in one statement. The walk stops at the
    // first damage, so no later message replaces it.
    bool damaged(std::string what) {
        tree_.problem = std::move(what);
        return false;
    }

    common::ByteView bytes_;
    std::string_view text_;
    std::int64_t tree_start_ = 0;
    std::int64_t at_ = 0;
    VpkTree& tree_;
    std::string scratch_;
    std::string paths_;
    std::vector<Pending> pending_;
};

}  // namespace

VpkTree read_vpk_tree(const common::ByteView& bytes) {
    VpkTree tree;
    if (!read_header(bytes, tree)) {
        return tree;
    }
    const auto tree_bytes = bytes.slice(tree.header_size, tree.tree_size);
    TreeReader(tree_bytes.value_or(common::ByteView()), tree.header_size, tree).run();
    return tree;
}

VpkFile open_vpk(const std::filesystem::path& directory) {
    VpkFile vpk;
    vpk.directory = directory;
    const FileBytes head = read_file_part(directory, 0, V2_HEADER_SIZE);
    if (!head.problem.empty()) {
        vpk.tree.problem = head.problem;
        return vpk;
    }
    VpkTree header;
    if (!read_header_fields(common::ByteView(head.bytes.data(), head.bytes.size()), header)) {
        vpk.tree = std::move(header);
        return vpk;
    }
    // Reads again from the start of the file: a version 1 header with a tree of 1000 bytes makes
    // 1012 bytes.
    const FileBytes whole = read_file_part(directory, 0, header.header_size + header.tree_size);
    if (!whole.problem.empty()) {
        vpk.tree.problem = whole.problem;
        return vpk;
    }
    // Checks the header again, now together with whether the announced tree was really read. The
    // tree keeps its own copy of the paths, so `whole` need not outlive this call.
    vpk.tree = read_vpk_tree(common::ByteView(whole.bytes.data(), whole.bytes.size()));
    return vpk;
}

// For example "pak01_dir.vpk" with index 7 gives "pak01_007.vpk" in the same folder.
std::filesystem::path vpk_archive_path(const std::filesystem::path& directory, std::uint16_t archive_index) {
    if (archive_index == VPK_DIRECTORY_ARCHIVE) {
        return directory;
    }
    std::string stem = common::path_text(directory.filename());
    if (ends_with_ignoring_case(stem, ".vpk")) {
        stem.resize(stem.size() - 4);
    }
    if (ends_with_ignoring_case(stem, "_dir")) {
        stem.resize(stem.size() - 4);
    }
    // Three digits are a minimum: the largest index gives "_65535", which fits with its zero byte.
    char number[8];
    std::snprintf(number, sizeof number, "_%03u", static_cast<unsigned>(archive_index));
    return directory.parent_path() / common::path_from_text(stem + number + ".vpk");
}

FileBytes read_vpk_entry(const VpkFile& vpk, const VpkEntry& entry, std::int64_t limit) {
    FileBytes out;
    // Added in 64 bits, since a 32-bit sum could wrap and pass under the limit. The test comes
    // before any read, so an oversized entry costs no memory.
    const std::int64_t total = std::int64_t{entry.preload_length} + std::int64_t{entry.length};
    if (total > limit) {
        out.problem = "the file is larger than " + std::to_string(limit) + " bytes";
        return out;
    }
    out = read_file_part(vpk.directory, entry.preload_offset, entry.preload_length);
    // Fewer bytes than the entry announces count as damage even when the read reports no problem.
    if (out.problem.empty() && out.bytes.size() != entry.preload_length) {
        out.problem = "the preload bytes run past the end of " + common::path_text(vpk.directory);
    }
    // An entry may lie wholly in its preload bytes; no archive is then needed.
    if (!out.problem.empty() || entry.length == 0) {
        return out;
    }
    const std::filesystem::path archive = vpk_archive_path(vpk.directory, entry.archive_index);
    // In the directory file the offset counts from the end of the tree: header 12, tree 1000 and
    // offset 50 give 1062. In a numbered archive it counts from the start.
    const std::int64_t start = entry.offset + (entry.archive_index == VPK_DIRECTORY_ARCHIVE
                                                   ? vpk.tree.header_size + vpk.tree.tree_size
                                                   : 0);
    FileBytes data = read_file_part(archive, start, entry.length);
    if (data.problem.empty() && data.bytes.size() != entry.length) {
        data.problem = common::path_text(archive) + " ends before the file's data";
    }
    // After a failure the bytes read so far remain beside the problem, so `problem` must be tested
    // before the bytes are used.
    out.bytes += data.bytes;
    out.problem = data.problem;
    return out;
}

}  // namespace korvel::content
