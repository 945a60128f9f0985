#pragma once
// The fixed 80-byte model header, the version sets that gate every table
// reader, and the survey of a folder's model files.

#include "common/value.h"
#include "mdl/discovery.h"
#include "mdl/reader_status.h"

#include <cstdint>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace korvel::mdl {

inline constexpr ReaderStatus STATUS_OK = ReaderStatus::ok;
inline constexpr ReaderStatus STATUS_TRUNCATED = ReaderStatus::truncated;
inline constexpr ReaderStatus STATUS_NOT_MDL = ReaderStatus::not_mdl;
inline constexpr ReaderStatus STATUS_UNSUPPORTED_SIGNATURE = ReaderStatus::unsupported_signature;
inline constexpr ReaderStatus STATUS_UNREADABLE = ReaderStatus::unreadable;
inline constexpr ReaderStatus STATUS_UNSUPPORTED_VERSION = ReaderStatus::unsupported_version;

inline constexpr std::int64_t HEADER_SIZE = 80;
inline constexpr std::string_view IDST_SIGNATURE = "IDST";
inline constexpr std::string_view MDLZ_SIGNATURE = "MDLZ";
inline constexpr std::string_view MDLZ_MESSAGE = "compressed MDL variant (layout not verified; not parsed)";

// Explicit version sets, never ranges.
inline const std::set<std::int32_t> AUDIT_SUPPORTED_MDL_VERSIONS = {44, 46, 48, 49};
inline const std::set<std::int32_t> ATTACHMENT_SUPPORTED_VERSIONS = {44, 48, 49};
inline constexpr std::int32_t SUPPORTED_VERSION = 49;

// A set as "{44, 46, 48, 49}".
[[nodiscard]] std::string format_version_set(const std::set<std::int32_t>& versions);

struct MdlHeaderInfo {
    std::filesystem::path path;
    ReaderStatus status = STATUS_UNREADABLE;
    std::string message;
    std::optional<std::int64_t> file_size;
    std::optional<std::string> sha256;
    std::optional<std::string> signature_tag;  // 4 raw bytes
    std::optional<std::int32_t> version;
    std::optional<std::int32_t> checksum;
    std::optional<std::string> internal_name;
    std::optional<std::int32_t> header_reported_length;

    [[nodiscard]] bool ok() const { return status == STATUS_OK; }
};

// The record's fields, name and value, in the order its forms write them;
// binding every member makes a member added to the record fail to build
// here until it is listed.
template <typename Visit>
void visit_fields(const MdlHeaderInfo& r, Visit&& visit) {
    const auto& [path, status, message, file_size, sha256, signature_tag, version, checksum, internal_name,
                 header_reported_length] = r;
    visit("path", path);
    visit("status", status);
    visit("message", message);
    visit("file_size", file_size);
    visit("sha256", sha256);
    visit("signature_tag", signature_tag ? std::optional(common::Bytes{*signature_tag}) : std::nullopt);
    visit("version", version);
    visit("checksum", checksum);
    visit("internal_name", internal_name);
    visit("header_reported_length", header_reported_length);
    visit("ok", r.ok());
}

// Reads the 80-byte header (and hashes the whole file when asked). Never
// throws: every failure is a status with a message.
[[nodiscard]] MdlHeaderInfo parse_mdl_header(const std::filesystem::path& path, bool compute_hash = false);

// The header of a path that names no regular file, and of a file that could
// not be read.
[[nodiscard]] MdlHeaderInfo missing_file_header(const std::filesystem::path& path);
[[nodiscard]] MdlHeaderInfo unreadable_header(const std::filesystem::path& path, const std::system_error& error);

// Builds the header record from the bytes read from the start of a file;
// `first_bytes` may be longer than the header.
[[nodiscard]] MdlHeaderInfo header_from_bytes(const std::filesystem::path& path, std::int64_t file_size,
                                              std::string_view first_bytes);

struct SurveyResult {
    std::filesystem::path root;
    std::int64_t total_files = 0;
    std::map<std::int32_t, std::int64_t> version_counts;
    std::int64_t invalid_count = 0;
    std::int64_t unreadable_count = 0;
    std::vector<std::string> errors;
    // The folders the walk could not list, with the system's reason.
    std::vector<UnreadFolder> unread_folders;
};

[[nodiscard]] SurveyResult survey_directory(const std::filesystem::path& root);

}  // namespace korvel::mdl
