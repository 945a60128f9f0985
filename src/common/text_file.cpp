#include "common/text_file.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace korvel::common {

namespace {

[[noreturn]] void throw_write_error(const std::filesystem::path& path) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), path.string());
}

}  // namespace

void write_text_file(const std::filesystem::path& path, std::string_view utf8) {
    // Text mode: the stream turns each line feed into the native terminator.
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out) {
        throw_write_error(path);
    }
    out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    out.close();
    if (!out) {
        throw_write_error(path);
    }
}

}  // namespace korvel::common
