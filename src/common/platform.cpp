#include "common/platform.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvel::common {

namespace {

std::system_error system_error_for(const std::filesystem::path& path) {
    return {errno, std::generic_category(), path.string()};
}

int open_retrying(const char* path, int flags, mode_t mode = 0) {
    int descriptor = -1;
    do {
        descriptor = ::open(path, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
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
    if (::fstat(descriptor, &opened) != 0 || ::stat(path.c_str(), &named) != 0) {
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

LockHandle::~LockHandle() { close(); }

LockHandle::LockHandle(LockHandle&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

LockHandle& LockHandle::operator=(LockHandle&& other) noexcept {
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

void LockHandle::close() noexcept {
    if (descriptor_ >= 0) {
        (void)::close(descriptor_);
        descriptor_ = -1;
    }
}

LockHandle hold_lock_file(const std::filesystem::path& path) {
    // A cleanup in another instance can remove the file between our open and
    // our lock; the lock then guards nothing, so open it afresh.
    constexpr int ATTEMPTS = 5;
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        std::filesystem::create_directories(path.parent_path());
        const int descriptor = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

LockProbe try_take_lock(const std::filesystem::path& path) {
    LockProbe probe;
    const int descriptor = open_retrying(path.c_str(), O_RDONLY);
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

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace korvel::common
