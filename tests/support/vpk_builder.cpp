/*
 * Groups the files into the tree's nesting, then writes the tree while it gathers the data that
 * the tree points to. The header comes last in the making but first in the file, since it holds
 * the sizes of the finished tree and of the data behind it. Everything is built in memory;
 * write_vpk puts the result on disk.
 */
#include "support/vpk_builder.h"

#include "support/model_builder.h"

#include <algorithm>
#include <cstdio>

namespace korvel::testing {

namespace {

constexpr std::uint32_t SIGNATURE = 0x55aa1234;

void put_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

// Low half first, so the bytes are little-endian on any host: 0x55aa1234 is written as 34 12 aa
// 55.
void put_u32(std::string& out, std::uint32_t value) {
    put_u16(out, value & 0xffff);
    put_u16(out, value >> 16);
}

void put_string(std::string& out, std::string_view text) {
    out.append(text);
    out.push_back('\0');
}

struct SplitPath {
    std::string extension;
    std::string folder;
    std::string name;
};

// "materials/x/y.vmt" gives folder "materials/x", name "y" and extension "vmt". The dot is looked
// for after the last slash only, so a dot in a folder's name does not count.
SplitPath split(std::string_view path) {
    const auto slash = path.rfind('/');
    SplitPath parts;
    parts.folder = slash == std::string_view::npos ? " " : std::string(path.substr(0, slash));
    std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = file.rfind('.');
    parts.extension = dot == std::string_view::npos ? " " : std::string(file.substr(dot + 1));
    parts.name = std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
    return parts;
}

// The tree orders entries by extension, then folder, then name.
using Tree = std::map<std::string, std::map<std::string, std::map<std::string, const PackedFile*>>>;

// Writes 18 bytes of fixed fields, then the preloaded bytes, and appends the rest of the data to
// its archive or to the directory's own data. With 10 bytes of data and a preload of 4, the tree
// holds 4 bytes and the length field says 6.
void put_entry(std::string& tree, const PackedFile& file, std::string& directory_data,
               std::map<std::uint16_t, std::string>& archives) {
    // A preload larger than the data means the whole file sits in the tree, with a length of 0.
    const std::size_t preload = std::min(file.preload, file.data.size());
    const std::string_view rest = std::string_view(file.data).substr(preload);
    std::string& target = file.archive == VPK_IN_DIRECTORY ? directory_data : archives[file.archive];
    put_u32(tree, 0);  // CRC, not checked by the reader
    put_u16(tree, static_cast<std::uint32_t>(preload));
    put_u16(tree, file.archive);
    // The offset is the target's size before this file's bytes join it, so it must be written
    // ahead of the append below.
    put_u32(tree, static_cast<std::uint32_t>(target.size()));
    put_u32(tree, static_cast<std::uint32_t>(rest.size()));
    put_u16(tree, 0xffff);
    tree.append(file.data, 0, preload);
    target.append(rest);
}

}  // namespace

BuiltVpk build_vpk(const VpkLayout& layout) {
    Tree grouped;
    for (const PackedFile& file : layout.files) {
        const SplitPath parts = split(file.path);
        // Holds a pointer into the layout, not a copy; of two files with the same path the later
        // one wins.
        grouped[parts.extension][parts.folder][parts.name] = &file;
    }
    BuiltVpk built;
    std::string tree;
    std::string directory_data;
    for (const auto& [extension, folders] : grouped) {
        put_string(tree, extension);
        for (const auto& [folder, names] : folders) {
            put_string(tree, folder);
            for (const auto& [name, file] : names) {
                put_string(tree, name);
                put_entry(tree, *file, directory_data, built.archives);
            }
            // An empty string ends the names of a folder; the next two end the folders of an
            // extension and the tree itself.
            put_string(tree, "");
        }
        put_string(tree, "");
    }
    put_string(tree, "");
    put_u32(built.directory, SIGNATURE);
    put_u32(built.directory, layout.version);
    put_u32(built.directory, static_cast<std::uint32_t>(tree.size()));
    if (layout.version == 2) {
        put_u32(built.directory, static_cast<std::uint32_t>(directory_data.size()));
        put_u32(built.directory, 0);  // archive checksums
        put_u32(built.directory, 0);  // other checksums
        put_u32(built.directory, 0);  // signature
    }
    // Taken before the tree is appended: 28 bytes for version 2, otherwise 12.
    built.header_size = static_cast<std::int64_t>(built.directory.size());
    built.tree_size = static_cast<std::int64_t>(tree.size());
    built.directory += tree;
    built.directory += directory_data;
    return built;
}

std::filesystem::path write_vpk(const std::filesystem::path& folder, std::string_view name, const BuiltVpk& vpk) {
    const std::filesystem::path directory = folder / (std::string(name) + "_dir.vpk");
    write_file(directory, vpk.directory);
    for (const auto& [number, bytes] : vpk.archives) {
        char suffix[8];
        // Padded to three digits, so archive 7 becomes "_007"; the largest number, 65535, still
        // fits the buffer.
        std::snprintf(suffix, sizeof suffix, "_%03u", static_cast<unsigned>(number));
        write_file(folder / (std::string(name) + suffix + ".vpk"), bytes);
    }
    return directory;
}

VpkLayout many_file_vpk(std::size_t count) {
    VpkLayout layout;
    layout.files.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // A hundred files to a folder, with the two extensions taking turns: file 250 is
        // "materials/models/set2/item250.vmt".
        const std::string folder = "materials/models/set" + std::to_string(i / 100);
        const char* extension = i % 2 == 0 ? ".vmt" : ".vtf";
        layout.files.push_back({folder + "/item" + std::to_string(i) + extension, "\"VertexLitGeneric\" {}", 0,
                              VPK_IN_DIRECTORY});
    }
    return layout;
}

}  // namespace korvel::testing
