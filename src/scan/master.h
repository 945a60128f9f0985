#pragma once
// The Animation Groups Master: a KeyValues-like text of nested groups that
// declare control names. Read afresh on every use, never written; indexed
// for exact membership and for differently cased spellings.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvel::scan {

inline constexpr std::string_view CONTROL_KEY = "control";
inline constexpr std::string_view GROUP_COLOR_KEY = "groupColor";

// Groups nested deeper than this are refused, so a hostile file cannot
// exhaust the stack.
inline constexpr int MAX_MASTER_DEPTH = 256;

// The names of the groups from just below the root down to a group; empty
// for the root block.
using GroupPath = std::vector<std::string>;

struct MasterGroup {
    std::string name;
    GroupPath path;
    std::optional<std::string> group_color;
    std::vector<std::string> controls;
    std::vector<MasterGroup> children;
    // Other scalar keys: first position, last value.
    std::vector<std::pair<std::string, std::string>> extra_scalars;
};

struct MasterDocument {
    std::string root_key;
    MasterGroup root;
};

struct MasterEntry {
    std::string literal;
    GroupPath group_path;
};

// Structurally broken Master text; what() is "line {line}: {message}".
class MasterParseError : public std::invalid_argument {
public:
    MasterParseError(int line, const std::string& message);
    [[nodiscard]] int line() const { return line_; }

private:
    int line_;
};

// Master bytes that are not valid UTF-8.
class MasterDecodeError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

[[nodiscard]] MasterDocument parse_master_text(std::string_view text);
// Reads the file whole (strict UTF-8, line ends translated) and parses it.
// Throws std::filesystem::filesystem_error, MasterDecodeError or
// MasterParseError.
[[nodiscard]] MasterDocument parse_master_file(const std::filesystem::path& path);

// (literal, group path) for every control of the group and the groups below
// it: a group's own controls first, then each child in order.
[[nodiscard]] std::vector<std::pair<std::string, GroupPath>> iter_controls(const MasterGroup& group);

struct MasterIndex {
    MasterDocument document;
    // Every declaration of every literal; literals in order of first
    // declaration in the control walk, entries in walk order.
    std::vector<std::pair<std::string, std::vector<MasterEntry>>> exact;
    // Literals declared more than once, with their number of declarations.
    std::vector<std::pair<std::string, std::int64_t>> duplicate_literals;

    // Lookup tables over `exact`: literal to its position, and case-folded
    // text to the distinct spellings that fold to it (first declaration first).
    std::unordered_map<std::string, std::size_t> exact_positions;
    std::unordered_map<std::string, std::vector<std::string>> folded_spellings;

    // Exact membership: code points compared as they are, nothing normalised.
    [[nodiscard]] bool contains(std::string_view literal) const;
    [[nodiscard]] std::vector<MasterEntry> entries_for(std::string_view literal) const;
    // The declarations of a literal without copying; empty when undeclared.
    [[nodiscard]] const std::vector<MasterEntry>& declarations(std::string_view literal) const;
    // Declared spellings that case-fold like `literal`, except itself.
    [[nodiscard]] std::vector<std::string> case_variants(std::string_view literal) const;
    [[nodiscard]] std::int64_t total_control_declarations() const;
    [[nodiscard]] std::int64_t unique_literal_count() const;
};

// Whether a control or group name can be written in the Master as it is,
// between double quotes, and read back unchanged: it holds no double quote,
// no brace and no line break or other non-printable character.
[[nodiscard]] bool master_can_hold_name(std::string_view name);
// The name between double quotes, as the Master writes keys and values; only
// for names that master_can_hold_name accepts.
[[nodiscard]] std::string master_quoted_name(std::string_view name);

[[nodiscard]] MasterIndex build_master_index(MasterDocument document);
// Reads and indexes the Master afresh; nothing is cached between calls.
[[nodiscard]] MasterIndex load_master_index(const std::filesystem::path& path);

}  // namespace korvel::scan
