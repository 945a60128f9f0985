#include "capture/temp_storage.h"

#include "common/path_text.h"
#include "common/text_forms.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <random>
#include <system_error>

namespace korvel::capture {

namespace fs = std::filesystem;

std::string random_uuid4_hex() {
    std::random_device source;
    std::array<unsigned char, 16> bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(source() & 0xFFu);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0Fu) | 0x40u);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3Fu) | 0x80u);  // RFC 4122 variant
    return common::hex_lower(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string new_instance_id() { return random_uuid4_hex().substr(0, 16); }

std::string new_scan_id() { return random_uuid4_hex().substr(0, 16); }

fs::path scanner_temp_root() {
    if (common::current_platform() == common::Platform::windows) {
        return fs::temp_directory_path() / TEMP_ROOT_NAME;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && fs::path(runtime).is_absolute()) {
        return fs::path(runtime) / PRIVATE_ROOT_NAME;
    }
    return fs::temp_directory_path() /
           (std::string(PRIVATE_ROOT_NAME) + "-" + std::to_string(common::current_user_id()));
}

fs::path instance_dir(std::string_view instance_id) { return scanner_temp_root() / instance_id; }

fs::path scan_cache_path(std::string_view instance_id, std::string_view scan_id) {
    return instance_dir(instance_id) / (std::string(scan_id) + ".sqlite");
}

InstanceLock::InstanceLock(std::string id) : instance_id(std::move(id)), dir_path(instance_dir(instance_id)) {}

void InstanceLock::acquire() {
    if (handle.is_open()) {
        return;
    }
    common::ensure_private_folder(dir_path.parent_path());
    // Another instance's cleanup may remove our folder before its lock file
    // exists; the folder is then made again.
    constexpr int ATTEMPTS = 5;
    for (int attempt = 1;; ++attempt) {
        common::ensure_private_folder(dir_path);
        try {
            handle = common::hold_lock_file(dir_path / INSTANCE_LOCK_NAME);
            return;
        } catch (const std::system_error& error) {
            if (error.code() != std::errc::no_such_file_or_directory || attempt == ATTEMPTS) {
                throw;
            }
        }
    }
}

void InstanceLock::release() noexcept { handle.close(); }

namespace {

// One folder of the root: left alone while another instance holds its lock,
// otherwise removed as far as the system lets us. Only a held lock keeps a
// folder; one that cannot be opened or locked does not.
void remove_if_stale(const common::FileHandle& root, const std::string& name) {
    const std::optional<common::FileHandle> folder = common::open_own_subfolder(root, name);
    if (!folder) {
        return;
    }
    const std::string lock_name(INSTANCE_LOCK_NAME);
    common::LockProbe probe = common::try_take_lock_in(*folder, lock_name);
    if (probe.attempt == common::LockAttempt::held_elsewhere) {
        return;
    }
    // Holding the lock while deleting keeps a new holder from racing us.
    if (probe.attempt != common::LockAttempt::missing && !common::remove_file_in(*folder, lock_name)) {
        return;
    }
    // A file deleted while open is gone only once its last handle closes
    // (on Windows), and the folder must be empty to go.
    probe.handle.close();
    (void)common::remove_tree_in(root, name);
}

}  // namespace

void cleanup_stale_instances(std::string_view current_instance_id) {
    fs::path root;
    try {
        root = scanner_temp_root();
    } catch (...) {
        return;  // no temporary folder: nothing of ours can be there
    }
    cleanup_stale_instances(current_instance_id, root);
}

void cleanup_stale_instances(std::string_view current_instance_id, const fs::path& root) {
    try {
        const std::optional<common::FileHandle> folder = common::open_own_folder(root);
        if (!folder) {
            return;  // missing, a link, or not this user's
        }
        for (const std::string& name : common::subfolder_names(*folder)) {
            if (name != current_instance_id) {
                remove_if_stale(*folder, name);
            }
        }
    } catch (...) {
        // Cleanup is a courtesy: whatever cannot be removed stays.
    }
}

void cleanup_cache(const fs::path& cache_path) noexcept {
    std::error_code ignored;
    fs::remove(cache_path, ignored);
}

void remove_instance(InstanceLock& lock) noexcept {
    lock.release();
    try {
        if (const std::optional<common::FileHandle> root = common::open_own_folder(lock.dir_path.parent_path())) {
            (void)common::remove_tree_in(*root, common::path_text(lock.dir_path.filename()));
        }
    } catch (...) {
        // Exit clean-up is a courtesy: whatever cannot be removed stays.
    }
}

void start_instance(InstanceLock& lock) {
    cleanup_stale_instances(lock.instance_id);
    lock.acquire();
}

TransientInstance::~TransientInstance() {
    if (lock_) {
        remove_instance(*lock_);
    }
}

InstanceLock& TransientInstance::get() {
    if (!lock_) {
        lock_.emplace(new_instance_id());
        start_instance(*lock_);
    }
    return *lock_;
}

}  // namespace korvel::capture
