#include "mdl/file_access.h"

#include "common/platform.h"

#include <cerrno>

namespace korvel::mdl {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_errno(int error) { throw std::system_error(error, std::generic_category()); }

}  // namespace

std::string describe(const std::system_error& error) {
    const std::string description = error.code().message();
    return description.empty() ? std::string(error.what()) : description;
}

InputFile::InputFile(const fs::path& path) {
    errno = 0;
    file_.reset(common::open_file(path, "rb"));
    if (!file_) {
        throw_errno(errno != 0 ? errno : EIO);
    }
    // Reads go straight into the caller's buffer: a stream buffer would only
    // add an allocation and a copy per file.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
}

std::string InputFile::read(std::size_t count) {
    std::string buffer(count, '\0');
    const std::size_t got = std::fread(buffer.data(), 1, count, file_.get());
    if (got < count && std::ferror(file_.get())) {
        throw_errno(errno != 0 ? errno : EIO);
    }
    buffer.resize(got);
    return buffer;
}

std::string InputFile::read_all(std::size_t expected) {
    std::string content;
    read_all_into(content, expected);
    return content;
}

void InputFile::read_all_into(std::string& content, std::size_t expected) {
    content.resize(expected);
    const std::size_t got = std::fread(content.data(), 1, expected, file_.get());
    content.resize(got);
    // The file may have grown since its size was taken. The probe buffer is
    // not zero-filled, so a file of the expected size costs one short read.
    char more[4096];
    for (std::size_t extra = 0; (extra = std::fread(more, 1, sizeof more, file_.get())) > 0;) {
        content.append(more, extra);
    }
    if (std::ferror(file_.get())) {
        throw_errno(errno != 0 ? errno : EIO);
    }
}

}  // namespace korvel::mdl
