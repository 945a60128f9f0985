#pragma once
// Where scan caches live: one folder per running instance under a temporary
// root that belongs to this user alone, marked as in use by a lock file held
// open for the instance's life, and the removal of folders nobody holds any
// more.

#include "common/platform.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::capture {

// The root's name on Windows, where the temporary folder is per user already.
inline constexpr std::string_view TEMP_ROOT_NAME = "Korvel";
// Elsewhere: "korvel" in the user's runtime folder, else "korvel-{uid}" in
// the temporary folder that all users share.
inline constexpr std::string_view PRIVATE_ROOT_NAME = "korvel";
inline constexpr std::string_view INSTANCE_LOCK_NAME = "instance.lock";

// Lower-case hexadecimal of a fresh random version-4 UUID (32 digits).
[[nodiscard]] std::string random_uuid4_hex();

// The first 16 hexadecimal digits of a fresh random UUID.
[[nodiscard]] std::string new_instance_id();
[[nodiscard]] std::string new_scan_id();

// The temporary root: `$XDG_RUNTIME_DIR/korvel` when that variable holds an
// absolute path, else `{temp}/korvel-{uid}` (`{temp}/Korvel` on Windows).
[[nodiscard]] std::filesystem::path scanner_temp_root();
[[nodiscard]] std::filesystem::path instance_dir(std::string_view instance_id);
// The cache file path of one scan; nothing is created.
[[nodiscard]] std::filesystem::path scan_cache_path(std::string_view instance_id, std::string_view scan_id);

// One instance's liveness lock: while acquired, no other instance's cleanup
// touches the folder.
struct InstanceLock {
    std::string instance_id;
    std::filesystem::path dir_path;
    common::LockHandle handle;

    explicit InstanceLock(std::string id);

    // Creates the root and the folder for this user alone (a root that is a
    // link, not a folder or another user's is refused) and holds
    // "instance.lock" open and locked; an operating-system error reaches the
    // caller.
    void acquire();
    // Gives the lock up; a second call does nothing.
    void release() noexcept;
    [[nodiscard]] bool held() const { return handle.is_open(); }
};

// Removes the folders of instances that no longer run, under `root` (the
// temporary root by default); never fails, never follows a symbolic link and
// never touches a folder whose lock another instance holds.
void cleanup_stale_instances(std::string_view current_instance_id);
void cleanup_stale_instances(std::string_view current_instance_id, const std::filesystem::path& root);

// Deletes one cache file if it exists, ignoring every error.
void cleanup_cache(const std::filesystem::path& cache_path) noexcept;

// Releases the lock and removes its folder with everything in it, ignoring
// every error: the clean-up at process exit.
void remove_instance(InstanceLock& lock) noexcept;

// Removes the folders of dead instances, then takes this new instance's
// lock; an operating-system error reaches the caller.
void start_instance(InstanceLock& lock);

// An instance for one piece of work (a command): started on first use and
// removed, with every cache in its folder, when this object ends.
class TransientInstance {
public:
    TransientInstance() = default;
    ~TransientInstance();
    TransientInstance(const TransientInstance&) = delete;
    TransientInstance& operator=(const TransientInstance&) = delete;

    // The instance, started by the first call; a start that failed is not
    // tried again.
    [[nodiscard]] InstanceLock& get();

private:
    std::optional<InstanceLock> lock_;
};

}  // namespace korvel::capture
