/*
 * Turns Master text into a tree of groups, and the tree into lookup tables. File bytes are checked
 * as UTF-8 and their line ends made "\n"; the tokenizer then cuts the text into braces and texts
 * that carry line numbers, and a recursive parser builds the groups from those tokens. The index
 * comes from one walk over the tree's controls, and its queries read the tables rather than the
 * tree. Structurally broken input throws, so a caller gets a whole document or none.
 */
#include "scan/master.h"

#include "common/path_text.h"
#include "common/text_forms.h"
#include "common/unicode.h"
#include "mdl/file_access.h"

namespace korvel::scan {

namespace {

enum class TokenKind { open, close, text };

struct Token {
    TokenKind kind;
    std::string value;
    int line;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A single slash is ordinary text: the unquoted word a/b stays whole, while a//b gives the word a
// and a comment.
bool starts_comment(std::string_view text, std::size_t at) {
    return text[at] == '/' && at + 1 < text.size() && text[at + 1] == '/';
}

// `at` must lie inside the text. Whatever the tokenizer handles before its bare-word branch ends a
// word here too, so that branch takes at least one character each time and the loop always
// advances.
bool ends_word(std::string_view text, std::size_t at) {
    const char c = text[at];
    return is_blank(c) || c == '\n' || c == '{' || c == '}' || c == '"' || starts_comment(text, at);
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    int line = 1;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\n') {
            ++line;
            ++at;
        } else if (is_blank(c)) {
            ++at;
        } else if (starts_comment(text, at)) {
            const std::size_t end = text.find('\n', at);
            // Stops on the line break instead of after it, so that the newline branch counts the
            // line.
            at = (end == std::string_view::npos) ? text.size() : end;
        } else if (c == '{' || c == '}') {
            tokens.push_back({c == '{' ? TokenKind::open : TokenKind::close, std::string(1, c), line});
            ++at;
        } else if (c == '"') {
            // There are no escapes: the next double quote ends the string, and braces, slashes and
            // line breaks before it are part of the value.
            const std::size_t close = text.find('"', at + 1);
            if (close == std::string_view::npos) {
                throw MasterParseError(line, "unterminated quoted string");
            }
            std::string value(text.substr(at + 1, close - at - 1));
            tokens.push_back({TokenKind::text, value, line});
            // Counted after the token is stored, so a value that spans lines carries the line of
            // its opening quote and later tokens still get theirs.
            for (const char inner : value) {
                line += (inner == '\n') ? 1 : 0;
            }
            at = close + 1;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !ends_word(text, at)) {
                ++at;
            }
            tokens.push_back({TokenKind::text, std::string(text.substr(start, at - start)), line});
        }
    }
    return tokens;
}

// Reads blocks from a token sequence into groups.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    MasterDocument parse() {
        if (tokens_.empty()) {
            throw MasterParseError(1, "empty input");
        }
        const Token& root = tokens_[0];
        if (root.kind != TokenKind::text) {
            throw MasterParseError(root.line, "expected root key, found " + common::quoted_text(root.value));
        }
        if (tokens_.size() < 2 || tokens_[1].kind != TokenKind::open) {
            throw MasterParseError(root.line, "expected '{' after key " + common::quoted_text(root.value));
        }
        next_ = 2;
        MasterDocument document;
        document.root_key = root.value;
        document.root.name = root.value;
        read_block(document.root, root.line, 0);
        return document;
    }

private:
    // Starts just after the group's opening brace and returns once its closing brace is consumed.
    // `next_` is shared by the nested calls, so the outer block resumes right behind the child.
    void read_block(MasterGroup& group, int key_line, int depth) {
        while (true) {
            if (next_ >= tokens_.size()) {
                throw MasterParseError(tokens_.back().line, "unexpected end of file: missing closing '}' for group " +
                                                                common::quoted_text(group.name) + " (opened at line " +
                                                                std::to_string(key_line) + ")");
            }
            // The reference stays good through the recursion because `tokens_` is not changed once
            // parsing starts.
            const Token& key = tokens_[next_++];
            if (key.kind == TokenKind::close) {
                return;
            }
            if (key.kind == TokenKind::open) {
                throw MasterParseError(key.line, "expected a key, found " + common::quoted_text(key.value));
            }
            if (next_ >= tokens_.size()) {
                throw MasterParseError(key.line, "unexpected end of file after key " + common::quoted_text(key.value));
            }
            const Token& after = tokens_[next_++];
            if (after.kind == TokenKind::open) {
                read_child(group, key, depth);
            } else if (after.kind == TokenKind::close) {
                throw MasterParseError(key.line, "key " + common::quoted_text(key.value) + " has no value");
            } else {
                store_scalar(group, key.value, after.value);
            }
        }
    }

    void read_child(MasterGroup& group, const Token& key, int depth) {
        // The root block has depth 0, so a group 256 levels below it is accepted and one at 257 is
        // refused before its block is read.
        if (depth + 1 > MAX_MASTER_DEPTH) {
            throw MasterParseError(key.line, "group " + common::quoted_text(key.value) + " is nested deeper than " +
                                                 std::to_string(MAX_MASTER_DEPTH) + " levels");
        }
        MasterGroup child;
        child.name = key.value;
        child.path = group.path;
        child.path.push_back(key.value);
        read_block(child, key.line, depth + 1);
        group.children.push_back(std::move(child));
    }

    // Repeated controls are all kept, since duplicates are counted later, whereas a repeated color
    // overwrites. For other keys, a=1, b=2, a=3 ends as (a, 3), (b, 2). Keys are compared
    // case-sensitively.
    static void store_scalar(MasterGroup& group, const std::string& key, const std::string& value) {
        if (key == CONTROL_KEY) {
            group.controls.push_back(value);
        } else if (key == GROUP_COLOR_KEY) {
            group.group_color = value;
        } else {
            for (auto& [existing, stored] : group.extra_scalars) {
                if (existing == key) {
                    stored = value;
                    return;
                }
            }
            group.extra_scalars.emplace_back(key, value);
        }
    }

    std::vector<Token> tokens_;
    std::size_t next_ = 0;
};

