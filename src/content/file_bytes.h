#pragma once
// Reading a part of a file whole, for VPK trees and archives and for loose
// materials, with the system's reason when it cannot be read.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel::content {

struct FileBytes {
    std::string bytes;
    std::string problem;  // empty when the bytes were read
};

// Up to `length` bytes from `offset` (fewer when the file ends first; the
// caller judges a short read). A file that cannot be opened or read is a
// problem text naming the reason.
[[nodiscard]] FileBytes read_file_part(const std::filesystem::path& path, std::int64_t offset, std::int64_t length);

// A whole file of at most `limit` bytes, with one open, one size from the
// open handle and one read: for the many small files a run reads (materials).
[[nodiscard]] FileBytes read_whole_file(const std::filesystem::path& path, std::int64_t limit);

}  // namespace korvel::content
