#pragma once
// The full-list view of the Bones and Flex Controls sections: every exact
// literal of either model with where it is present, from the report's
// control overlaps.

#include "compare/diff_report.h"
#include "presentation/table_columns.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::presentation {

inline constexpr std::string_view PRESENCE_SHARED = "Both models";
inline constexpr std::string_view PRESENCE_OLD_ONLY = "Old only";
inline constexpr std::string_view PRESENCE_NEW_ONLY = "New only";

inline constexpr std::array<compare::SectionKey, 2> OVERLAP_LENS_SECTIONS{compare::SectionKey::bones,
                                                                          compare::SectionKey::flex_ui};

struct OverlapRow {
    std::string literal;
    std::string presence;
    bool in_old = false;
    bool in_new = false;
};

[[nodiscard]] bool section_supports_overlap_lens(compare::SectionKey section_key);
// The full-list view's texts for a section, or (absent) before any is chosen.
[[nodiscard]] std::string overlap_lens_label(std::optional<compare::SectionKey> section_key);
[[nodiscard]] std::string full_list_mode_label(std::optional<compare::SectionKey> section_key);
[[nodiscard]] std::string overlap_footer_noun(std::optional<compare::SectionKey> section_key);
[[nodiscard]] std::string overlap_search_label(std::optional<compare::SectionKey> section_key);

// The sort rank of a presence: shared 0, old only 1, new only 2, else 99.
[[nodiscard]] int presence_rank(std::string_view presence);

// The report's bone overlap for "bones", its flex UI overlap for "flex_ui".
[[nodiscard]] const compare::ControlOverlap* overlap_for_section(const compare::DiffReport& report,
                                                                 compare::SectionKey section_key);

[[nodiscard]] std::vector<OverlapRow> build_overlap_rows(const compare::ControlOverlap& overlap);
[[nodiscard]] std::string membership_cell_text(bool is_member);
[[nodiscard]] std::vector<OverlapRow> filter_overlap_rows(const std::vector<OverlapRow>& rows,
                                                          std::string_view search_text = {}, bool show_both = true,
                                                          bool show_old_only = true, bool show_new_only = true);
// Without a column: presence, then name, ascending.
[[nodiscard]] std::vector<OverlapRow> sort_overlap_rows(const std::vector<OverlapRow>& rows,
                                                        std::optional<OverlapColumn> by_column = std::nullopt,
                                                        bool reverse = false);
[[nodiscard]] std::string format_overlap_counts(const compare::ControlOverlap& overlap);
[[nodiscard]] std::string overlap_rows_to_clipboard_literals(const std::vector<OverlapRow>& rows);

}  // namespace korvel::presentation
