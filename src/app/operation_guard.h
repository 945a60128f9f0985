#pragma once
// One heavy operation at a time across the window: a scan, a comparison or an
// SQLite export. Used only on the UI thread, so it needs no locking.

#include <functional>
#include <vector>

namespace korvel::app {

class SharedOperationGuard {
public:
    using Listener = std::function<void(bool busy)>;

    // Listeners are told of every change, in registration order.
    void register_listener(Listener on_busy_change);
    // False, with nothing changed, while an operation runs.
    [[nodiscard]] bool try_start();
    // Clears the flag and tells every listener, even when it was not set.
    void finish();
    [[nodiscard]] bool running() const { return running_; }

private:
    void notify(bool busy) const;

    bool running_ = false;
    std::vector<Listener> listeners_;
};

}  // namespace korvel::app
