#include "common/platform.h"

#include "common/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel::common {

namespace {

// Deeper trees in an instance folder are none of ours; they stay.
constexpr int MAX_REMOVAL_DEPTH = 32;

#ifdef _WIN32
std::string utf8_of(const std::wstring& wide) { return path_text(std::filesystem::path(wide)); }

// Windows errors with the system's own text; the common ones also compare
// equal to their portable conditions.
class WindowsCategory : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "windows"; }

    [[nodiscard]] std::string message(int code) const override {
        wchar_t* text = nullptr;
        const DWORD length = ::FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
        std::string result = length == 0 ? "error " + std::to_string(code) : utf8_of(std::wstring(text, length));
        ::LocalFree(text);
        while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == '.')) {
            result.pop_back();
        }
        return result;
    }

    [[nodiscard]] std::error_condition default_error_condition(int code) const noexcept override {
        switch (code) {
            case ERROR_FILE_NOT_FOUND:
            case ERROR_PATH_NOT_FOUND:
            case ERROR_INVALID_NAME:
                return std::errc::no_such_file_or_directory;
            case ERROR_ACCESS_DENIED:
                return std::errc::permission_denied;
            case ERROR_ALREADY_EXISTS:
            case ERROR_FILE_EXISTS:
                return std::errc::file_exists;
            case ERROR_DIRECTORY:
                return std::errc::not_a_directory;
            case ERROR_SHARING_VIOLATION:
            case ERROR_LOCK_VIOLATION:
                return std::errc::device_or_resource_busy;
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                return std::errc::no_space_on_device;
            default:
                return {code, *this};
        }
    }
};

const std::error_category& windows_category() {
    static const WindowsCategory category;
    return category;
}

std::system_error windows_error(const std::filesystem::path& path, DWORD code = ::GetLastError()) {
    return {static_cast<int>(code), windows_category(), path_text(path)};
}

std::system_error condition_error(const std::filesystem::path& path, std::errc condition) {
    return {std::make_error_code(condition), path_text(path)};
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Handles are kept as C run-time descriptors, so an open file has one form
// on both systems; closing the descriptor closes the handle.
int descriptor_for(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    const int descriptor = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY);
    if (descriptor < 0) {
        ::CloseHandle(handle);
        ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    }
    return descriptor;
}

HANDLE handle_of(const FileHandle& file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(file.descriptor())); }

// A folder itself, not a link or junction standing in its place.
bool is_real_folder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// A link in the place of the folder is opened as itself and refused.
std::optional<FileHandle> open_real_folder(const std::filesystem::path& path) {
    FileHandle folder(descriptor_for(
        ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, SHARE_ALL, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!folder.is_open() || ::GetFileInformationByHandle(handle_of(folder), &information) == 0 ||
        !is_real_folder(information.dwFileAttributes)) {
        return std::nullopt;
    }
    return folder;
}

// The path of an open folder, for the calls that take one.
std::filesystem::path path_of(const FileHandle& folder) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(handle_of(folder), buffer.data(),
                                                         static_cast<DWORD>(buffer.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            throw windows_error({});
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

std::filesystem::path entry_path(const FileHandle& folder, const std::string& name) {
    return path_of(folder) / path_from_text(name);
}

struct FolderEntry {
    std::wstring name;
    DWORD attributes = 0;
};

std::vector<FolderEntry> list_entries(const std::filesystem::path& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            entries.push_back({name, found.dwFileAttributes});
        }
    } while (::FindNextFileW(search, &found) != 0);
    ::FindClose(search);
    return entries;
}

bool remove_subtree(const std::filesystem::path& folder, int depth) noexcept;

// A link to a folder is removed as the link, never followed.
bool remove_entry(const std::filesystem::path& path, DWORD attributes, int depth) noexcept {
    if (is_real_folder(attributes)) {
        return remove_subtree(path, depth + 1);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return ::RemoveDirectoryW(path.c_str()) != 0;
    }
    return ::DeleteFileW(path.c_str()) != 0;
}

bool remove_subtree(const std::filesystem::path& folder, int depth) noexcept {
    if (depth > MAX_REMOVAL_DEPTH) {
        return false;
    }
    bool all_gone = true;
    try {
        for (const FolderEntry& entry : list_entries(folder)) {
            all_gone = remove_entry(folder / entry.name, entry.attributes, depth) && all_gone;
        }
    } catch (...) {
        return false;
    }
    return all_gone && ::RemoveDirectoryW(folder.c_str()) != 0;
}

int close_descriptor(int descriptor) { return ::_close(descriptor); }
#else

std::system_error system_error_for(const std::filesystem::path& path, int code = errno) {
    return {code, std::generic_category(), path_text(path)};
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

int close_descriptor(int descriptor) { return ::close(descriptor); }
#endif

// Failures that only say nothing is at the path.
bool names_nothing(int error) { return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EBADF; }

#ifdef _WIN32
// Windows opens by the whole path; no folder handle is ever given here.
int open_for_reading(const FileHandle*, const std::filesystem::path& path) {
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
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
// not changed by the flag. Within an open folder only the file's own name is
// looked up, not every folder on its path again.
int open_for_reading(const FileHandle* folder, const std::filesystem::path& path) {
    constexpr int FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY;
    if (folder == nullptr || !folder->is_open()) {
        return open_retrying(AT_FDCWD, path.c_str(), FLAGS);
    }
    const std::string& text = path.native();
    const std::size_t slash = text.rfind('/');
    return open_retrying(folder->descriptor(), text.c_str() + (slash == std::string::npos ? 0 : slash + 1), FLAGS);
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

}  // namespace

std::size_t open_handle_limit() {
#ifdef _WIN32
    return static_cast<std::size_t>(::_getmaxstdio());
#else
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;  // what a Linux process starts with
    }
    return static_cast<std::size_t>(limit.rlim_cur);
#endif
}

Platform current_platform() {
#ifdef _WIN32
    return Platform::windows;
#else
    return Platform::linux;
#endif
}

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
        (void)close_descriptor(descriptor_);
        descriptor_ = -1;
    }
}

