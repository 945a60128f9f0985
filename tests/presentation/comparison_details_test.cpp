/*
 * Checks the exact plain text of the comparison details: the metadata of both models, one row of a
 * full list, and one change row. Reports and rows are built by hand, so no models are compared and
 * each expected string depends on the formatters alone. The hash note depends on both digests,
 * which is why report_with takes those two as its arguments.
 */
#include "presentation/comparison_details.h"

#include <gtest/gtest.h>

namespace korvel::presentation {
namespace {

// new_version stays unset, so the expected text has "vNone" for the new model beside "v49" for the
// old one.
compare::DiffReport report_with(std::optional<std::string> old_sha, std::optional<std::string> new_sha) {
    compare::DiffReport report;
    report.old_path = "/models/old/a.mdl";
    report.new_path = "/models/new/a.mdl";
    report.old_version = 49;
    report.old_model_name = "player/a.mdl";
    report.new_model_name = "player/a.mdl";
    report.old_sha256 = std::move(old_sha);
    report.new_sha256 = std::move(new_sha);
    return report;
}

TEST(ComparisonDetails, TheHashNoteStandsOnlyOnTheNewDigestAndOnlyWhenBothAreKnown) {
    EXPECT_EQ(comparison_hash_note(report_with("aa", "aa")), "(SHA-256 unchanged)");
    EXPECT_EQ(comparison_hash_note(report_with("aa", "bb")), "(SHA-256 changed)");
    EXPECT_EQ(comparison_hash_note(report_with("aa", std::nullopt)), "");
    EXPECT_EQ(format_comparison_details_text(report_with("aa", "bb")),
              "Old path:\n  /models/old/a.mdl\n\nOld Model\nInternal name: player/a.mdl\nVersion: v49\nSHA-256: aa\n\n"
              "New path:\n  /models/new/a.mdl\n\nNew Model\nInternal name: player/a.mdl\nVersion: vNone\n"
              "SHA-256: bb  (SHA-256 changed)");
    EXPECT_EQ(format_comparison_details_text(report_with(std::nullopt, "bb")).substr(0, 10), "Old path:\n");
    // Without an old digest the note is empty, and the text must then stop right after "bb",
    // without the two spaces that otherwise separate digest and note.
    EXPECT_TRUE(format_comparison_details_text(report_with(std::nullopt, "bb")).ends_with("SHA-256: bb"));
}

TEST(ComparisonDetails, AFullListRowNamesItsLiteralAndWhereItIsFound) {
    const OverlapRow row{"Head", std::string(PRESENCE_SHARED), true, true};
    EXPECT_EQ(overlap_details_title(row), "Details -- Head");
    EXPECT_EQ(format_overlap_details_text(row, compare::SectionKey::bones),
              "Bone Name:\n  Head\n\nFound in: Both models");
    EXPECT_EQ(format_overlap_details_text(row, compare::SectionKey::flex_ui),
              "Flex Control:\n  Head\n\nFound in: Both models");
}

TEST(ComparisonDetails, AChangedRowListsEveryChangedFieldOfItsIdentity) {
    compare::ChangedItem item;
    item.identity = common::Value(std::string("blink"));
    item.changed_fields.push_back({"stereo", common::Value(false), common::Value(true)});
    item.changed_fields.push_back(
        {"remap_type", common::Value(std::string("2WAY")), common::Value(std::string("NWAY"))});
    // The row itself stands for remap_type alone, but the expected text also has the stereo
    // change, because the details come from the item's changed_fields.
    const DiffChangeRow row{std::string(CHANGE_CHANGED), "blink", "remap_type", "2WAY", "NWAY", item};
    EXPECT_EQ(change_details_title(row), "Details -- blink");
    EXPECT_EQ(format_change_details_text(row, compare::SectionKey::flex_ui),
              "Changed: blink\n\nFlex Control: blink\nType (old): Mono\nType (new): Stereo\n"
              "Flex Remap (old): 2-Way\nFlex Remap (new): N-Way");
}

}  // namespace
}  // namespace korvel::presentation
