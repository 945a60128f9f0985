#include "common/platform.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::common {

namespace {

// Deeper trees in an instance folder are none of ours; they stay.
constexpr int MAX_REMOVAL_DEPTH = 32;

std::system_error system_error_for(const std::filesystem::path& path, int code = errno) {
    return {code, std::generic_category(), path.string()};
}

// Opens relative to `folder` (AT_FDCWD for a plain path).
int open_retrying(int folder, const char* path, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = ::openat(folder, path, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

// The folder behind an open descriptor when this user owns it.
std::optional<FileHandle> own_folder(int descriptor) {
    if (descriptor < 0) {
        return std::nullopt;
    }
    FileHandle handle(descriptor);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return handle;
}

struct FolderEntry {
    std::string name;
    bool is_folder = false;
};

// The entries of an open folder, each typed without following a link.
std::vector<FolderEntry> list_entries(int folder) {
    std::vector<FolderEntry> entries;
    const int listing = open_retrying(folder, ".", FOLDER_FLAGS);
    DIR* stream = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (stream == nullptr) {
        if (listing >= 0) {
            (void)::close(listing);
        }
        return entries;
    }
    while (const dirent* entry = ::readdir(stream)) {
        const std::string name = entry->d_name;
        struct stat status {};
        if (name == "." || name == ".." || ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        entries.push_back({name, S_ISDIR(status.st_mode)});
    }
    (void)::closedir(stream);
    return entries;
}

bool remove_subtree(int parent, const std::string& name, int depth) noexcept;

// Failures that only say nothing is at the path.
bool names_nothing(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EBADF; }

#ifdef _WIN32
int open_for_reading(const std::filesystem::path& path) { return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY); }
bool regular_file_size(int descriptor, std::int64_t& size) {
    struct _stat64 status {};
    if (::_fstat64(descriptor, &status) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    size = status.st_size;
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}
bool path_is_regular_file(const std::filesystem::path& path, int& error) {
    struct _stat64 status {};
    error = ::_wstat64(path.c_str(), &status) == 0 ? 0 : errno;
    return error == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}
long long read_once(int descriptor, char* out, std::size_t count) {
    return ::_read(descriptor, out, static_cast<unsigned>(std::min<std::size_t>(count, 1U << 30)));
}
#else
// A pipe or a terminal must not hold up the open; reading a regular file is
// not changed by the flag.
int open_for_reading(const std::filesystem::path& path) {
    return open_retrying(AT_FDCWD, path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
}
bool regular_file_size(int descriptor, std::int64_t& size) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        throw std::system_error(errno, std::generic_category());
    }
    size = status.st_size;
    return S_ISREG(status.st_mode);
}
bool path_is_regular_file(const std::filesystem::path& path, int& error) {
    struct stat status {};
    error = ::stat(path.c_str(), &status) == 0 ? 0 : errno;
    return error == 0 && S_ISREG(status.st_mode);
}
long long read_once(int descriptor, char* out, std::size_t count) {
    ssize_t got = -1;
    do {
        got = ::read(descriptor, out, count);
    } while (got < 0 && errno == EINTR);
    return got;
}
#endif

// Empties an open folder as far as it can; true when everything went.
bool remove_contents(int folder, int depth) noexcept {
    bool all_gone = true;
    try {
        for (const FolderEntry& entry : list_entries(folder)) {
            const bool gone = entry.is_folder ? remove_subtree(folder, entry.name, depth + 1)
                                              : ::unlinkat(folder, entry.name.c_str(), 0) == 0;
            all_gone = all_gone && gone;
        }
    } catch (...) {
        return false;
    }
    return all_gone;
}

// A subfolder opened with O_NOFOLLOW: one swapped for a link since it was
// listed fails to open, and nothing behind the link is touched.
bool remove_subtree(int parent, const std::string& name, int depth) noexcept {
    if (depth > MAX_REMOVAL_DEPTH) {
        return false;
    }
    const FileHandle folder(open_retrying(parent, name.c_str(), FOLDER_FLAGS));
    if (!folder.is_open() || !remove_contents(folder.descriptor(), depth)) {
        return false;
    }
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
}

int flock_retrying(int descriptor, int operation) {
    int result = -1;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// True when the open file is still the one the path names: a cleanup in
// another instance may have removed it between our open and our lock.
bool still_named_by(int descriptor, const std::filesystem::path& path) {
    struct stat opened {};
    struct stat named {};
    if (::fstat(descriptor, &opened) != 0 || ::lstat(path.c_str(), &named) != 0) {
        return false;
    }
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

Platform current_platform() {
#ifdef _WIN32
    return Platform::windows;
#else
    return Platform::linux;
#endif
}

unsigned long current_user_id() { return ::geteuid(); }

FileHandle::~FileHandle() { close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

void FileHandle::close() noexcept {
    if (descriptor_ >= 0) {
        (void)::close(descriptor_);
        descriptor_ = -1;
    }
}

void ensure_private_folder(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw system_error_for(path);
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        throw system_error_for(path);
    }
    if (S_ISLNK(status.st_mode)) {
        throw system_error_for(path, ELOOP);
    }
    if (!S_ISDIR(status.st_mode)) {
        throw system_error_for(path, ENOTDIR);
    }
    if (status.st_uid != ::geteuid()) {
        throw system_error_for(path, EACCES);
    }
}

void create_private_file(const std::filesystem::path& path) {
    const FileHandle file(open_retrying(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW, 0600));
    if (!file.is_open()) {
        throw system_error_for(path);
    }
}

std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path) {
    OpenedFile opened{FileHandle(open_for_reading(path)), 0};
    if (!opened.handle.is_open()) {
        const int open_error = errno;
        if (names_nothing(open_error)) {
            return std::nullopt;
        }
        // Refused: a folder or a device whose open fails is still "something
        // else", told apart by looking at the path, in this rare case only.
        int look_error = 0;
        const bool regular = path_is_regular_file(path, look_error);
        if (look_error != 0 && !names_nothing(look_error)) {
            throw std::system_error(look_error, std::generic_category());
        }
        if (!regular) {
            return std::nullopt;
        }
        throw std::system_error(open_error, std::generic_category());
    }
    if (!regular_file_size(opened.handle.descriptor(), opened.size)) {
        return std::nullopt;
    }
    return opened;
}

std::size_t read_from(const FileHandle& file, char* out, std::size_t count) {
    std::size_t total = 0;
    while (total < count) {
        const long long got = read_once(file.descriptor(), out + total, count - total);
        if (got < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

void read_to_end(const FileHandle& file, ByteBuffer& buffer, std::size_t expected) {
    buffer.clear();
    // One byte more than expected, so that a file of that size does not fill
    // the buffer and make it grow before the read that finds its end.
    buffer.reserve(expected + 1);
    for (;;) {
        const std::size_t room = buffer.capacity() - buffer.size();
        const long long got = read_once(file.descriptor(), buffer.data() + buffer.size(), room);
        if (got < 0) {
            throw std::system_error(errno, std::generic_category());
        }
        if (got == 0) {
            return;
        }
        buffer.set_size(buffer.size() + static_cast<std::size_t>(got));
        if (buffer.size() == buffer.capacity()) {
            buffer.reserve(buffer.capacity() + 1);  // the file grew since its size was taken
        }
    }
}

LockHandle hold_lock_file(const std::filesystem::path& path) {
    // A cleanup in another instance can remove the file between our open and
    // our lock; the lock then guards nothing, so open it afresh.
    constexpr int ATTEMPTS = 5;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        const int descriptor = open_retrying(AT_FDCWD, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
        if (descriptor < 0) {
            throw system_error_for(path);
        }
        LockHandle handle(descriptor);
        if (flock_retrying(descriptor, LOCK_EX) != 0) {
            throw system_error_for(path);
        }
        if (still_named_by(descriptor, path)) {
            return handle;
        }
    }
    throw std::system_error(EAGAIN, std::generic_category(), path.string());
}

std::optional<FileHandle> open_own_folder(const std::filesystem::path& path) {
    return own_folder(open_retrying(AT_FDCWD, path.c_str(), FOLDER_FLAGS));
}

std::optional<FileHandle> open_own_subfolder(const FileHandle& parent, const std::string& name) {
    return own_folder(open_retrying(parent.descriptor(), name.c_str(), FOLDER_FLAGS));
}

std::vector<std::string> subfolder_names(const FileHandle& folder) {
    std::vector<std::string> names;
    for (FolderEntry& entry : list_entries(folder.descriptor())) {
        if (entry.is_folder) {
            names.push_back(std::move(entry.name));
        }
    }
    return names;
}

LockProbe try_take_lock_in(const FileHandle& folder, const std::string& name) {
    LockProbe probe;
    const int descriptor = open_retrying(folder.descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW);
    if (descriptor < 0) {
        probe.attempt = errno == ENOENT ? LockAttempt::missing : LockAttempt::unavailable;
        return probe;
    }
    LockHandle handle(descriptor);
    if (flock_retrying(descriptor, LOCK_EX | LOCK_NB) != 0) {
        probe.attempt = errno == EWOULDBLOCK ? LockAttempt::held_elsewhere : LockAttempt::unavailable;
        return probe;
    }
    probe.attempt = LockAttempt::taken;
    probe.handle = std::move(handle);
    return probe;
}

bool remove_file_in(const FileHandle& folder, const std::string& name) noexcept {
    return ::unlinkat(folder.descriptor(), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool remove_tree_in(const FileHandle& parent, const std::string& name) noexcept {
    return remove_subtree(parent.descriptor(), name, 0);
}

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace korvel::common
