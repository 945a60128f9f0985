#pragma once
// The generic identity comparison at the heart of every section: records of
// the old and the new model are grouped by an exact identity key, and each
// key is visited once in the order of its identity sort text. Keys on one
// side only are added or removed; keys present once on each side are paired
// for field comparison; keys with several instances on a side cannot be
// paired by name and are only counted.

#include "common/value.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvel::compare {

// One key's place in the comparison, as positions in the two item lists.
struct IdentityMatch {
    common::Value identity;
    std::size_t old_index = 0;
    std::size_t new_index = 0;
};

struct IdentityGroups {
    std::vector<std::size_t> added;    // positions in the new items, identity order then reader order
    std::vector<std::size_t> removed;  // positions in the old items, likewise
    std::vector<IdentityMatch> matched;  // keys present exactly once on each side, identity order
    std::int64_t ambiguous_identity_count = 0;
};

// Keys are given per item; an absent key leaves its item out entirely.
[[nodiscard]] IdentityGroups match_identity_groups(const std::vector<std::optional<common::Value>>& old_keys,
                                                   const std::vector<std::optional<common::Value>>& new_keys);

// The sentence that explains a non-zero ambiguous count; empty for zero.
[[nodiscard]] std::string ambiguity_note(std::int64_t count);

}  // namespace korvel::compare
