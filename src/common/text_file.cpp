/*
 * Each public function hands replace_file a callback that fills the staging path it is given; they
 * differ in where the bytes come from and in text or binary mode. A failed stream becomes a
 * std::system_error built from errno, so errno is cleared before files are opened.
 */
#include "common/text_file.h"

#include "common/file_replace.h"
#include "common/path_text.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_write_error(const fs::path& path) {
    // A stream can fail without setting errno; EIO then stands in, because code 0 would read as
    // success.
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), path_text(path));
}

// A file created by the stream gets the mode of any new file of the user.
std::ofstream open_new_file(const fs::path& path, std::ios::openmode mode) {
    errno = 0;
    std::ofstream out(path, mode | std::ios::out | std::ios::trunc);
    if (!out) {
        throw_write_error(path);
    }
    return out;
}

void close_written(std::ofstream& out, const fs::path& path) {
    // Buffered bytes may be written only now, so a full disk can first show here; the destructor
    // would drop that error.
    out.close();
    if (!out) {
        throw_write_error(path);
    }
}

void write_whole(const fs::path& path, std::string_view content, std::ios::openmode mode) {
    replace_file(path, [content, mode](const fs::path& staging) {
        std::ofstream out = open_new_file(staging, mode);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        close_written(out, staging);
    });
}

void copy_bytes(const fs::path& source, const fs::path& destination) {
    errno = 0;
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        throw_write_error(source);
    }
    std::ofstream out = open_new_file(destination, std::ios::binary);
    constexpr std::size_t CHUNK = std::size_t{1} << 20;
    std::vector<char> buffer(CHUNK);
    while (in && out) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // The last read usually falls short and sets failbit, yet gcount still gives the bytes to
        // write: 1.5 MiB goes out as 1 MiB, then 512 KiB.
        out.write(buffer.data(), in.gcount());
    }
    if (!out) {
        throw_write_error(destination);
    }
    // A read error also ends the loop but leaves eofbit unset; unchecked, a cut-off copy would
    // pass as complete.
    if (!in.eof()) {
        throw_write_error(source);
    }
    close_written(out, destination);
}

}  // namespace

void write_text_file(const fs::path& path, std::string_view utf8) {
    // Text mode: the stream turns each line feed into the native terminator.
    write_whole(path, utf8, std::ios::openmode{});
}

void write_file_bytes(const fs::path& path, std::string_view bytes) { write_whole(path, bytes, std::ios::binary); }

void write_file_copy(const fs::path& path, const fs::path& source) {
    replace_file(path, [&source](const fs::path& staging) { copy_bytes(source, staging); });
}

}  // namespace korvel::common
