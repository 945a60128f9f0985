#pragma once
// The thread-safe first-in first-out queue through which a tab's workers talk
// to the UI thread: workers post, the UI thread takes everything waiting on
// each poll without blocking.

#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace korvel::app {

template <typename Message>
class MessageQueue {
public:
    void post(Message message) {
        const std::lock_guard<std::mutex> hold(mutex_);
        messages_.push_back(std::move(message));
    }

    // Every waiting message, oldest first.
    [[nodiscard]] std::vector<Message> take_all() {
        const std::lock_guard<std::mutex> hold(mutex_);
        std::vector<Message> taken(std::make_move_iterator(messages_.begin()),
                                   std::make_move_iterator(messages_.end()));
        messages_.clear();
        return taken;
    }

private:
    std::mutex mutex_;
    std::deque<Message> messages_;
};

}  // namespace korvel::app
