#pragma once
// The operating-system calls the rest of the program must not make itself:
// which platform it runs on, advisory file locks for instance liveness, and
// whether standard error is a terminal.

#include <filesystem>
#include <optional>

namespace korvel::common {

enum class Platform { windows, linux };

// The platform this build runs on.
[[nodiscard]] Platform current_platform();

// An open file handle holding an exclusive lock; closing it (or ending the
// process, however it ends) gives the lock up.
class LockHandle {
public:
    LockHandle() = default;
    explicit LockHandle(int descriptor) : descriptor_(descriptor) {}
    ~LockHandle();
    LockHandle(LockHandle&& other) noexcept;
    LockHandle& operator=(LockHandle&& other) noexcept;
    LockHandle(const LockHandle&) = delete;
    LockHandle& operator=(const LockHandle&) = delete;

    [[nodiscard]] bool is_open() const { return descriptor_ >= 0; }
    // Closes the handle, ignoring any error; does nothing when none is open.
    void close() noexcept;

private:
    int descriptor_ = -1;
};

// Creates the file's folder with missing parents, opens the file for writing
// (created or emptied) and holds its exclusive lock, waiting for a holder
// that is about to let go. Throws std::system_error (or
// std::filesystem::filesystem_error) with the system's text.
[[nodiscard]] LockHandle hold_lock_file(const std::filesystem::path& path);

// Tries, without waiting, to take the exclusive lock of an existing file.
enum class LockAttempt { taken, held_elsewhere, missing, unavailable };
struct LockProbe {
    LockAttempt attempt = LockAttempt::unavailable;
    LockHandle handle;  // open only when taken
};
[[nodiscard]] LockProbe try_take_lock(const std::filesystem::path& path);

// True when standard error is a terminal.
[[nodiscard]] bool stderr_is_terminal();

}  // namespace korvel::common
