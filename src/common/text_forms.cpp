/*
 * Turns values into the text shown or exported: Python-style literals, numbers, tab-separated
 * rows, timestamps, hex and padded columns. A Value goes through append_value_text, which picks a
 * form by the type it holds and calls itself through the sequence and record helpers, all
 * appending to one string. Identities have two forms built on that: a full one for sorting and a
 * shorter one for display. The functions keep no state between calls.
 */
#include "common/text_forms.h"

#include "common/path_text.h"
#include "common/unicode.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace korvel::common {

namespace {

// Double quotes are chosen only when they save escaping: it's becomes "it's". A text with both
// kinds, or neither, gets single quotes, and any single quote inside is then escaped.
char choose_quote(std::string_view text) {
    const bool has_single = text.find('\'') != std::string_view::npos;
    const bool has_double = text.find('"') != std::string_view::npos;
    return (has_single && !has_double) ? '"' : '\'';
}

void append_code_escape(std::string& out, char32_t c) {
    char buffer[16];
    if (c < 0x100) {
        std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned>(c));
    } else if (c < 0x10000) {
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
    } else {
        std::snprintf(buffer, sizeof buffer, "\\U%08x", static_cast<unsigned>(c));
    }
    out += buffer;
}

// Escapes shared by texts and byte strings; returns false when `c` needs none.
bool append_common_escape(std::string& out, char32_t c, char quote) {
    switch (c) {
        case U'\\':
            out += "\\\\";
            return true;
        case U'\t':
            out += "\\t";
            return true;
        case U'\n':
            out += "\\n";
            return true;
        case U'\r':
            out += "\\r";
            return true;
        default:
            break;
    }
    // Only the quote in use as delimiter is escaped; the other kind passes through unchanged.
    if (c == static_cast<char32_t>(quote)) {
        out += '\\';
        out += quote;
        return true;
    }
    return false;
}

}  // namespace

std::string quoted_text(std::string_view utf8) {
    const char quote = choose_quote(utf8);
    std::string out(1, quote);
    for (const char32_t c : to_code_points(utf8)) {
        if (append_common_escape(out, c, quote)) {
            continue;
        }
        if (is_printable(c)) {
            append_utf8(out, c);
        } else {
            append_code_escape(out, c);
        }
    }
    out += quote;
    return out;
}

std::string quoted_bytes(std::string_view bytes) {
    const char quote = choose_quote(bytes);
    std::string out = "b";
    out += quote;
    for (const char ch : bytes) {
        // Where char is signed, a byte such as 0xFF would otherwise widen to a huge code point and
        // be written as \U instead of \xff.
        const auto c = static_cast<unsigned char>(ch);
        if (append_common_escape(out, c, quote)) {
            continue;
        }
        if (c < 0x20 || c >= 0x7F) {
            append_code_escape(out, c);
        } else {
            out += ch;
        }
    }
    out += quote;
    return out;
}

