#pragma once
// The KeyValues text of materials and gameinfo.txt: quoted or bare strings,
// braces, `//` comments; a bare `[...]` condition is ignored. Bytes are read
// as Latin-1 (which never fails) and held as UTF-8.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::content {

// One key with either a value or a block of children.
struct KeyValue {
    std::string key;
    std::string value;              // empty for a block
    std::vector<KeyValue> children;
    bool is_block = false;
};

struct KeyValuesText {
    std::vector<KeyValue> roots;    // what was read, also when damaged
    std::string error;              // empty when the text is sound
};

// Deeper nesting than this is reported as damage, never followed.
inline constexpr std::size_t MAX_KEYVALUES_DEPTH = 64;

// Never throws on any bytes and takes time linear in their length.
[[nodiscard]] KeyValuesText parse_keyvalues(std::string_view bytes);

// The first child of `block` whose key equals `key` without regard to ASCII
// case, or nullptr.
[[nodiscard]] const KeyValue* find_child(const KeyValue& block, std::string_view key);

}  // namespace korvel::content
