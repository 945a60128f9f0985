#pragma once
// The exact text forms that reports, messages and exports share. Written once
// here and used everywhere, so a text looks the same wherever it appears.

#include "common/value.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::common {

// A text between quotes for messages and value texts: single quotes, or double
// quotes when the text holds a single quote and no double quote; backslash,
// the enclosing quote, tab, line feed and carriage return escaped, other
// non-printable code points as \xNN, \uNNNN or \UNNNNNNNN.
[[nodiscard]] std::string quoted_text(std::string_view utf8);

// A byte string as b'...': printable ASCII as is, everything else as \xNN,
// with the same quote choice and escapes as quoted_text.
[[nodiscard]] std::string quoted_bytes(std::string_view bytes);

// The shortest decimal that reads back as the same double, always with a
// decimal point or an exponent: 1.0, 0.5, 1e-05, 1e+16, inf, -inf, nan.
[[nodiscard]] std::string shortest_real(double value);

// Decimal with a comma between every group of three digits: 1,234,567.
[[nodiscard]] std::string grouped(std::int64_t value);

// Counts of added, removed and changed entries as "+2 −1 ~3" (U+2212 for the
// minus), each grouped, leaving out the zero ones; empty when all are zero.
[[nodiscard]] std::string change_counts_text(std::int64_t added, std::int64_t removed, std::int64_t changed);

// One tab-separated field: enclosed in double quotes (inner quotes doubled)
// when it holds a tab, a double quote, a carriage return or a line feed.
[[nodiscard]] std::string tsv_field(std::string_view field);
// Fields joined by tabs, each encoded by tsv_field; no line end.
[[nodiscard]] std::string tsv_row(const std::vector<std::string>& fields);

// A moment in UTC as YYYY-MM-DDTHH:MM:SSZ, in whole seconds.
[[nodiscard]] std::string utc_timestamp(std::chrono::system_clock::time_point moment);

// A table position for a record without a name: "#" and the index, #3.
[[nodiscard]] std::string position_text(std::int64_t index);

// Lower-case hexadecimal of bytes.
[[nodiscard]] std::string hex_lower(std::string_view bytes);

// A Master group path: its group names joined by " / ", or "(root)" for the
// root block (no names).
[[nodiscard]] std::string master_group_path_text(const std::vector<std::string>& group_names);

// Items joined by a separator.
[[nodiscard]] std::string join(const std::vector<std::string>& items, std::string_view separator);

// The value text: absent as None, truth values as True/False, integers in
// decimal, reals by shortest_real, a text as itself at the top level and
// quoted inside sequences and records, byte strings as b'...', sequences in
// their brackets (a round one of one element keeps its trailing comma),
// records as Type(field=value, ...), paths as their text.
[[nodiscard]] std::string value_text(const Value& value);

// The text by which identity keys are ordered: a plain name as itself, a
// compound key as its parts in round brackets. It is the value text of the key.
[[nodiscard]] std::string identity_sort_text(const Value& identity);

// An identity for reading: a plain name as itself, a compound key as its
// parts joined by " / " without the "named" and "positional" markers.
[[nodiscard]] std::string identity_display(const Value& identity);

}  // namespace korvel::common

namespace korvel::common {

// The text followed (pad_right) or preceded (pad_left) by blanks up to
// `width` characters (code points); a longer text is never cut.
[[nodiscard]] std::string pad_right(std::string_view utf8, std::size_t width);
[[nodiscard]] std::string pad_left(std::string_view utf8, std::size_t width);

}  // namespace korvel::common
