#include "common/text_file.h"

#include "common/file_replace.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_write_error(const fs::path& path) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), path.string());
}

void write_whole(const fs::path& path, std::string_view content, std::ios::openmode mode) {
    replace_file(path, [content, mode](const fs::path& staging) {
        errno = 0;
        std::ofstream out(staging, mode | std::ios::out | std::ios::trunc);
        if (!out) {
            throw_write_error(staging);
        }
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        if (!out) {
            throw_write_error(staging);
        }
    });
}

}  // namespace

void write_text_file(const fs::path& path, std::string_view utf8) {
    // Text mode: the stream turns each line feed into the native terminator.
    write_whole(path, utf8, std::ios::openmode{});
}

void write_file_bytes(const fs::path& path, std::string_view bytes) { write_whole(path, bytes, std::ios::binary); }

}  // namespace korvel::common
