#include "common/text_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace korvel::common {

namespace fs = std::filesystem;

namespace {

// The last operating-system error, or a generic input/output error when the
// standard library left none.
std::error_code last_error() { return {errno != 0 ? errno : EIO, std::generic_category()}; }

// `path` with its file name followed by `tag` and eight random hexadecimal
// digits, in the same folder.
fs::path random_sibling(const fs::path& path, std::string_view tag) {
    std::random_device source;
    char digits[9] = {};
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(source()));
    return path.parent_path() / (path.filename().string() + std::string(tag) + digits);
}

// Opens `file`, lets `write` fill it and closes it; errors name `named`.
void write_stream(const fs::path& file, const fs::path& named, const std::function<void(std::ostream&)>& write,
                  std::ios::openmode mode) {
    errno = 0;
    std::ofstream out(file, mode | std::ios::out | std::ios::trunc);
    if (!out) {
        throw fs::filesystem_error("could not write", named, last_error());
    }
    write(out);
    out.close();
    if (!out) {
        throw fs::filesystem_error("could not write", named, last_error());
    }
}

}  // namespace

void write_file_whole(const fs::path& path, const std::function<void(std::ostream&)>& write, std::ios::openmode mode) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
        // A device or a pipe (/dev/stdout) takes the bytes as they come.
        write_stream(path, path, write, mode);
        return;
    }
    // A symbolic link stays a link: its target is replaced.
    fs::path destination = path;
    if (fs::is_symlink(path, ec)) {
        const fs::path target = fs::weakly_canonical(path, ec);
        if (!ec) {
            destination = target;
        }
    }
    const fs::path staging = random_sibling(destination, ".staging-");
    try {
        write_stream(staging, path, write, mode);
        fs::rename(staging, destination, ec);
        if (ec) {
            throw fs::filesystem_error("could not write", path, ec);
        }
    } catch (...) {
        std::error_code ignored;
        fs::remove(staging, ignored);
        throw;
    }
}

namespace {

void write_all(const fs::path& path, std::string_view text, std::ios::openmode mode) {
    write_file_whole(
        path, [text](std::ostream& out) { out.write(text.data(), static_cast<std::streamsize>(text.size())); }, mode);
}

}  // namespace

void write_file_bytes(const fs::path& path, std::string_view bytes) { write_all(path, bytes, std::ios::binary); }

void write_text_file(const fs::path& path, std::string_view utf8) {
    // Text mode: the stream turns each line feed into the native terminator.
    write_all(path, utf8, std::ios::openmode{});
}

std::error_code probe_folder_writable(const fs::path& folder) {
    const fs::path probe = random_sibling(folder / ".korvel-write-check", "-");
    errno = 0;
    // "x": created here, never an existing file opened.
    std::FILE* file = std::fopen(probe.string().c_str(), "wx");
    if (file == nullptr) {
        return last_error();
    }
    std::fclose(file);
    std::error_code ec;
    fs::remove(probe, ec);
    return {};
}

}  // namespace korvel::common
