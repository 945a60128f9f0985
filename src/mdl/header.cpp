/*
 * Turns the first 80 bytes of a model file into an MdlHeaderInfo record and tallies such records
 * over a folder. parse_mdl_header opens and reads the file, header_from_bytes judges and decodes
 * the bytes, and the small helpers build the records for files that could not be read. System
 * errors become a status and a message on the way, so survey_directory can keep walking past a bad
 * file. Status ok implies that version is set, and callers dereference it on that basis.
 */
#include "mdl/header.h"

#include "common/byte_view.h"
#include "common/path_text.h"
#include "common/platform.h"
#include "common/unicode.h"
#include "mdl/discovery.h"
#include "mdl/file_access.h"

#include <array>
#include <memory>
#include <system_error>

namespace korvel::mdl {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t READ_CHUNK = 1048576;
constexpr std::int64_t NAME_OFFSET = 12;
constexpr std::int64_t NAME_SIZE = 64;

MdlHeaderInfo unreadable(const fs::path& path, std::string message) {
    MdlHeaderInfo info;
    info.path = path;
    info.status = STATUS_UNREADABLE;
    info.message = std::move(message);
    return info;
}

}  // namespace

// Versions come out in ascending order because std::set iterates that way, and an empty set gives
// "{}".
std::string format_version_set(const std::set<std::int32_t>& versions) {
    std::string out = "{";
    bool first = true;
    for (const auto version : versions) {
        if (!first) {
            out += ", ";
        }
        out += std::to_string(version);
        first = false;
    }
    return out + "}";
}

// The path and file size are filled in before any check, so they are present on failed records
// too. The checks run in order: length, then the MDLZ tag, then the IDST tag.
MdlHeaderInfo header_from_bytes(const fs::path& path, std::int64_t file_size, std::string_view first_bytes) {
    MdlHeaderInfo info;
    info.path = path;
    info.file_size = file_size;
    const auto length = static_cast<std::int64_t>(first_bytes.size());
    // Tests the bytes actually supplied, not file_size, since the fixed offsets below index into
    // first_bytes.
    if (length < HEADER_SIZE) {
        info.status = STATUS_TRUNCATED;
        info.message = "File is only " + std::to_string(length) + " bytes; the verified header region needs 80";
        return info;
    }
    const std::string_view tag = first_bytes.substr(0, 4);
    info.signature_tag = std::string(tag);
    if (tag == MDLZ_SIGNATURE) {
        info.status = STATUS_UNSUPPORTED_SIGNATURE;
        info.message = std::string(MDLZ_MESSAGE);
        return info;
    }
    if (tag != IDST_SIGNATURE) {
        info.status = STATUS_NOT_MDL;
        info.message = "First 4 bytes are not a recognized Source MDL signature";
        return info;
    }
    // The view is cut to the header, so a caller passing the whole file gets the same fields as
    // one passing 80 bytes.
    const common::ByteView view(first_bytes.data(), static_cast<std::size_t>(HEADER_SIZE));
    info.status = STATUS_OK;
    info.message = "Recognized Source MDL header";
    info.version = view.i32_or0(4);
    info.checksum = view.i32_or0(8);
    info.header_reported_length = view.i32_or0(76);
    // The name occupies bytes 12 to 75 (12 + 64 = 76), right up to the length field at 76.
    std::string_view name = first_bytes.substr(NAME_OFFSET, NAME_SIZE);
    // A name that fills all 64 bytes has no terminator; find then gives npos and substr keeps the
    // whole field.
    name = name.substr(0, name.find('\0'));
    info.internal_name = common::decode_ascii_lossy(name);
    return info;
}

MdlHeaderInfo missing_file_header(const fs::path& path) {
    return unreadable(path, "Path does not exist or is not a regular file");
}

MdlHeaderInfo unreadable_header(const fs::path& path, const std::system_error& error) {
    return unreadable(path, "Could not read file: " + describe(error));
}

MdlHeaderInfo parse_mdl_header(const fs::path& path, bool compute_hash) {
    try {
        const std::optional<common::OpenedFile> file = common::open_regular_file(path);
        if (!file) {
            return missing_file_header(path);
        }
        std::array<char, static_cast<std::size_t>(HEADER_SIZE)> head{};
        // The view spans only the bytes read, so a short file reaches header_from_bytes with its
        // real length and not with the zero padding of head.
        const std::string_view first(head.data(), common::read_from(file->handle, head.data(), head.size()));
        std::optional<std::string> digest;
        if (compute_hash) {
            Sha256 sha;
            // The handle has already moved past these bytes, so they are hashed first and the loop
            // adds the rest. The digest covers the whole file even when the header is then
            // rejected.
            sha.update(first);
            common::ByteBuffer chunk;
            chunk.reserve(READ_CHUNK);
            for (std::size_t got = 0; (got = common::read_from(file->handle, chunk.data(), READ_CHUNK)) > 0;) {
                sha.update(std::string_view(chunk.data(), got));
            }
            digest = sha.hex_digest();
        }
        MdlHeaderInfo info = header_from_bytes(path, file->size, first);
        info.sha256 = std::move(digest);
        return info;
    } catch (const std::system_error& error) {
        return unreadable_header(path, error);
    }
}

SurveyResult survey_directory(const fs::path& root) {
    SurveyResult survey;
    survey.root = root;
    // Each file lands in exactly one of version_counts, invalid_count or unreadable_count, so
    // together they add up to total_files. Versions are counted whether or not a reader supports
    // them.
    const auto tally = [&survey](const fs::path& file) {
        ++survey.total_files;
        const MdlHeaderInfo header = parse_mdl_header(file);
        if (header.ok()) {
            ++survey.version_counts[*header.version];
        } else if (header.status == STATUS_UNREADABLE) {
            ++survey.unreadable_count;
            survey.errors.push_back(common::path_text(file) + ": " + header.message);
        } else {
            ++survey.invalid_count;
        }
    };
    find_mdl_files(root, tally, [&survey](UnreadFolder folder) { survey.unread_folders.push_back(std::move(folder)); });
    return survey;
}

}  // namespace korvel::mdl
