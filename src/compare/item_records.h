#pragma once
// How the records that a comparison adds or removes are shown: a short
// display name, and the full record in its value-text form.

#include "common/value.h"
#include "compare/diff_report.h"

#include <string>
#include <vector>

namespace korvel::compare {

// The record's name when it is non-empty, else "#" and its position, else its
// value text; a hitbox with its set as "set / hitbox".
[[nodiscard]] std::string display_name(const DiffItem& item);

// The item as records, fields in declaration order: one record, or the set
// and then the hitbox for a hitbox item.
[[nodiscard]] std::vector<common::Record> item_records(const DiffItem& item);

}  // namespace korvel::compare
