/*
 * Decodes, checks, trims and case-maps UTF-8, asking ICU wherever Unicode data is needed. Lossy
 * decoding and trimming split the bytes with to_code_points and rebuild them with append_utf8, so
 * ill-formed input yields U+FFFD instead of an error. Lossy UTF-8 decoding and the case functions
 * first test for pure ASCII, where a copy, a view or a simple letter shift gives the same result
 * without ICU.
 */
#include "common/unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace korvel::common {

namespace {

bool is_ascii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

void append_utf8(std::string& out, char32_t code_point) {
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(code_point), error);
    // Surrogates and values above U+10FFFF have no UTF-8 form; they are written as U+FFFD, the
    // three bytes EF BF BD.
    if (error) {
        out += "\xEF\xBF\xBD";
        return;
    }
    out.append(buffer, static_cast<std::size_t>(length));
}

std::u32string to_code_points(std::string_view utf8) {
    std::u32string result;
    // Each pass of the loop consumes at least one byte, so the byte count is an upper bound for
    // the code points.
    result.reserve(utf8.size());
    const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        // U8_NEXT_OR_FFFD consumes one maximal subpart per replacement, as the
        // Unicode standard recommends.
        U8_NEXT_OR_FFFD(data, i, length, c);
        result.push_back(static_cast<char32_t>(c));
    }
    return result;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    if (is_ascii(bytes)) {
        return std::string(bytes);
    }
    std::string result;
    // A replaced byte can grow to three: 41 FF 42 becomes 41 EF BF BD 42. The extra room absorbs
    // four such bytes before the string has to grow.
    result.reserve(bytes.size() + 8);
    for (const char32_t c : to_code_points(bytes)) {
        append_utf8(result, c);
    }
    return result;
}

std::string_view decode_utf8_lossy(std::string_view bytes, TextArena& arena) {
    if (is_ascii(bytes) || is_valid_utf8(bytes)) {
        // This view points into the caller's bytes, the one below into the arena, so the result
        // may be used only while both live.
        return bytes;
    }
    return arena.keep(decode_utf8_lossy(bytes));
}

std::string decode_ascii_lossy(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            result.push_back(c);
        } else {
            // One replacement per byte, not per character: a two-byte "é" gives two.
            result += "\xEF\xBF\xBD";
        }
    }
    return result;
}

bool is_valid_utf8(std::string_view text) {
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(data, i, length, c);
        // U8_NEXT reports ill-formed input, a sequence cut off at the end included, as a negative
        // value. The replacing macro would not do here, since a genuine U+FFFD in the text is
        // valid.
        if (c < 0) {
            return false;
        }
    }
    return true;
}

bool is_printable(char32_t code_point) {
    // The plain blank is itself a space separator, so it must pass before the switch refuses that
    // category; a no-break space is refused.
    if (code_point == U' ') {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(code_point))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
        return false;
    default:
        return true;
    }
}

std::string case_fold(std::string_view utf8) {
    if (is_ascii(utf8)) {
        std::string result(utf8);
        std::transform(result.begin(), result.end(), result.begin(), [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        });
        return result;
    }
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    text.foldCase(U_FOLD_CASE_DEFAULT);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string to_lower(std::string_view utf8) {
    if (is_ascii(utf8)) {
        // For ASCII, folding and lower-casing agree, so the letter shift is shared.
        return case_fold(utf8);
    }
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The root locale keeps "I" going to "i" even where the system language is Turkish.
    text.toLower(icu::Locale::getRoot());
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string to_upper(std::string_view utf8) {
    if (is_ascii(utf8)) {
        std::string result(utf8);
        std::transform(result.begin(), result.end(), result.begin(), [](char c) {
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        });
        return result;
    }
    auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    // The result can be longer than the input: "ß" becomes "SS".
    text.toUpper(icu::Locale::getRoot());
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::size_t code_point_count(std::string_view utf8) {
    return to_code_points(utf8).size();
}

std::string strip_white_space(std::string_view utf8) {
    const std::u32string code_points = to_code_points(utf8);
    // White_Space takes in the no-break space, but not the zero-width space U+200B.
    const auto is_space = [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; };
    std::size_t first = 0;
    std::size_t last = code_points.size();
    while (first < last && is_space(code_points[first])) {
        ++first;
    }
    // Stopping at `first` leaves an all-blank text as an empty range. For "  a " the range is 2 to
    // 3, just the "a".
    while (last > first && is_space(code_points[last - 1])) {
        --last;
    }
    std::string out;
    for (std::size_t i = first; i < last; ++i) {
        append_utf8(out, code_points[i]);
    }
    return out;
}

}  // namespace korvel::common
