/*
 * Reads files into memory and reports a failed read as text in the result. One function reads a
 * range through a stream, the other a whole file through an open handle. Both size the buffer from
 * the file's own size, then cut it to the bytes that arrived, so a short read leaves no padding.
 */
#include "content/file_bytes.h"

#include "common/path_text.h"
#include "common/platform.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <system_error>

namespace korvel::content {

FileBytes read_file_part(const std::filesystem::path& path, std::int64_t offset, std::int64_t length) {
    FileBytes out;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        out.problem = "cannot open " + common::path_text(path) + ": " + std::strerror(errno);
        return out;
    }
    // Room for what the file holds from `offset`, never for a length taken
    // from a damaged file or a limit far above what a file needs.
    const std::int64_t size = file.seekg(0, std::ios::end) ? static_cast<std::int64_t>(file.tellg()) : -1;
    // Measuring left the position at the end, so the seek back to `offset` is needed before
    // reading. A failed measurement shows as -1 and is refused here.
    if (offset < 0 || length < 0 || size < 0 || !file.seekg(static_cast<std::streamoff>(offset))) {
        out.problem = "cannot read " + common::path_text(path) + " at byte " + std::to_string(offset);
        return out;
    }
    // In a 100-byte file, offset 90 with length 50 gives 10 bytes, and offset 100 gives none
    // without a problem. Subtracting avoids the overflow that `offset + length` could cause.
    const std::int64_t available = offset < size ? std::min(length, size - offset) : 0;
    out.bytes.resize(static_cast<std::size_t>(available));
    file.read(out.bytes.data(), static_cast<std::streamsize>(available));
    out.bytes.resize(static_cast<std::size_t>(file.gcount()));
    if (file.bad()) {
        out.problem = "cannot read " + common::path_text(path);
    }
    return out;
}

FileBytes read_whole_file(const std::filesystem::path& path, std::int64_t limit) {
    FileBytes out;
    try {
        const std::optional<common::OpenedFile> opened = common::open_regular_file(path);
        if (!opened) {
            // A file exactly `limit` bytes long is still read; only a larger one is refused.
            out.problem = common::path_text(path) + " is not a file that can be read";
        } else if (opened->size > limit) {
            out.problem = "the file is larger than " + std::to_string(limit) + " bytes";
        } else {
            out.bytes.resize(static_cast<std::size_t>(opened->size));
            out.bytes.resize(common::read_from(opened->handle, out.bytes.data(), out.bytes.size()));
        }
    } catch (const std::system_error& error) {
        // Drops the buffer already sized for the read, so a thrown error never comes with
        // half-filled bytes.
        out.bytes.clear();
        out.problem = "cannot read " + common::path_text(path) + ": " + error.code().message();
    }
    return out;
}

}  // namespace korvel::content