// The digits come from to_chars and are then laid out by exponent: from -4 to 15 in plain
// notation, beyond that in scientific. Plain results always keep a decimal point, so 100 gives
// "100.0" and cannot be mistaken for an integer; 1e16 gives "1e+16". Negative zero keeps its sign
// as "-0.0".
std::string shortest_real(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // Shortest round-trip digits in scientific form: d[.ddd]e±x.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    std::string digits;
    for (const char c : sci.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = 0;
    // from_chars accepts a minus sign but rejects a plus, so a plus is stepped over first;
    // otherwise the exponent would stay 0.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
    const int point = exponent + 1;  // digits are 0.d1d2... times 10^point
    if (exponent < -4 || exponent >= 16) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        char tail[16];
        std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += tail;
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (static_cast<std::size_t>(point) >= digits.size()) {
        out += digits;
        out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        out += ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

std::string grouped(std::int64_t value) {
    const std::string digits = std::to_string(value);
    // The sign is kept out of the digit count, or -123 would come out as "-,123". Working on the
    // text also avoids negating the smallest int64, which would overflow.
    const std::size_t sign = (value < 0) ? 1 : 0;
    std::string out = digits.substr(0, sign);
    const std::size_t count = digits.size() - sign;
    for (std::size_t i = 0; i < count; ++i) {
        // A comma goes in where the digits still to come are a multiple of three: 1234567 gets one
        // before index 1 and index 4, giving 1,234,567.
        if (i > 0 && (count - i) % 3 == 0) {
            out += ',';
        }
        out += digits[sign + i];
    }
    return out;
}

// Zero counts are left out, so 1200 added, 0 removed and 3 changed give "+1,200 ~3", and three
// zeros give an empty string. The removal sign is U+2212, not the ASCII hyphen, and takes three
// bytes in UTF-8.
std::string change_counts_text(std::int64_t added, std::int64_t removed, std::int64_t changed) {
    std::vector<std::string> parts;
    const std::pair<std::string_view, std::int64_t> counts[] = {{"+", added}, {"\u2212", removed}, {"~", changed}};
    for (const auto& [sign, count] : counts) {
        if (count != 0) {
            parts.push_back(std::string(sign) + grouped(count));
        }
    }
    return join(parts, " ");
}

// A field is quoted only if it holds a tab, a quote or a line break, which would otherwise split
// the row. Quotes inside are doubled: a"b becomes "a""b".
std::string tsv_field(std::string_view field) {
    if (field.find_first_of("\t\"\r\n") == std::string_view::npos) {
        return std::string(field);
    }
    std::string out = "\"";
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
    return out;
}

// No line end is added; that is left to the caller.
std::string tsv_row(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += '\t';
        }
        out += tsv_field(fields[i]);
    }
    return out;
}

std::string utc_timestamp(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, where a plain cast would round up: half a
    // second before the epoch gives 23:59:59 on 1969-12-31. It also keeps the time of day from
    // going negative.
    const auto seconds = floor<std::chrono::seconds>(moment);
    const auto day = floor<days>(seconds);
    const year_month_day date{day};
    const hh_mm_ss time{seconds - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

std::string master_group_path_text(const std::vector<std::string>& group_names) {
    return group_names.empty() ? std::string("(root)") : join(group_names, " / ");
}

std::string position_text(std::int64_t index) {
    // Appended rather than "#" + text: GCC 12 at -O3 takes the insertion at
    // the front for an overlapping copy (a false -Wrestrict).
    std::string text = "#";
    text += std::to_string(index);
    return text;
}

std::string hex_lower(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // Unsigned, so that the shift yields 0 to 15; a negative char would index before the
        // table.
        const auto c = static_cast<unsigned char>(ch);
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}

std::string join(const std::vector<std::string>& items, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += items[i];
    }
    return out;
}

namespace {

// Declared ahead because sequences and records call it for their items, and it calls them in turn.
void append_value_text(std::string& out, const Value& value, bool nested);

void append_sequence_text(std::string& out, const Sequence& sequence) {
    const bool round = sequence.bracket == Bracket::round;
    out += round ? '(' : '[';
    for (std::size_t i = 0; i < sequence.items.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        append_value_text(out, sequence.items[i], true);
    }
    // A single item in round brackets takes a trailing comma, as in (1,), to tell it from a
    // bracketed value; [1] needs none.
    if (round && sequence.items.size() == 1) {
        out += ',';
    }
    out += round ? ')' : ']';
}

void append_record_text(std::string& out, const Record& record) {
    out += record.type_name;
    out += '(';
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += record.fields[i].first;
        out += '=';
        append_value_text(out, record.fields[i].second, true);
    }
    out += ')';
}

void append_value_text(std::string& out, const Value& value, bool nested) {
    const auto& data = value.data;
    if (std::holds_alternative<std::monostate>(data)) {
        out += "None";
    } else if (const auto* b = std::get_if<bool>(&data)) {
        out += *b ? "True" : "False";
    } else if (const auto* i = std::get_if<std::int64_t>(&data)) {
        out += std::to_string(*i);
    } else if (const auto* d = std::get_if<double>(&data)) {
        out += shortest_real(*d);
    } else if (const auto* text = std::get_if<std::string>(&data)) {
        // A text standing alone is written bare, but inside a sequence or record it is quoted, so
        // that a comma or bracket in it cannot be taken for structure.
        out += nested ? quoted_text(*text) : *text;
    } else if (const auto* bytes = std::get_if<Bytes>(&data)) {
        out += quoted_bytes(bytes->bytes);
    } else if (const auto* sequence = std::get_if<Sequence>(&data)) {
        append_sequence_text(out, *sequence);
    } else if (const auto* record = std::get_if<Record>(&data)) {
        append_record_text(out, *record);
    } else {
        out += path_text(std::get<std::filesystem::path>(data));
    }
}

bool is_identity_marker(const Value& part) {
    const auto* text = std::get_if<std::string>(&part.data);
    return text != nullptr && (*text == "named" || *text == "positional");
}

}  // namespace

std::string value_text(const Value& value) {
    std::string out;
    append_value_text(out, value, false);
    return out;
}

// Keeps markers, quotes and nesting, so identities that display alike can still differ here:
// ("named", "A") gives ('named', 'A') but is displayed as A.
std::string identity_sort_text(const Value& identity) { return value_text(identity); }

std::string identity_display(const Value& identity) {
    const auto* compound = std::get_if<Sequence>(&identity.data);
    if (compound == nullptr) {
        return value_text(identity);
    }
    std::vector<std::string> parts;
    for (const Value& part : compound->items) {
        if (!is_identity_marker(part)) {
            // Recursion flattens nested sequences and leaves texts unquoted: ("named", ("A", "B"))
            // gives "A / B". Markers are dropped only as parts of a sequence; a lone text is shown
            // whatever it says.
            parts.push_back(identity_display(part));
        }
    }
    return join(parts, " / ");
}

// Width counts code points, not bytes: "é" takes two bytes but still gets two spaces at width 3.
// Longer text is returned whole, never cut.
std::string pad_right(std::string_view utf8, std::size_t width) {
    const std::size_t length = code_point_count(utf8);
    std::string out(utf8);
    if (length < width) {
        out.append(width - length, ' ');
    }
    return out;
}

std::string pad_left(std::string_view utf8, std::size_t width) {
    const std::size_t length = code_point_count(utf8);
    // The comparison must come before the subtraction, which is unsigned and would wrap to a huge
    // count for text longer than the width.
    std::string out = (length < width) ? std::string(width - length, ' ') : std::string();
    out += utf8;
    return out;
}

}  // namespace korvel::common
