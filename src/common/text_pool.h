#pragma once
// Texts stored once and shared: a scan of many models meets the same names
// and paths over and over, and its records hold views into one pool (or the
// four-byte id of a pooled text) instead of a copy per model.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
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

// Pooled texts held as their ids and read as texts: where a report lists
// millions of texts, an id takes four bytes and a view sixteen. A view
// itself; the pool and the ids outlive it.
class PooledTexts {
public:
    // Each text as a view into the pool.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        Iterator() = default;
        Iterator(const TextPool* pool, const TextId* at) : pool_(pool), at_(at) {}

        std::string_view operator*() const { return pool_->view(*at_); }
        std::string_view operator[](difference_type n) const { return pool_->view(at_[n]); }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            const Iterator was = *this;
            ++at_;
            return was;
        }
        Iterator& operator--() {
            --at_;
            return *this;
        }
        Iterator operator--(int) {
            const Iterator was = *this;
            --at_;
            return was;
        }
        Iterator& operator+=(difference_type n) {
            at_ += n;
            return *this;
        }
        Iterator& operator-=(difference_type n) {
            at_ -= n;
            return *this;
        }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) { return a.at_ - b.at_; }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend std::strong_ordering operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

    private:
        const TextPool* pool_ = nullptr;
        const TextId* at_ = nullptr;
    };

    using value_type = std::string_view;
    using const_iterator = Iterator;

    PooledTexts() = default;
    PooledTexts(const TextPool* pool, std::span<const TextId> ids) : pool_(pool), ids_(ids) {}

    [[nodiscard]] std::size_t size() const { return ids_.size(); }
    [[nodiscard]] bool empty() const { return ids_.empty(); }
    [[nodiscard]] std::string_view operator[](std::size_t i) const { return pool_->view(ids_[i]); }
    [[nodiscard]] Iterator begin() const { return {pool_, ids_.data()}; }
    [[nodiscard]] Iterator end() const { return {pool_, ids_.data() + ids_.size()}; }

private:
    const TextPool* pool_ = nullptr;
    std::span<const TextId> ids_;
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
