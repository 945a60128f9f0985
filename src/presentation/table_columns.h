#pragma once
// The columns of the result tables. One description per column, which cell
// it shows, its heading, its initial width in pixels and whether it widens
// with the table, serves the window's tables, korvel-cli's scan table and
// the sorts; each row type gives its cell text for a column in one place
// (`cell_text` beside the row).

#include <string>
#include <string_view>

namespace korvel::presentation {

// The Controls table's columns.
enum class ControlColumn { literal, control_type, occurrences, match };

// The Models table's columns; `problems` is the health check's count.
enum class ModelColumn { relative_path, version, bone_count, flex_count, control_count, issue_label, problems };

// The change table's columns. `field`, `old_value` and `new_value` are the
// raw texts, which the hierarchy section shows and every section can sort by.
enum class ChangeColumn {
    change_type,
    identity,
    field,
    old_value,
    new_value,
    details,
    display_field,
    display_old_value,
    display_new_value,
};

template <typename Key>
struct TableColumn {
    Key key{};
    std::string heading;
    int width = 0;
    bool stretch = false;
};

// The full bone or flex control list's sort keys: the name, or where it is
// present (both models, then old only, then new only).
enum class OverlapColumn { literal, presence };

// The text of a column key ("literal", "match", ...), for where a key has to
// be written down rather than held.
[[nodiscard]] std::string_view column_key_text(ControlColumn key);
[[nodiscard]] std::string_view column_key_text(ModelColumn key);
[[nodiscard]] std::string_view column_key_text(ChangeColumn key);

}  // namespace korvel::presentation
