#pragma once
// Texts stored once and shared: a scan of many models meets the same names
// and paths over and over, and its records hold views into one pool (or the
// four-byte id of a pooled text) instead of a copy per model.

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::common {

using TextId = std::uint32_t;
inline constexpr TextId NO_TEXT = 0xFFFFFFFFU;  // the id of no text at all

class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    // A view of the pooled copy of `text`, valid as long as the pool lives.
    [[nodiscard]] std::string_view intern(std::string_view text);
    // The id of the pooled copy of `text`; view() gives the text back.
    [[nodiscard]] TextId intern_id(std::string_view text);
    [[nodiscard]] std::string_view view(TextId id) const { return texts_[id]; }
    [[nodiscard]] std::size_t size() const { return texts_.size(); }

private:
    // An open-addressing table of ids: a lookup compares a stored hash before
    // any text, and a scan's millions of lookups allocate nothing.
    struct Slot {
        std::uint32_t hash = 0;
        TextId id = NO_TEXT;
    };
    [[nodiscard]] std::string_view store(std::string_view text);
    void grow_slots();

    std::vector<std::string_view> texts_;  // by id, into the blocks below
    std::vector<std::unique_ptr<char[]>> blocks_;  // the texts' bytes; a block never moves
    char* block_free_ = nullptr;
    std::size_t block_room_ = 0;
    std::vector<Slot> slots_;  // a power of two, at most half full
};

// Texts kept whole for as long as views into them are read, without
// pooling: the few names of one model that had to be decoded, whose views
// sit beside views into the model's own bytes. A kept text never moves.
class TextArena {
public:
    [[nodiscard]] std::string_view keep(std::string text) { return texts_.emplace_front(std::move(text)); }
    void clear() { texts_.clear(); }

private:
    std::forward_list<std::string> texts_;
};

// An owning copy of a text that may be absent.
[[nodiscard]] inline std::optional<std::string> owned_text(const std::optional<std::string_view>& text) {
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace korvel::common
