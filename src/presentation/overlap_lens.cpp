/*
 * Turns a section's overlap into the rows, labels and copied text of a list that shows each
 * literal with the models it is present in. Rows start in build_overlap_rows and pass through
 * filter_overlap_rows and sort_overlap_rows, which each return a new list and leave the caller's
 * untouched. Filtering keeps the order and sorting is stable, so the two give the same result in
 * either order. The presence texts double as keys: the filter and the ranking compare a row's text
 * with the same constants that were written into it.
 */
#include "presentation/overlap_lens.h"

#include "common/text_forms.h"
#include "common/unicode.h"

#include <algorithm>

namespace korvel::presentation {

namespace {

// The label for bones, for flex controls, or for any other section or none.
std::string by_section(std::optional<compare::SectionKey> section_key, std::string_view bones, std::string_view flex,
                       std::string_view other) {
    // An empty optional equals no section, so it falls through both tests to the last text without
    // being read.
    if (section_key == compare::SectionKey::bones) {
        return std::string(bones);
    }
    if (section_key == compare::SectionKey::flex_ui) {
        return std::string(flex);
    }
    return std::string(other);
}

// Stores the presence text and the two flags as given, so the caller must pass ones that agree.
void append_rows(std::vector<OverlapRow>& rows, const std::vector<std::string>& literals, std::string_view presence,
                 bool in_old, bool in_new) {
    for (const std::string& literal : literals) {
        rows.push_back(OverlapRow{literal, std::string(presence), in_old, in_new});
    }
}

// Rank decides first, so "z" in both models (0) comes before "a" in the old one only (1). Literals
// compare by character value, which puts "Zed" before "arm".
bool rank_then_literal(const OverlapRow& a, const OverlapRow& b) {
    const int rank_a = presence_rank(a.presence);
    const int rank_b = presence_rank(b.presence);
    if (rank_a != rank_b) {
        return rank_a < rank_b;
    }
    return a.literal < b.literal;
}

}  // namespace

// A section added to this array also needs a case in overlap_for_section, which otherwise returns
// null for it.
bool section_supports_overlap_lens(compare::SectionKey section_key) {
    return std::find(OVERLAP_LENS_SECTIONS.begin(), OVERLAP_LENS_SECTIONS.end(), section_key) !=
           OVERLAP_LENS_SECTIONS.end();
}

std::string overlap_lens_label(std::optional<compare::SectionKey> section_key) {
    return by_section(section_key, "All Bones", "All Flex Controls", "All Items");
}

std::string full_list_mode_label(std::optional<compare::SectionKey> section_key) {
    return by_section(section_key, "Full Bone list", "Full Flex Control list", "Full list");
}

std::string overlap_footer_noun(std::optional<compare::SectionKey> section_key) {
    return by_section(section_key, "bones", "flex controls", "items");
}

std::string overlap_search_label(std::optional<compare::SectionKey> section_key) {
    return by_section(section_key, "Search bones:", "Search flex controls:", "Search:");
}

int presence_rank(std::string_view presence) {
    if (presence == PRESENCE_SHARED) {
        return 0;
    }
    if (presence == PRESENCE_OLD_ONLY) {
        return 1;
    }
    if (presence == PRESENCE_NEW_ONLY) {
        return 2;
    }
    return 99;
}

// The pointer leads into the report itself, so it is good only while the report lives. Sections
// without an overlap give null, which the caller must test for.
const compare::ControlOverlap* overlap_for_section(const compare::DiffReport& report, compare::SectionKey section_key) {
    if (section_key == compare::SectionKey::bones) {
        return &report.bone_overlap;
    }
    if (section_key == compare::SectionKey::flex_ui) {
        return &report.flex_ui_overlap;
    }
    return nullptr;
}

std::vector<OverlapRow> build_overlap_rows(const compare::ControlOverlap& overlap) {
    std::vector<OverlapRow> rows;
    rows.reserve(overlap.shared.size() + overlap.old_only.size() + overlap.new_only.size());
    append_rows(rows, overlap.shared, PRESENCE_SHARED, true, true);
    append_rows(rows, overlap.old_only, PRESENCE_OLD_ONLY, true, false);
    append_rows(rows, overlap.new_only, PRESENCE_NEW_ONLY, false, true);
    return rows;
}

std::string membership_cell_text(bool is_member) { return is_member ? "Yes" : "No"; }

std::vector<OverlapRow> filter_overlap_rows(const std::vector<OverlapRow>& rows, std::string_view search_text,
                                            bool show_both, bool show_old_only, bool show_new_only) {
    // Trimmed and lowered once, before the loop. A search of spaces alone becomes empty and so
    // hides nothing.
    const std::string needle = common::to_lower(common::strip_white_space(search_text));
    std::vector<OverlapRow> out;
    for (const OverlapRow& row : rows) {
        // Each presence has its own switch. A row whose text is none of the three is dropped
        // whatever the switches say.
        const bool allowed = (row.presence == PRESENCE_SHARED && show_both) ||
                             (row.presence == PRESENCE_OLD_ONLY && show_old_only) ||
                             (row.presence == PRESENCE_NEW_ONLY && show_new_only);
        if (!allowed) {
            continue;
        }
        // Matches anywhere in the literal, without regard to case: " Arm " finds "L_Forearm".
        if (!needle.empty() && common::to_lower(row.literal).find(needle) == std::string::npos) {
            continue;
        }
        out.push_back(row);
    }
    return out;
}

std::vector<OverlapRow> sort_overlap_rows(const std::vector<OverlapRow>& rows, std::optional<OverlapColumn> by_column,
                                          bool reverse) {
    std::vector<OverlapRow> out = rows;
    if (by_column == OverlapColumn::literal) {
        // Reversing swaps the operands instead of negating the result. A negated test would call
        // equal literals less than each other, which std::stable_sort does not allow; swapped,
        // equal rows keep their incoming order both ways.
        std::stable_sort(out.begin(), out.end(), [reverse](const OverlapRow& a, const OverlapRow& b) {
            return reverse ? b.literal < a.literal : a.literal < b.literal;
        });
    } else if (by_column == OverlapColumn::presence) {
        // Reversing turns the literals round as well as the ranks: new only comes first, each
        // group from its last literal.
        std::stable_sort(out.begin(), out.end(), [reverse](const OverlapRow& a, const OverlapRow& b) {
            return reverse ? rank_then_literal(b, a) : rank_then_literal(a, b);
        });
    } else {
        // No column, or one not handled above, gets the default order, and reverse has no effect.
        std::stable_sort(out.begin(), out.end(), rank_then_literal);
    }
    return out;
}

std::string format_overlap_counts(const compare::ControlOverlap& overlap) {
    constexpr std::string_view dot = " \u00b7 ";
    return common::grouped(static_cast<std::int64_t>(overlap.shared.size())) + " in both" + std::string(dot) +
           common::grouped(static_cast<std::int64_t>(overlap.old_only.size())) + " old only" + std::string(dot) +
           common::grouped(static_cast<std::int64_t>(overlap.new_only.size())) + " new only";
}

// Copies the literals alone, in the order of the rows given, so a filtered and sorted list is
// copied as it stands.
std::string overlap_rows_to_clipboard_literals(const std::vector<OverlapRow>& rows) {
    std::vector<std::string> literals;
    literals.reserve(rows.size());
    for (const OverlapRow& row : rows) {
        literals.push_back(row.literal);
    }
    return common::join(literals, "\n");
}

}  // namespace korvel::presentation
