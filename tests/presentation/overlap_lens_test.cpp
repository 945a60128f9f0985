/*
 * Checks the view that shows which controls two models have in common and which are in just one of
 * them. The first tests share one path: overlap_of makes an overlap from three name lists,
 * build_overlap_rows turns it into rows, and filtering or sorting gives a new list from those
 * rows. Rows are compared as short texts or bare names, so order counts in each comparison. The
 * last test covers what surrounds the rows: the counts, the labels for each section and the lookup
 * of a section's overlap in a comparison report.
 */
#include "presentation/overlap_lens.h"

#include "compare/compare_fixtures.h"

#include <gtest/gtest.h>

namespace korvel::presentation {
namespace {

using Lines = std::vector<std::string>;

// The lists are taken as given, with no check that they are disjoint. That lets a test put "Head"
// among the shared names and "HEAD" among the old ones.
compare::ControlOverlap overlap_of(Lines shared, Lines old_only, Lines new_only) {
    compare::ControlOverlap overlap;
    overlap.shared = std::move(shared);
    overlap.old_only = std::move(old_only);
    overlap.new_only = std::move(new_only);
    return overlap;
}

// Flattens a row to a line such as "HEAD Old only Yes/No", so one comparison covers the name, the
// presence, both membership cells and the order.
Lines shown(const std::vector<OverlapRow>& rows) {
    Lines out;
    for (const OverlapRow& row : rows) {
        out.push_back(row.literal + " " + row.presence + " " + membership_cell_text(row.in_old) + "/" +
                      membership_cell_text(row.in_new));
    }
    return out;
}

TEST(OverlapLens, RowsListSharedThenOldOnlyThenNewOnly) {
    const auto rows = build_overlap_rows(overlap_of({"Head", "spine"}, {"HEAD"}, {"jaw"}));
    EXPECT_EQ(shown(rows), (Lines{"Head Both models Yes/Yes", "spine Both models Yes/Yes", "HEAD Old only Yes/No",
                                  "jaw New only No/Yes"}));
    // The names are joined by line feeds, with none after the last.
    EXPECT_EQ(overlap_rows_to_clipboard_literals(rows), "Head\nspine\nHEAD\njaw");
    // Searching ignores case; presences filter independently.
    EXPECT_EQ(shown(filter_overlap_rows(rows, " head ")), (Lines{"Head Both models Yes/Yes", "HEAD Old only Yes/No"}));
    // The three flags stand for shared, old only and new only, in that order. An empty search
    // matches all names, so the flags alone decide here.
    EXPECT_EQ(shown(filter_overlap_rows(rows, "", false, true, true)),
              (Lines{"HEAD Old only Yes/No", "jaw New only No/Yes"}));
    EXPECT_TRUE(filter_overlap_rows(rows, "", false, false, false).empty());
}

// The names are spread so that each order gives a different result: rows start as b, d (both), a
// (old only), c (new only), while by name they run a, b, c, d.
TEST(OverlapLens, SortsByLiteralOrPresenceAndDefaultsToPresenceAscending) {
    const auto rows = build_overlap_rows(overlap_of({"b", "d"}, {"a"}, {"c"}));
    const auto literals = [](const std::vector<OverlapRow>& sorted) {
        Lines out;
        for (const auto& row : sorted) {
            out.push_back(row.literal);
        }
        return out;
    };
    EXPECT_EQ(literals(sort_overlap_rows(rows, OverlapColumn::literal)), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(literals(sort_overlap_rows(rows, OverlapColumn::literal, true)), (Lines{"d", "c", "b", "a"}));
    // Descending reverses the names inside a presence as well: b, d, a, c becomes c, a, d, b.
    EXPECT_EQ(literals(sort_overlap_rows(rows, OverlapColumn::presence, true)), (Lines{"c", "a", "d", "b"}));
    // Without a column the descending flag has no effect, and the rows keep the default order. The
    // value 99 below, which names no column, is treated the same way.
    EXPECT_EQ(literals(sort_overlap_rows(rows, std::nullopt, true)), (Lines{"b", "d", "a", "c"}));
    EXPECT_EQ(literals(sort_overlap_rows(rows, static_cast<OverlapColumn>(99), true)), (Lines{"b", "d", "a", "c"}));
}

TEST(OverlapLens, CountsAreGroupedAndLabelsFollowTheSection) {
    Lines many;
    for (int i = 0; i < 1234; ++i) {
        many.push_back("bone" + std::to_string(i));
    }
    EXPECT_EQ(format_overlap_counts(overlap_of(many, {}, {})), "1,234 in both \u00b7 0 old only \u00b7 0 new only");
    EXPECT_TRUE(section_supports_overlap_lens(compare::SectionKey::bones));
    EXPECT_TRUE(section_supports_overlap_lens(compare::SectionKey::flex_ui));
    EXPECT_FALSE(section_supports_overlap_lens(compare::SectionKey::raw_flex));
    EXPECT_EQ(overlap_lens_label(compare::SectionKey::flex_ui), "All Flex Controls");
    EXPECT_EQ(full_list_mode_label(compare::SectionKey::bones), "Full Bone list");
    EXPECT_EQ(overlap_footer_noun(compare::SectionKey::flex_ui), "flex controls");
    EXPECT_EQ(overlap_search_label(compare::SectionKey::skins), "Search:");
    // A text that is none of the known presences gets a rank of its own instead of an error.
    EXPECT_EQ(presence_rank("elsewhere"), 99);

    const compare::DiffReport report = testing::compare_models(testing::small_character(), testing::small_character());
    // Addresses are compared, not contents: the lookup returns a pointer into the report, so the
    // report must outlive it. A section without an overlap, such as the hierarchy, gives a null
    // pointer that callers have to check.
    EXPECT_EQ(overlap_for_section(report, compare::SectionKey::bones), &report.bone_overlap);
    EXPECT_EQ(overlap_for_section(report, compare::SectionKey::flex_ui), &report.flex_ui_overlap);
    EXPECT_EQ(overlap_for_section(report, compare::SectionKey::hierarchy), nullptr);
}

}  // namespace
}  // namespace korvel::presentation
