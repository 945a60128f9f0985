/*
 * Stores each distinct text once and numbers the texts 0, 1, 2 in order of first sight. A lookup
 * probes the slot table; a miss copies the bytes into the current block, records the view under
 * the next id and fills the empty slot where the probe stopped. Nothing is ever removed, so the
 * first empty slot proves a text absent.
 */
#include "common/text_pool.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace korvel::common {

namespace {

// Texts are copied into blocks of this size; a longer text gets a block of
// its own.
constexpr std::size_t BLOCK_BYTES = std::size_t{64} << 10;
constexpr std::size_t FIRST_SLOTS = 1024;

std::uint32_t text_hash(std::string_view text) {
    const std::size_t hash = std::hash<std::string_view>{}(text);
    // The slot index uses the low bits only, so the high half is mixed in before it is cut off.
    return static_cast<std::uint32_t>(hash ^ (hash >> 32U));
}

}  // namespace

std::string_view TextPool::intern(std::string_view text) { return view(intern_id(text)); }

TextId TextPool::intern_id(std::string_view text) {
    if (slots_.empty()) {
        slots_.resize(FIRST_SLOTS);
    }
    const std::uint32_t hash = text_hash(text);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = hash & mask;
    // The mask wraps the probe: with 1024 slots, slot 1023 is followed by slot 0.
    for (; slots_[at].id != NO_TEXT; at = (at + 1) & mask) {
        if (slots_[at].hash == hash && texts_[slots_[at].id] == text) {
            return slots_[at].id;
        }
    }
    const auto id = static_cast<TextId>(texts_.size());
    texts_.push_back(store(text));
    slots_[at] = Slot{hash, id};
    // The 513th text in 1024 slots doubles the table. Empty slots must remain, or the probe loop
    // would not end.
    if (2 * texts_.size() > slots_.size()) {
        grow_slots();
    }
    return id;
}

std::string_view TextPool::store(std::string_view text) {
    if (text.empty()) {
        return "";
    }
    if (text.size() > block_room_) {
        // The unused rest of the previous block is given up; views into that block stay valid.
        const std::size_t size = std::max(BLOCK_BYTES, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        block_free_ = blocks_.back().get();
        block_room_ = size;
    }
    char* const copy = block_free_;
    std::memcpy(copy, text.data(), text.size());
    block_free_ += text.size();
    block_room_ -= text.size();
    return {copy, text.size()};
}

void TextPool::grow_slots() {
    std::vector<Slot> larger(2 * slots_.size());
    const std::size_t mask = larger.size() - 1;
    for (const Slot& slot : slots_) {
        if (slot.id == NO_TEXT) {
            continue;
        }
        // The hash is stored and pooled texts are distinct, so no text is read again here.
        std::size_t at = slot.hash & mask;
        while (larger[at].id != NO_TEXT) {
            at = (at + 1) & mask;
        }
        larger[at] = slot;
    }
    slots_ = std::move(larger);
}

}  // namespace korvel::common
