#include "common/text_pool.h"

namespace korvel::common {

std::string_view TextPool::intern(std::string_view text) { return view(intern_id(text)); }

TextId TextPool::intern_id(std::string_view text) {
    if (const auto found = ids_.find(text); found != ids_.end()) {
        return found->second;
    }
    const auto id = static_cast<TextId>(storage_.size());
    ids_.emplace(storage_.emplace_back(text), id);
    return id;
}

}  // namespace korvel::common
