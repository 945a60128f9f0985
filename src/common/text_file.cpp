#include "common/text_file.h"

#include "common/text_forms.h"

#include <array>
#include <cerrno>
#include <fstream>
#include <random>
#include <system_error>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_write_error(const fs::path& path) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), path.string());
}

// A name beside the destination that no other writer picks: the file name
// with a random suffix.
fs::path staging_path_for(const fs::path& path) {
    std::random_device source;
    std::array<char, 4> random{};
    for (char& byte : random) {
        byte = static_cast<char>(source() & 0xFFu);
    }
    fs::path staging = path;
    staging += ".partial-" + hex_lower(std::string_view(random.data(), random.size()));
    return staging;
}

void write_stream(const fs::path& path, std::string_view bytes, std::ios::openmode mode) {
    errno = 0;
    std::ofstream out(path, mode | std::ios::out | std::ios::trunc);
    if (!out) {
        throw_write_error(path);
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        throw_write_error(path);
    }
}

}  // namespace

void write_text_file(const fs::path& path, std::string_view utf8) {
    // Text mode: the stream turns each line feed into the native terminator.
    write_stream(path, utf8, std::ios::out);
}

void write_binary_file(const fs::path& path, std::string_view bytes) { write_stream(path, bytes, std::ios::binary); }

void write_file_atomically(const fs::path& path, std::string_view bytes) {
    const fs::path staging = staging_path_for(path);
    std::error_code failure;
    try {
        write_binary_file(staging, bytes);
    } catch (const std::system_error& error) {
        failure = error.code();
    }
    if (!failure) {
        fs::rename(staging, path, failure);
    }
    if (failure) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        // The error names the destination: the staging file is no one's concern.
        throw fs::filesystem_error("cannot write the file", path, failure);
    }
}

}  // namespace korvel::common