std::optional<OpenedFile> open_regular_file(const std::filesystem::path& path, const FileHandle* folder) {
    OpenedFile opened{FileHandle(open_for_reading(folder, path)), 0};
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

std::optional<std::string> read_file_start(const std::filesystem::path& path, std::size_t count,
                                           const FileHandle* folder) {
    const FileHandle file(open_for_reading(folder, path));
    if (!file.is_open()) {
        if (names_nothing(errno)) {
            return std::nullopt;
        }
        throw std::system_error(errno, std::generic_category());
    }
    std::string bytes(count, '\0');
    bytes.resize(read_from(file, bytes.data(), count));
    return bytes;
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
        // A read that stops short at the size the file had when it was
        // opened has found the end: the read that would return nothing is
        // spared, which on many small files is a sixth of the system calls.
        if (static_cast<std::size_t>(got) < room && buffer.size() == expected) {
            return;
        }
        if (buffer.size() == buffer.capacity()) {
            buffer.reserve(buffer.capacity() + 1);  // the file grew since its size was taken
        }
    }
}

#ifdef _WIN32
std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
    // The run-time library's fopen knows no "x"; its exclusive create does.
    if (std::string_view(mode) == "wx") {
        const int descriptor = ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        std::FILE* const file = descriptor >= 0 ? ::_fdopen(descriptor, "wb") : nullptr;
        if (file == nullptr && descriptor >= 0) {
            ::_close(descriptor);
        }
        return file;
    }
    const std::string narrow(mode);
    return ::_wfopen(path.c_str(), std::wstring(narrow.begin(), narrow.end()).c_str());
}

// Windows has no numeric user id; nothing there asks for one.
unsigned long current_user_id() { return 0; }

// The folder inherits the permissions of the user's own temporary folder,
// which only that user (and administrators) may enter.
void ensure_private_folder(const std::filesystem::path& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw windows_error(path);
    }
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        throw windows_error(path);
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        throw condition_error(path, std::errc::too_many_symbolic_link_levels);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        throw condition_error(path, std::errc::not_a_directory);
    }
}

