#include "app/capture_instance.h"

#include <cstdlib>
#include <memory>

namespace korvel::app {

namespace {

// Built before the exit handler is registered, so the handler runs before
// the slot is destroyed.
std::unique_ptr<capture::InstanceLock>& instance_slot() {
    static std::unique_ptr<capture::InstanceLock> slot;
    return slot;
}

extern "C" void remove_instance_at_exit() { remove_structured_capture_instance(); }

}  // namespace

capture::InstanceLock& ensure_structured_capture_instance() {
    std::unique_ptr<capture::InstanceLock>& slot = instance_slot();
    if (slot) {
        return *slot;
    }
    auto lock = std::make_unique<capture::InstanceLock>(capture::new_instance_id());
    capture::start_instance(*lock);
    slot = std::move(lock);
    std::atexit(remove_instance_at_exit);
    return *slot;
}

void remove_structured_capture_instance() noexcept {
    std::unique_ptr<capture::InstanceLock>& slot = instance_slot();
    if (slot) {
        capture::remove_instance(*slot);
    }
}

}  // namespace korvel::app
