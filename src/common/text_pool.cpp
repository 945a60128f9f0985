#include "common/text_pool.h"

namespace korvel::common {

std::string_view TextPool::intern(std::string_view text) {
    if (const auto found = views_.find(text); found != views_.end()) {
        return *found;
    }
    const std::string_view stored = storage_.emplace_back(text);
    views_.insert(stored);
    return stored;
}

}  // namespace korvel::common
