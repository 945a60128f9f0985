#include "mdl/file_access.h"

#include "common/text_forms.h"

#include <openssl/evp.h>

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
    file_.reset(std::fopen(path.c_str(), "rb"));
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

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha256(), nullptr);
}

void Sha256::Free::operator()(void* context) const { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }

void Sha256::update(std::string_view bytes) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), bytes.data(), bytes.size());
}

std::string Sha256::hex_digest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_.get()), digest, &length);
    return common::hex_lower(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace korvel::mdl
