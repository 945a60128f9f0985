#pragma once
// The eleven comparison sections and the two control overlaps, each guarded
// by the comparability check of the readers it depends on.

#include "compare/diff_report.h"
#include "compare/snapshot.h"

#include <string>
#include <utility>
#include <vector>

namespace korvel::compare {

// The sections in SECTION_ORDER.
[[nodiscard]] std::vector<std::pair<SectionKey, SectionDiff>> build_sections(const StructuralSnapshot& old_snapshot,
                                                                             const StructuralSnapshot& new_snapshot);

[[nodiscard]] ControlOverlap build_bone_overlap(const StructuralSnapshot& old_snapshot,
                                                const StructuralSnapshot& new_snapshot);
[[nodiscard]] ControlOverlap build_flex_ui_overlap(const StructuralSnapshot& old_snapshot,
                                                   const StructuralSnapshot& new_snapshot);

}  // namespace korvel::compare
