/*
 * Maps column enum values to fixed text keys, with one overload per enum, so the argument's type
 * picks the switch. The views returned point at string literals and stay valid for the whole run.
 * Leaving out a default label lets a compiler that warns about incomplete enum switches point to
 * an enumerator added without its text.
 */
#include "presentation/table_columns.h"

namespace korvel::presentation {

std::string_view column_key_text(ControlColumn key) {
    switch (key) {
        case ControlColumn::literal:
            return "literal";
        case ControlColumn::control_type:
            return "control_type";
        case ControlColumn::occurrences:
            return "occurrences";
        case ControlColumn::match:
            return "match";
    }
    // Reached only by a value that is no enumerator, such as one cast from an integer; the caller
    // then gets an empty view.
    return {};
}

std::string_view column_key_text(ModelColumn key) {
    switch (key) {
        case ModelColumn::relative_path:
            return "relative_path";
        case ModelColumn::version:
            return "version";
        case ModelColumn::bone_count:
            return "bone_count";
        case ModelColumn::flex_count:
            return "flex_count";
        case ModelColumn::control_count:
            return "control_count";
        case ModelColumn::issue_label:
            return "issue_label";
        case ModelColumn::problems:
            return "problems";
    }
    return {};
}

// The raw and the display forms of a field have separate keys, so a written key tells which of the
// two texts is meant.
std::string_view column_key_text(ChangeColumn key) {
    switch (key) {
        case ChangeColumn::change_type:
            return "change_type";
        case ChangeColumn::identity:
            return "identity";
        case ChangeColumn::field:
            return "field";
        case ChangeColumn::old_value:
            return "old_value";
        case ChangeColumn::new_value:
            return "new_value";
        case ChangeColumn::details:
            return "details";
        case ChangeColumn::display_field:
            return "display_field";
        case ChangeColumn::display_old_value:
            return "display_old_value";
        case ChangeColumn::display_new_value:
            return "display_new_value";
    }
    return {};
}

}  // namespace korvel::presentation