void create_private_file(const std::filesystem::path& path) {
    const FileHandle file(descriptor_for(::CreateFileW(path.c_str(), GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_ALWAYS,
                                                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
    if (!file.is_open()) {
        throw windows_error(path);
    }
}

// The open handle is the lock: shared for reading only, it keeps every other
// process from opening the file for writing or deleting it while it is held.
LockHandle hold_lock_file(const std::filesystem::path& path) {
    // A cleanup in another instance holds the file for a moment while it
    // looks; wait for it to let go, but not forever.
    constexpr int ATTEMPTS = 500;
    constexpr DWORD PAUSE_MS = 10;
    for (int attempt = 1;; ++attempt) {
        const int descriptor =
            descriptor_for(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (descriptor >= 0) {
            return LockHandle(descriptor);
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_SHARING_VIOLATION || attempt == ATTEMPTS) {
            throw windows_error(path, error);
        }
        ::Sleep(PAUSE_MS);
    }
}

std::optional<FileHandle> open_own_folder(const std::filesystem::path& path) { return open_real_folder(path); }

std::optional<FileHandle> open_own_subfolder(const FileHandle& parent, const std::string& name) {
    try {
        return open_real_folder(entry_path(parent, name));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> subfolder_names(const FileHandle& folder) {
    std::vector<std::string> names;
    for (const FolderEntry& entry : list_entries(path_of(folder))) {
        if (is_real_folder(entry.attributes)) {
            names.push_back(utf8_of(entry.name));
        }
    }
    return names;
}

// Opening for writing and deleting fails while a holder has the file open;
// the handle taken lets the file be deleted, which is what a cleanup does next.
LockProbe try_take_lock_in(const FileHandle& folder, const std::string& name) {
    LockProbe probe;
    try {
        LockHandle handle(
            descriptor_for(::CreateFileW(entry_path(folder, name).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)));
        if (!handle.is_open()) {
            const DWORD error = ::GetLastError();
            probe.attempt = error == ERROR_FILE_NOT_FOUND      ? LockAttempt::missing
                            : error == ERROR_SHARING_VIOLATION ? LockAttempt::held_elsewhere
                                                               : LockAttempt::unavailable;
            return probe;
        }
        BY_HANDLE_FILE_INFORMATION information{};
        if (::GetFileInformationByHandle(handle_of(handle), &information) == 0 ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return probe;
        }
        probe.attempt = LockAttempt::taken;
        probe.handle = std::move(handle);
    } catch (const std::exception&) {
        probe.attempt = LockAttempt::unavailable;
    }
    return probe;
}

bool remove_file_in(const FileHandle& folder, const std::string& name) noexcept {
    try {
        return ::DeleteFileW(entry_path(folder, name).c_str()) != 0 || ::GetLastError() == ERROR_FILE_NOT_FOUND;
    } catch (...) {
        return false;
    }
}

bool remove_tree_in(const FileHandle& parent, const std::string& name) noexcept {
    try {
        const std::filesystem::path path = entry_path(parent, name);
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && is_real_folder(attributes) && remove_subtree(path, 0);
    } catch (...) {
        return false;
    }
}

bool stderr_is_terminal() { return ::_isatty(::_fileno(stderr)) != 0; }

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** const wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count != argc) {
        if (wide != nullptr) {
            ::LocalFree(wide);
        }
        return {argv, argv + argc};
    }
    std::vector<std::string> arguments;
    for (int index = 0; index < count; ++index) {
        arguments.push_back(utf8_of(wide[index]));
    }
    ::LocalFree(wide);
    return arguments;
}

std::optional<std::string> environment_text(const char* name) {
    const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
    const wchar_t* value = ::_wgetenv(wide_name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return utf8_of(value);
}

void use_utf8_console() { ::SetConsoleOutputCP(CP_UTF8); }

void restart_with_huge_page_heap(char** /*argv*/) {}
#else
unsigned long current_user_id() { return ::geteuid(); }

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
    throw std::system_error(EAGAIN, std::generic_category(), path_text(path));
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

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

std::optional<std::string> environment_text(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void use_utf8_console() {}

void restart_with_huge_page_heap(char** argv) {
#ifdef __GLIBC__
    constexpr std::string_view SETTING = "glibc.malloc.hugetlb";
    const std::optional<std::string> tunables = environment_text("GLIBC_TUNABLES");
    if (tunables && tunables->find(SETTING) != std::string::npos) {
        return;
    }
    std::ifstream policy("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(policy, modes) || modes.find("[madvise]") == std::string::npos) {
        return;
    }
    const std::string added = std::string(SETTING) + "=1";
    const std::string value = tunables && !tunables->empty() ? *tunables + ":" + added : added;
    if (::setenv("GLIBC_TUNABLES", value.c_str(), 1) != 0) {
        return;
    }
    ::execv("/proc/self/exe", argv);
    if (tunables) {
        ::setenv("GLIBC_TUNABLES", tunables->c_str(), 1);
    } else {
        ::unsetenv("GLIBC_TUNABLES");
    }
#else
    (void)argv;
#endif
}
#endif

}  // namespace korvel::common
