#pragma once
// The eleven comparison sections and the two control overlaps, each guarded
// by the comparability check of the readers it depends on.

#include "compare/diff_report.h"
#include "compare/snapshot.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::compare {

// What a section is called: its key in the comparison JSON, its heading in
// the plain-text report, its label on screen and in the exported text, and
// the heading of its identity column (empty where the default one serves).
struct SectionNames {
    SectionKey key;
    std::string_view key_text;
    std::string_view heading;
    std::string_view label;
    std::string_view identity_label;
};

[[nodiscard]] const SectionNames& section_names(SectionKey key);

// The sections in SECTION_ORDER.
[[nodiscard]] std::vector<std::pair<SectionKey, SectionDiff>> build_sections(const StructuralSnapshot& old_snapshot,
                                                                             const StructuralSnapshot& new_snapshot);

[[nodiscard]] ControlOverlap build_bone_overlap(const StructuralSnapshot& old_snapshot,
                                                const StructuralSnapshot& new_snapshot);
[[nodiscard]] ControlOverlap build_flex_ui_overlap(const StructuralSnapshot& old_snapshot,
                                                   const StructuralSnapshot& new_snapshot);

}  // namespace korvel::compare
