/*
 * Turns KeyValues text into a tree of pairs in one forward pass. The parser pulls tokens one at a
 * time from the tokenizer it owns and recurses once for each nested block. Damage is recorded as a
 * message with a line number, and the pairs read before it stay in the result. Tokenizer and
 * parser each keep their first error, and the tokenizer's is preferred when both have one.
 */
#include "content/keyvalues.h"

#include "common/unicode.h"
#include "content/paths.h"

namespace korvel::content {

namespace {

enum class TokenKind { text, open, close, end };

struct Token {
    TokenKind kind = TokenKind::end;
    std::string text;  // UTF-8
    // The line the token starts on, for messages about it.
    std::size_t line = 1;
};

// A Latin-1 byte is the code point of the same number: 0xE9 becomes U+00E9, written as the two
// bytes C3 A9. Without the cast through unsigned char, a signed char would turn it into a huge
// code point.
std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        common::append_utf8(out, static_cast<char32_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

bool is_space(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for blanks without the
    // cast.
    return static_cast<unsigned char>(c) <= 0x20;
}

// Splits the text into strings and braces; comments and bare conditions are
// skipped here, so the parser never sees them.
class Tokenizer {
public:
    explicit Tokenizer(std::string_view text) : text_(text) {
        // The mark's bytes are neither blanks nor delimiters, so left in place they would be read
        // as a bare key.
        if (text_.starts_with("\xEF\xBB\xBF")) {
            text_.remove_prefix(3);
        }
        // The engine reads the text as a C string: a zero byte ends it.
        text_ = text_.substr(0, text_.find('\0'));
    }

    [[nodiscard]] Token next() {
        skip_blanks_and_comments();
        Token token;
        // Taken before the token is read, so a quoted text over several lines reports the line of
        // its opening quote.
        token.line = line_;
        if (at_ >= text_.size()) {
            return token;
        }
        const char c = text_[at_];
        if (c == '{' || c == '}') {
            ++at_;
            token.kind = c == '{' ? TokenKind::open : TokenKind::close;
        } else if (c == '"') {
            token.kind = TokenKind::text;
            token.text = quoted();
        } else if (c == '[') {
            skip_condition();
            return next_after_condition();
        } else {
            token.kind = TokenKind::text;
            token.text = bare();
        }
        return token;
    }

    [[nodiscard]] const std::string& error() const { return error_; }

private:
    // Conditions follow one another at most a few times; a loop keeps a long
    // run of them from deepening the stack.
    Token next_after_condition() {
        for (;;) {
            skip_blanks_and_comments();
            if (at_ >= text_.size() || text_[at_] != '[' || !error_.empty()) {
                break;
            }
            skip_condition();
        }
        if (!error_.empty()) {
            return Token{TokenKind::end, {}, line_};
        }
        // The loop stopped at something other than [, so this call cannot come back here and the
        // recursion stays one level deep.
        return next();
    }

    void skip_blanks_and_comments() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            // Tested before is_space, which would also accept a newline but not count it.
            if (c == '\n') {
                ++line_;
                ++at_;
            } else if (is_space(c)) {
                ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                const auto end = text_.find('\n', at_);
                // Stops on the newline itself, so that the next turn of the loop counts it.
                at_ = end == std::string_view::npos ? text_.size() : end;
            } else {
                return;
            }
        }
    }

    // A backslash has no special meaning: the next quote ends the text. An unclosed text takes
    // everything up to the end.
    std::string quoted() {
        const std::size_t start = at_ + 1;
        const auto end = text_.find('"', start);
        const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
        const std::string_view inside = text_.substr(start, stop - start);
        if (end == std::string_view::npos) {
            // Set before the lines inside are counted, so the message names the line of the
            // opening quote.
            set_error("a quoted text is not closed");
        }
        count_lines(inside);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
        return latin1_to_utf8(inside);
    }

