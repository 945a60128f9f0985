#pragma once
// The one place where Unicode rules live (ICU underneath): display decoding of
// raw names, printability, case folding and lower-casing.

#include "common/text_pool.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel::common {

// Decodes bytes as UTF-8, replacing each maximal invalid subpart with U+FFFD.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);
// The same text without a copy when none is needed: the bytes themselves
// when they are well-formed UTF-8, else their decoded form kept in `arena`.
[[nodiscard]] std::string_view decode_utf8_lossy(std::string_view bytes, TextArena& arena);

// Decodes bytes as ASCII, replacing every byte of 0x80 or above with U+FFFD.
[[nodiscard]] std::string decode_ascii_lossy(std::string_view bytes);

// True when the text is well-formed UTF-8.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// True for code points shown as they are in quoted forms: everything except
// control, format, surrogate, private-use and unassigned code points and the
// separators other than the plain blank.
[[nodiscard]] bool is_printable(char32_t code_point);

// Full Unicode case folding (so "ß" folds to "ss").
[[nodiscard]] std::string case_fold(std::string_view utf8);

// Full Unicode lower-casing, independent of locale.
[[nodiscard]] std::string to_lower(std::string_view utf8);

// Full Unicode upper-casing, independent of locale.
[[nodiscard]] std::string to_upper(std::string_view utf8);

// The number of code points in well-formed UTF-8.
[[nodiscard]] std::size_t code_point_count(std::string_view utf8);

// The text without the white space (Unicode White_Space) at either end.
[[nodiscard]] std::string strip_white_space(std::string_view utf8);

// Splits well-formed UTF-8 into code points; invalid bytes become U+FFFD.
[[nodiscard]] std::u32string to_code_points(std::string_view utf8);
void append_utf8(std::string& out, char32_t code_point);

}  // namespace korvel::common
