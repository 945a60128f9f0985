#pragma once
// The texts of the Compare Models tab's dialogs: Comparison Details (both
// models' metadata with the SHA-256 note) and the record Details of one row
// of the change table or of the full-list table.

#include "compare/diff_report.h"
#include "presentation/comparison_rows.h"
#include "presentation/overlap_lens.h"

#include <string>

namespace korvel::presentation {

inline constexpr int CHANGE_DETAILS_WIDTH = 520;
inline constexpr int CHANGE_DETAILS_HEIGHT = 420;
inline constexpr int OVERLAP_DETAILS_WIDTH = 360;
inline constexpr int OVERLAP_DETAILS_HEIGHT = 160;

// "(SHA-256 changed)" or "(SHA-256 unchanged)" when both digests are known,
// else empty.
[[nodiscard]] std::string comparison_hash_note(const compare::DiffReport& report);

// Both paths and both models' metadata, the hash note on the new model's
// SHA-256 line.
[[nodiscard]] std::string format_comparison_details_text(const compare::DiffReport& report);

// "Details -- {identity}" and the change kind, identity and every described
// field of the row's record, one "label: value" line each.
[[nodiscard]] std::string change_details_title(const DiffChangeRow& row);
[[nodiscard]] std::string format_change_details_text(const DiffChangeRow& row, compare::SectionKey section_key);

// "Details -- {literal}" and the literal with where it is found.
[[nodiscard]] std::string overlap_details_title(const OverlapRow& row);
[[nodiscard]] std::string format_overlap_details_text(const OverlapRow& row, compare::SectionKey section_key);

}  // namespace korvel::presentation
