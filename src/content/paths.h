#pragma once
// The one form in which a game's file names are compared: the engine finds
// files without regard to letter case or the kind of slash.

#include <optional>
#include <string>
#include <string_view>

namespace korvel::content {

// `\` read as `/`, runs of `/` as one, a leading `/` or `./` dropped (and a
// trailing `/`), ASCII letters lower-cased.
[[nodiscard]] std::string normalise_path(std::string_view path);
void normalise_path_in_place(std::string& path);

// The text with ASCII letters lower-cased, other bytes as they are.
[[nodiscard]] std::string lower_ascii(std::string_view text);

// True when the two texts are equal without regard to ASCII case.
[[nodiscard]] bool equal_ignoring_case(std::string_view a, std::string_view b);

// True when `text` ends with `suffix`, ASCII letters compared without case.
[[nodiscard]] bool ends_with_ignoring_case(std::string_view text, std::string_view suffix);

// The normalised path of a material: "materials/" + name + ".vmt" (no second
// ".vmt" when the name has one). `name` may carry a folder ("models/x/skin").
[[nodiscard]] std::string material_file(std::string_view name);

// The normalised path of the texture a material parameter names:
// "materials/" + value + ".vtf" (no second ".vtf"), or nothing when the
// value names no file: empty, a render target ("_rt_..."), or "env_cubemap".
[[nodiscard]] std::optional<std::string> texture_file(std::string_view value);

}  // namespace korvel::content
