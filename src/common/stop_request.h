#pragma once
// A request that long work (a scan, an export's preparation) stop at its next
// safe point: asked from another thread or from a signal handler, looked at
// by the work between two models.

#include <atomic>
#include <stdexcept>

namespace korvel::common {

class StopRequest {
public:
    // Safe in a signal handler: one lock-free atomic store.
    void request() noexcept { requested_.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool requested() const noexcept { return requested_.load(std::memory_order_relaxed); }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> requested_{false};
};

// Raised at a safe point of work whose stop was requested; what the work had
// done is dropped by whoever started it.
class Stopped : public std::runtime_error {
public:
    Stopped() : std::runtime_error("stopped on request") {}
};

// Raises Stopped when `stop` is given and was requested.
inline void stop_if_requested(const StopRequest* stop) {
    if (stop != nullptr && stop->requested()) {
        throw Stopped();
    }
}

}  // namespace korvel::common