// "\r\n" and a lone "\r" become "\n".
std::string translate_line_ends(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r') {
            text += bytes[i];
            continue;
        }
        text += '\n';
        // Skips the second half of a "\r\n" pair, which would otherwise count as two lines and
        // shift the numbers in error messages.
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i;
        }
    }
    return text;
}

// Parsed documents keep this recursion within MAX_MASTER_DEPTH; a tree built by hand has no such
// bound.
void walk_controls(const MasterGroup& group, std::vector<std::pair<std::string, GroupPath>>& out) {
    for (const auto& literal : group.controls) {
        out.emplace_back(literal, group.path);
    }
    for (const auto& child : group.children) {
        walk_controls(child, out);
    }
}

// `declarations` returns a reference, so the answer for an undeclared literal needs an object that
// outlives the call.
const std::vector<MasterEntry> NO_ENTRIES;

}  // namespace

MasterParseError::MasterParseError(int line, const std::string& message)
    : std::invalid_argument("line " + std::to_string(line) + ": " + message), line_(line) {}

// Line ends are not translated here: a lone "\r" in the given text is a blank and does not advance
// the line number.
MasterDocument parse_master_text(std::string_view text) { return Parser(tokenize(text)).parse(); }

MasterDocument parse_master_file(const std::filesystem::path& path) {
    mdl::InputFile file(path);
    const std::string bytes = file.read_all(0);
    if (!common::is_valid_utf8(bytes)) {
        throw MasterDecodeError(common::path_text(path) + ": the Master is not valid UTF-8 text");
    }
    return parse_master_text(translate_line_ends(bytes));
}

std::vector<std::pair<std::string, GroupPath>> iter_controls(const MasterGroup& group) {
    std::vector<std::pair<std::string, GroupPath>> controls;
    walk_controls(group, controls);
    return controls;
}

bool MasterIndex::contains(std::string_view literal) const { return exact_positions.contains(std::string(literal)); }

// The reference points into `exact` and lasts only as long as the index stays alive and unchanged.
const std::vector<MasterEntry>& MasterIndex::declarations(std::string_view literal) const {
    const auto found = exact_positions.find(std::string(literal));
    return found == exact_positions.end() ? NO_ENTRIES : exact[found->second].second;
}

std::vector<MasterEntry> MasterIndex::entries_for(std::string_view literal) const { return declarations(literal); }

// The literal itself need not be declared. With Head and HEAD declared, asking for Head gives
// HEAD, and asking for head gives both.
std::vector<std::string> MasterIndex::case_variants(std::string_view literal) const {
    std::vector<std::string> variants;
    const auto found = folded_spellings.find(common::case_fold(literal));
    if (found == folded_spellings.end()) {
        return variants;
    }
    for (const auto& spelling : found->second) {
        if (spelling != literal) {
            variants.push_back(spelling);
        }
    }
    return variants;
}

std::int64_t MasterIndex::total_control_declarations() const {
    std::int64_t total = 0;
    for (const auto& [literal, entries] : exact) {
        total += static_cast<std::int64_t>(entries.size());
    }
    return total;
}

std::int64_t MasterIndex::unique_literal_count() const { return static_cast<std::int64_t>(exact.size()); }

// Judges whole code points, so a letter of several bytes is tested once. An empty name passes.
bool master_can_hold_name(std::string_view name) {
    for (const char32_t c : common::to_code_points(name)) {
        if (c == U'"' || c == U'{' || c == U'}' || !common::is_printable(c)) {
            return false;
        }
    }
    return true;
}

std::string master_quoted_name(std::string_view name) { return "\"" + std::string(name) + "\""; }

MasterIndex build_master_index(MasterDocument document) {
    MasterIndex index;
    for (auto& [literal, path] : iter_controls(document.root)) {
        // The size is read before the new entry is added, so it is the slot a new literal is about
        // to take. Controls a, b, a give a=0 and b=1; the third finds slot 0 and adds a second
        // entry there.
        auto [position, inserted] = index.exact_positions.try_emplace(literal, index.exact.size());
        if (inserted) {
            index.exact.emplace_back(literal, std::vector<MasterEntry>{});
        }
        // The moves come last because the two insertions above still copy `literal`.
        index.exact[position->second].second.push_back({std::move(literal), std::move(path)});
    }
    // `exact` holds each literal once, so a spelling enters its folded list once however often it
    // was declared.
    for (const auto& [literal, entries] : index.exact) {
        index.folded_spellings[common::case_fold(literal)].push_back(literal);
        if (entries.size() > 1) {
            index.duplicate_literals.emplace_back(literal, static_cast<std::int64_t>(entries.size()));
        }
    }
    index.document = std::move(document);
    return index;
}

MasterIndex load_master_index(const std::filesystem::path& path) { return build_master_index(parse_master_file(path)); }

}  // namespace korvel::scan
