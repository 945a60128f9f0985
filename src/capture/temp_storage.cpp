#include "capture/temp_storage.h"

#include "common/text_forms.h"

#include <array>
#include <random>
#include <system_error>
#include <vector>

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

fs::path scanner_temp_root() { return fs::temp_directory_path() / TEMP_ROOT_NAME; }

fs::path instance_dir(std::string_view instance_id) { return scanner_temp_root() / instance_id; }

fs::path scan_cache_path(std::string_view instance_id, std::string_view scan_id) {
    return instance_dir(instance_id) / (std::string(scan_id) + ".sqlite");
}

InstanceLock::InstanceLock(std::string id) : instance_id(std::move(id)), dir_path(instance_dir(instance_id)) {}

void InstanceLock::acquire() {
    if (handle.is_open()) {
        return;
    }
    handle = common::hold_lock_file(dir_path / INSTANCE_LOCK_NAME);
}

void InstanceLock::release() noexcept { handle.close(); }

namespace {

// One folder of the root: left alone while another instance holds its lock,
// otherwise removed as far as the system lets us.
void remove_if_stale(const fs::path& folder) {
    const fs::path lock_path = folder / INSTANCE_LOCK_NAME;
    common::LockProbe probe = common::try_take_lock(lock_path);
    if (probe.attempt == common::LockAttempt::held_elsewhere || probe.attempt == common::LockAttempt::unavailable) {
        return;
    }
    std::error_code ignored;
    if (probe.attempt == common::LockAttempt::taken) {
        // Holding the lock while deleting keeps a new holder from racing us.
        fs::remove(lock_path, ignored);
        if (ignored) {
            return;
        }
    }
    fs::remove_all(folder, ignored);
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
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            return;
        }
        std::vector<fs::path> folders;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            if (it->is_directory(type_ec) && it->path().filename().string() != current_instance_id) {
                folders.push_back(it->path());
            }
        }
        for (const fs::path& folder : folders) {
            remove_if_stale(folder);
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
    std::error_code ignored;
    fs::remove_all(lock.dir_path, ignored);
}

}  // namespace korvel::capture
