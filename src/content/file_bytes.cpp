#include "content/file_bytes.h"

#include "common/path_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace korvel::content {

FileBytes read_file_part(const std::filesystem::path& path, std::int64_t offset, std::int64_t length) {
    FileBytes out;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.problem = "cannot open " + common::path_text(path) + ": " + std::strerror(errno);
        return out;
    }
    if (offset < 0 || length < 0 || !file.seekg(static_cast<std::streamoff>(offset))) {
        out.problem = "cannot read " + common::path_text(path) + " at byte " + std::to_string(offset);
        return out;
    }
    // Read in pieces so that a length taken from a damaged file costs no more
    // memory than the file really holds.
    constexpr std::int64_t PIECE = 1 << 20;
    std::int64_t left = length;
    while (left > 0 && file) {
        const std::int64_t want = left < PIECE ? left : PIECE;
        const std::size_t held = out.bytes.size();
        out.bytes.resize(held + static_cast<std::size_t>(want));
        file.read(out.bytes.data() + held, static_cast<std::streamsize>(want));
        const auto got = static_cast<std::size_t>(file.gcount());
        out.bytes.resize(held + got);
        left -= static_cast<std::int64_t>(got);
    }
    if (file.bad()) {
        out.problem = "cannot read " + common::path_text(path);
    }
    return out;
}

}  // namespace korvel::content
