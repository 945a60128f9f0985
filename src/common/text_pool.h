#pragma once
// Texts stored once and shared: a scan of many models meets the same names
// and paths over and over, and its records hold views into one pool instead
// of a copy per model.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korvel::common {

class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // A view of the pooled copy of `text`, valid as long as the pool lives.
    [[nodiscard]] std::string_view intern(std::string_view text);
    [[nodiscard]] std::size_t size() const { return storage_.size(); }

private:
    std::deque<std::string> storage_;  // never relocates its elements
    std::unordered_set<std::string_view> views_;
};

}  // namespace korvel::common