    // Takes at least one character, since next() has ruled out blanks, quotes and braces. A // or
    // [ inside the word does not end it: models//x is one word.
    std::string bare() {
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (is_space(c) || c == '"' || c == '{' || c == '}') {
                break;
            }
            ++at_;
        }
        return latin1_to_utf8(text_.substr(start, at_ - start));
    }

    // Ends at the first ], even on a later line. A quoted "[1 1 1]" never comes here, because
    // next() sees the quote first.
    void skip_condition() {
        const auto end = text_.find(']', at_);
        if (end == std::string_view::npos) {
            set_error("a condition [ is not closed");
            at_ = text_.size();
            return;
        }
        count_lines(text_.substr(at_, end - at_));
        at_ = end + 1;
    }

    void count_lines(std::string_view part) {
        for (const char c : part) {
            line_ += c == '\n' ? 1 : 0;
        }
    }

    void set_error(std::string_view what) {
        if (error_.empty()) {
            error_ = "line " + std::to_string(line_) + ": " + std::string(what);
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    // Code that moves at_ past newlines and reads on must add them here, or later messages name
    // the wrong line.
    std::size_t line_ = 1;
    std::string error_;
};

class Parser {
public:
    explicit Parser(std::string_view bytes) : tokens_(bytes) {}

    KeyValuesText run() {
        KeyValuesText out;
        read_block(out.roots, 0, false);
        // An unclosed quote often makes the parser fail as well: in `a { "b` it also finds that b
        // has no value. The tokenizer's message names the cause.
        out.error = !tokens_.error().empty() ? tokens_.error() : error_;
        return out;
    }

private:
    // Reads pairs into `into` until the closing brace (inside a block) or the
    // end of the text (at the top).
    void read_block(std::vector<KeyValue>& into, std::size_t depth, bool inside) {
        for (;;) {
            // Damage in a nested block ends the enclosing loops here, one level at a time.
            if (!error_.empty()) {
                return;
            }
            Token key = tokens_.next();
            if (key.kind == TokenKind::end) {
                if (inside) {
                    fail(key.line, "a block is not closed with }");
                }
                return;
            }
            if (key.kind == TokenKind::close) {
                if (inside) {
                    return;
                }
                continue;  // a stray } after the text's blocks changes nothing
            }
            if (key.kind == TokenKind::open) {
                fail(key.line, "a block { has no key before it");
                return;
            }
            read_value(into, std::move(key), depth);
        }
    }

    // Line ends play no part in pairing: a key left without a value takes the next line's first
    // text as its value.
    void read_value(std::vector<KeyValue>& into, Token key, std::size_t depth) {
        const Token value = tokens_.next();
        KeyValue pair;
        pair.key = std::move(key.text);
        if (value.kind == TokenKind::text) {
            pair.value = value.text;
            into.push_back(std::move(pair));
        } else if (value.kind == TokenKind::open) {
            // The top is depth 0, so 63 blocks may stand inside one another and the 64th { fails.
            // This bounds the recursion here and in code that walks the tree.
            if (depth + 1 >= MAX_KEYVALUES_DEPTH) {
                fail(value.line, "blocks are nested too deeply");
                return;
            }
            pair.is_block = true;
            read_block(pair.children, depth + 1, true);
            // Added even when the block ended in damage, so the children read so far are kept.
            into.push_back(std::move(pair));
        } else {
            fail(key.line, "the key \"" + pair.key + "\" has no value");
        }
    }

    void fail(std::size_t line, const std::string& what) {
        if (error_.empty()) {
            error_ = "line " + std::to_string(line) + ": " + what;
        }
    }

    Tokenizer tokens_;
    std::string error_;
};

}  // namespace

KeyValuesText parse_keyvalues(std::string_view bytes) {
    return Parser(bytes).run();
}

// Looks at direct children only. The pointer leads into `block.children` and is valid only while
// that vector is unchanged.
const KeyValue* find_child(const KeyValue& block, std::string_view key) {
    for (const KeyValue& child : block.children) {
        if (equal_ignoring_case(child.key, key)) {
            return &child;
        }
    }
    return nullptr;
}

}  // namespace korvel::content
