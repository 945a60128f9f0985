#pragma once
// The operating-system calls the rest of the program must not make itself:
// which platform it runs on, reading a file whole with one open, folders and
// files only this user can reach,
// advisory file locks for instance liveness, removal that never follows a
// symbolic link, and whether standard error is a terminal.

#include "common/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::common {

enum class Platform { windows, linux };

// The platform this build runs on.
[[nodiscard]] Platform current_platform();

// The numeric id of the user the process runs as.
[[nodiscard]] unsigned long current_user_id();

// An open file or folder handle; closing it (or ending the process, however
// it ends) gives up any lock held through it.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }
    [[nodiscard]] int descriptor() const { return descriptor_; }
    // Closes the handle, ignoring any error; does nothing when none is open.
    void close() noexcept;

private:
    int descriptor_ = -1;
};

// A regular file open for reading, with the size the open handle reports.
struct OpenedFile {
    FileHandle handle;
    std::int64_t size = 0;
};

// Opens an existing regular file, or what a symbolic link names, for reading
// and takes its size from the open handle. Nothing when nothing is there or
// it is something else (a folder, a device, a pipe); any other failure
// throws std::system_error with the system's error. With `folder` (the
// folder the walk found the file in, open), the file is opened by the path's
// last part within it.
[[nodiscard]] std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path,
                                                          const FileHandle* folder = nullptr);

// Up to `count` bytes from the start of a file (fewer only when it is
// shorter), with one open and one read and no question about its size: for
// the first bytes of many small files. Opened within `folder` as above.
// Nothing when nothing is there; any other failure throws std::system_error.
[[nodiscard]] std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t count,
                                                         const FileHandle* folder = nullptr);

// How many files and folders the process may hold open at once.
[[nodiscard]] std::size_t open_handle_limit();

// Up to `count` bytes from the file's position into `out`; fewer only at its
// end. Throws std::system_error.
[[nodiscard]] std::size_t read_from(const FileHandle& file, char* out, std::size_t count);

// Everything from the file's position to its end into `buffer`, replacing
// what it held. Room for `expected` bytes and one more is made first, so a
// regular file of that size costs one read; one that grew or shrank is read
// on to its end. Throws std::system_error.
void read_to_end(const FileHandle& file, ByteBuffer& buffer, std::size_t expected);

// std::fopen for a path, whatever characters its name has. Mode "wx"
// creates a new file and never opens an existing one.
[[nodiscard]] std::FILE* open_file(const std::filesystem::path& path, const char* mode);

// A handle holding an exclusive lock on its file.
using LockHandle = FileHandle;

// Creates one folder that only this user may enter (an existing one is
// fine) and checks that it is a real folder, not a symbolic link, owned by
// this user. Throws std::system_error with the path and the system's text.
void ensure_private_folder(const std::filesystem::path& path);

// Creates the file empty, readable and writable by this user alone, unless
// it exists; never follows a symbolic link. Throws std::system_error.
void create_private_file(const std::filesystem::path& path);

// Opens the file for writing (created or emptied, this user alone, never
// through a symbolic link) in an existing folder and holds its exclusive
// lock, waiting for a holder that is about to let go. Throws
// std::system_error with the system's text.
[[nodiscard]] LockHandle hold_lock_file(const std::filesystem::path& path);

// A folder opened without following a symbolic link, and owned by this
// user; absent when it is anything else or cannot be opened.
[[nodiscard]] std::optional<FileHandle> open_own_folder(const std::filesystem::path& path);
[[nodiscard]] std::optional<FileHandle> open_own_subfolder(const FileHandle& parent, const std::string& name);

// The names of the entries of a folder that are folders themselves, not
// symbolic links to one.
[[nodiscard]] std::vector<std::string> subfolder_names(const FileHandle& folder);

// Tries, without waiting, to take the exclusive lock of an existing file in
// a folder; a symbolic link is not opened.
enum class LockAttempt { taken, held_elsewhere, missing, unavailable };
struct LockProbe {
    LockAttempt attempt = LockAttempt::unavailable;
    LockHandle handle;  // open only when taken
};
[[nodiscard]] LockProbe try_take_lock_in(const FileHandle& folder, const std::string& name);

// Removes one entry of a folder that is not a folder (a file or a symbolic
// link, never its target); true when it is gone.
bool remove_file_in(const FileHandle& folder, const std::string& name) noexcept;

// Removes the subfolder with everything in it, never following a symbolic
// link: a link inside is removed itself. What cannot be removed stays; true
// when the subfolder is gone.
bool remove_tree_in(const FileHandle& parent, const std::string& name) noexcept;

// True when standard error is a terminal.
[[nodiscard]] bool stderr_is_terminal();

// The program's arguments as UTF-8 (on Windows taken from the wide command
// line, since `argv` there is in the system's narrow code page).
[[nodiscard]] std::vector<std::string> utf8_arguments(int argc, char** argv);

// An environment variable's value as UTF-8; nothing when it is not set.
[[nodiscard]] std::optional<std::string> environment_text(const char* name);

// Lets a Windows console show the UTF-8 text the program prints (redirected
// output is bytes either way); nothing to do elsewhere.
void use_utf8_console();

// A scan keeps its results in many small allocations, hundreds of megabytes
// of them for a large library; backed by 2 MiB pages they cost a few
// thousand page faults instead of tens of thousands. Where transparent huge
// pages are given on request only, glibc's allocator asks for them when
// GLIBC_TUNABLES says so as the process starts: this starts the program
// again, once, with that setting added (the same process, arguments and
// files). Returns, changing nothing, wherever that does not apply: another
// platform or allocator, huge pages always or never given, a setting the
// user made, or an exec that failed.
void restart_with_huge_page_heap(char** argv);

}  // namespace korvel::common
