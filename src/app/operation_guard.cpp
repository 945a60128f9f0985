/*
 * Both try_start and finish change the flag before they notify, so a listener that reads running()
 * sees the new state.
 */
#include "app/operation_guard.h"

#include <utility>

namespace korvel::app {

void SharedOperationGuard::register_listener(Listener on_busy_change) {
    listeners_.push_back(std::move(on_busy_change));
}

bool SharedOperationGuard::try_start() {
    if (running_) {
        return false;
    }
    running_ = true;
    notify(true);
    return true;
}

void SharedOperationGuard::finish() {
    running_ = false;
    notify(false);
}

void SharedOperationGuard::notify(bool busy) const {
    // A listener must not register another from its callback, since a growing vector would
    // invalidate this loop.
    for (const Listener& listener : listeners_) {
        listener(busy);
    }
}

}  // namespace korvel::app
