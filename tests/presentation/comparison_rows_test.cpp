/*
 * Checks the steps that turn a diff report into what a comparison view shows: rollup counts,
 * section summaries, change rows, table columns and record details. Most tests alter a copy of
 * small_character, compare it with an unaltered one and pass the report through the functions
 * under test. Rows hold raw values such as "False", while their display methods give words such as
 * "Mono"; searching uses the raw form. The helpers flatten rows and columns into strings so that
 * one comparison covers both content and order.
 */
#include "presentation/comparison_rows.h"

#include "compare/compare_fixtures.h"

#include <gtest/gtest.h>

namespace korvel::presentation {
namespace {

using testing::compare_models;
using testing::ComparedModel;
using testing::small_character;
using Lines = std::vector<std::string>;

// Sets just the totals that the summary line is worded from, so each wording can be tested without
// models that produce those counts.
DiffRollup rollup_of(std::int64_t total, std::int64_t affected, std::int64_t not_comparable) {
    DiffRollup rollup;
    rollup.total_changes = total;
    rollup.affected_section_count = affected;
    rollup.not_comparable_count = not_comparable;
    return rollup;
}

// A comparison with flex control changes of every kind: blink becomes stereo
// and eyelid-remapped, smile is removed and wink is added.
compare::DiffReport flex_changes() {
    ComparedModel changed = small_character();
    // The unaltered blink is Mono and Passthru, so this value and the remap below give two changed
    // fields on one item.
    changed.blueprint.flexcontrollerui[0].stereo = 1;
    changed.blueprint.flexcontrollerui[0].controller1 = 2;
    changed.blueprint.flexcontrollerui[0].remap = 3;
    // Flex controls are matched by name, so a new name in the same slot counts as smile removed
    // and wink added, not as a changed item.
    changed.blueprint.flexcontrollerui[1].name = "wink";
    return compare_models(small_character(), changed);
}

// Writes each column as key:heading:width, with a "+" at the end if it stretches. An identity
// column of width 260 that stretches becomes "identity:Flex Control:260+".
Lines column_keys(const std::vector<TableColumn<ChangeColumn>>& columns) {
    Lines keys;
    for (const TableColumn<ChangeColumn>& c : columns) {
        keys.push_back(std::string(column_key_text(c.key)) + ":" + c.heading + ":" + std::to_string(c.width) +
                       (c.stretch ? "+" : ""));
    }
    return keys;
}

// Added and removed rows have an empty field, so their strings end in a space, as in "Added wink
// ". Expected values must keep that space.
Lines identities(const std::vector<DiffChangeRow>& rows) {
    Lines out;
    for (const DiffChangeRow& row : rows) {
        out.push_back(row.change_type + " " + row.identity + " " + row.field);
    }
    return out;
}

TEST(ComparisonRollup, CountsEntriesOfComparableSectionsOnly) {
    ComparedModel changed = small_character();
    changed.blueprint.bones.push_back(testing::bone("jaw", 2));
    // Version 48 on one side is enough to make a section not comparable. The remaining six of the
    // eleven sections are still compared, so the new bone is counted.
    changed.blueprint.version = 48;
    const DiffRollup rollup = compute_diff_rollup(compare_models(small_character(), changed));
    // jaw is added in bones and in procedural; five sections are not comparable at v48.
    EXPECT_EQ(rollup.total_changes, 2);
    EXPECT_EQ(rollup.affected_section_count, 2);
    EXPECT_EQ(rollup.not_comparable_count, 5);
    EXPECT_EQ(format_rollup_summary(rollup), "2 structural changes \u00b7 2 sections affected \u00b7 5 not comparable");
    EXPECT_EQ(format_bone_flex_counts(rollup),
              std::make_pair(std::string("1 added \u00b7 0 removed"), std::string("0 added \u00b7 0 removed")));
}

TEST(ComparisonRollup, SummaryLineWordsEachCase) {
    const std::string none(NO_STRUCTURAL_CHANGES_TEXT);
    EXPECT_EQ(format_rollup_summary(rollup_of(0, 0, 0)), none);
    // With no changes the last part says "section" or "sections" according to the count. After a
    // change count it is just "2 not comparable", since the word sections already stands before
    // it, and a count of zero drops the part altogether.
    EXPECT_EQ(format_rollup_summary(rollup_of(0, 0, 1)), none + " \u00b7 1 section not comparable");
    EXPECT_EQ(format_rollup_summary(rollup_of(0, 0, 3)), none + " \u00b7 3 sections not comparable");
    EXPECT_EQ(format_rollup_summary(rollup_of(1, 1, 2)),
              "1 structural change \u00b7 1 section affected \u00b7 2 not comparable");
    EXPECT_EQ(format_rollup_summary(rollup_of(5, 3, 0)), "5 structural changes \u00b7 3 sections affected");
}

TEST(ComparisonRollup, ANotComparableBoneSectionIsNeverZeroCounts) {
    ComparedModel unsupported = small_character();
    // Version 47 rules out all eleven sections, whereas version 48 rules out five. Bone and flex
    // counts must then read "not comparable", because "0 added" would claim that the two models
    // were compared and found equal.
    unsupported.blueprint.version = 47;
    const DiffRollup rollup = compute_diff_rollup(compare_models(unsupported, small_character()));
    EXPECT_FALSE(rollup.bones_comparable);
    EXPECT_EQ(rollup.not_comparable_count, 11);
    EXPECT_EQ(format_bone_flex_counts(rollup),
              std::make_pair(std::string("not comparable"), std::string("not comparable")));
    EXPECT_EQ(format_rollup_summary(rollup),
              std::string(NO_STRUCTURAL_CHANGES_TEXT) + " \u00b7 11 sections not comparable");
}

TEST(ComparisonTexts, MetadataAndReasonForms) {
    EXPECT_EQ(format_model_metadata("Old model", std::string("hero.mdl"), 49, std::string("ab12"), "(changed)"),
              "Old model\nInternal name: hero.mdl\nVersion: v49\nSHA-256: ab12  (changed)");
    // Absent values are written as None, and the version keeps its "v" prefix, which gives
    // "vNone". Without a note nothing follows the digest.
    EXPECT_EQ(format_model_metadata("New model", std::nullopt, std::nullopt, std::nullopt),
              "New model\nInternal name: None\nVersion: vNone\nSHA-256: None");
    // An empty reason gives a complete sentence with a full stop. Otherwise the reason follows a
    // dash and no full stop is added.
    EXPECT_EQ(format_not_comparable_reason(""), "Not comparable.");
    EXPECT_EQ(format_not_comparable_reason("old model: unsupported_version (v48)"),
              "Not comparable \u2014 old model: unsupported_version (v48)");
    EXPECT_EQ(section_label(compare::SectionKey::raw_flex), "Underlying Flex Controllers");
    EXPECT_EQ(identity_column_label(compare::SectionKey::flex_ui), "Flex Control");
    EXPECT_EQ(identity_column_label(compare::SectionKey::skins), "Name");
}

TEST(ComparisonRows, SummariesFollowSectionOrderAndFilterByComparability) {
    ComparedModel old_model = small_character();
    old_model.blueprint.version = 48;
    const auto rows = build_section_summaries(compare_models(old_model, small_character()));
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[3].label, "Flex Controls");
    EXPECT_EQ(filter_sections(rows).size(), 11u);
    // The first flag admits comparable sections and the second those that are not. At version 48
    // they split the eleven rows into six and five, and with both off nothing is left.
    EXPECT_EQ(filter_sections(rows, false, true).size(), 5u);
    EXPECT_EQ(filter_sections(rows, true, false).size(), 6u);
    EXPECT_TRUE(filter_sections(rows, false, false).empty());
    // Hitboxes come first among the five sections that are not comparable, so filtering must keep
    // the section order.
    EXPECT_EQ(filter_sections(rows, false, true).front().key, compare::SectionKey::hitboxes);
}

TEST(ComparisonRows, ChangeRowsListAddedRemovedThenOneRowPerChangedField) {
    const compare::DiffReport report = flex_changes();
    const auto rows = build_change_rows(*report.section(compare::SectionKey::flex_ui));
    // One changed item gives one row for each changed field, so blink appears twice. The
    // assignment to controller1 in flex_changes adds no row of its own.
    EXPECT_EQ(identities(rows),
              (Lines{"Added wink ", "Removed smile ", "Changed blink stereo", "Changed blink remap_type"}));
    const DiffChangeRow& stereo = rows[2];
    EXPECT_EQ(stereo.old_value, "False");
    EXPECT_EQ(stereo.display_field(), "Type");
    EXPECT_EQ(stereo.display_old_value(), "Mono");
    EXPECT_EQ(stereo.display_new_value(), "Stereo");
    EXPECT_EQ(stereo.details(), "stereo changed");
    EXPECT_EQ(rows[3].display_field(), "Flex Remap");
    EXPECT_EQ(rows[3].display_old_value(), "Passthru");
    EXPECT_EQ(rows[3].display_new_value(), "Eyelid");
    EXPECT_EQ(rows[0].details(), "");
    // Names are copied once per row and duplicates stay, so blink is listed twice, in row order.
    EXPECT_EQ(change_rows_to_clipboard_names(rows), "wink\nsmile\nblink\nblink");
    // A value without a display word passes through as it is, even for a field that has display
    // words.
    EXPECT_EQ(display_field_value("remap_type", "None"), "None");
}

TEST(ComparisonRows, ColumnsFollowTheShapeOfTheRowsShown) {
    // The report is a temporary that is gone after this statement, so the rows must own their data
    // and not point back into it.
    const auto rows = build_change_rows(*flex_changes().section(compare::SectionKey::flex_ui));
    // The last flag admits changed rows and the two before it admit additions and removals. An
    // empty search text matches everything, so the flags alone decide here.
    const auto changed_only = filter_change_rows(rows, "", false, false, true);
    const auto added_only = filter_change_rows(rows, "", true, false, false);
    // Rows of mixed kinds need the change type and a single details column, as added and removed
    // rows have no old and new value to show.
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::flex_ui, &rows)),
              (Lines{"change_type:Change:90", "identity:Flex Control:260+", "details:Details:260+"}));
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::flex_ui, &changed_only)),
              (Lines{"identity:Flex Control:200+", "display_field:What Changed:140", "display_old_value:Old Value:220+",
                     "display_new_value:New Value:220+"}));
    // Without changed rows there are no details to show, so that column goes and the identity
    // column takes 400 instead of 260. An empty list and no list at all give the same shape.
    const Lines added_shape{"change_type:Change:90", "identity:Flex Control:400+"};
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::flex_ui, &added_only)), added_shape);
    const std::vector<DiffChangeRow> none;
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::flex_ui, &none)), added_shape);
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::flex_ui)), added_shape);
    // Bones keep the two-column shape even when the rows passed in are all changed ones, so the
    // section counts as well as the rows.
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::bones, &changed_only)),
              (Lines{"change_type:Change:90", "identity:Bone Name:400+"}));
    // Hierarchy has its own columns for the old and new parent, and they do not depend on any rows
    // being passed.
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::hierarchy)),
              (Lines{"identity:Bone Name:220+", "old_value:Old Parent:220+", "new_value:New Parent:220+"}));
    EXPECT_EQ(column_keys(change_table_columns(compare::SectionKey::skins, &changed_only)).front(),
              "identity:Name:200+");
}

TEST(ComparisonRows, SearchLooksAtRawFieldsAndValuesInAnyCase) {
    const auto rows = build_change_rows(*flex_changes().section(compare::SectionKey::flex_ui));
    // Only the raw field name contains "stereo" here; the same field is displayed as "Type".
    EXPECT_EQ(identities(filter_change_rows(rows, "stereo")), (Lines{"Changed blink stereo"}));
    EXPECT_TRUE(filter_change_rows(rows, "mono").empty());  // the raw value is "False"
    // Spaces and tabs around the search text are dropped before the comparison, which ignores
    // case.
    EXPECT_EQ(identities(filter_change_rows(rows, "  WINK \t")), (Lines{"Added wink "}));
    // Search and flags must both hold. The eyelid remap belongs to a changed row, and the flag for
    // those is off.
    EXPECT_EQ(identities(filter_change_rows(rows, "eyelid", true, true, false)), Lines{});
    EXPECT_TRUE(filter_change_rows(rows, "", false, false, false).empty());
}

TEST(ComparisonRows, SortingIsStableInBothDirections) {
    const auto rows = build_change_rows(*flex_changes().section(compare::SectionKey::flex_ui));
    EXPECT_EQ(identities(sort_change_rows(rows, ChangeColumn::change_type)),
              (Lines{"Added wink ", "Changed blink stereo", "Changed blink remap_type", "Removed smile "}));
    // Descending order swaps the groups but leaves the two blink rows as they were, stereo before
    // remap_type. Reversing an ascending result would swap them and fail here.
    EXPECT_EQ(identities(sort_change_rows(rows, ChangeColumn::change_type, true)),
              (Lines{"Removed smile ", "Changed blink stereo", "Changed blink remap_type", "Added wink "}));
    // Sorting uses the displayed words: "Type" comes after "Flex Remap", and the empty field of
    // added and removed rows comes before both.
    EXPECT_EQ(identities(sort_change_rows(rows, ChangeColumn::display_field, true)).front(), "Changed blink stereo");
    // 99 is no known column, and such a value must leave the rows in their given order.
    EXPECT_EQ(identities(sort_change_rows(rows, static_cast<ChangeColumn>(99))), identities(rows));
}

TEST(ComparisonRows, RecordDetailsListFieldsInDeclarationOrder) {
    const compare::DiffReport report = flex_changes();
    const auto rows = build_change_rows(*report.section(compare::SectionKey::flex_ui));
    const auto changed = describe_record(rows[2].raw_item, "Flex Control");
    // One entry for the identity plus an old and a new entry for each of two changed fields makes
    // 1 + 2 * 2 = 5.
    ASSERT_EQ(changed.size(), 5u);
    EXPECT_EQ(changed[0], std::make_pair(std::string("Flex Control"), std::string("blink")));
    EXPECT_EQ(changed[1], std::make_pair(std::string("Type (old)"), std::string("Mono")));
    EXPECT_EQ(changed[4], std::make_pair(std::string("Flex Remap (new)"), std::string("Eyelid")));

    const auto added = describe_record(rows[0].raw_item);
    ASSERT_GE(added.size(), 4u);
    // An added item is described by the fields of its record. The index is 1 because wink took
    // over the second slot, and stereo is True because only the name of that control was altered.
    EXPECT_EQ(added[0], std::make_pair(std::string("index"), std::string("1")));
    EXPECT_EQ(added[1], std::make_pair(std::string("name"), std::string("wink")));
    EXPECT_EQ(added[2], std::make_pair(std::string("stereo"), std::string("True")));
    EXPECT_EQ(added.back().first, "anomalies");

    ComparedModel with_hitbox = small_character();
    with_hitbox.hitbox_sets[0].hitboxes.push_back(testing::hitbox(1));
    const compare::DiffReport hitbox_report = compare_models(small_character(), with_hitbox);
    const auto hitbox_rows = build_change_rows(*hitbox_report.section(compare::SectionKey::hitboxes));
    ASSERT_EQ(hitbox_rows.size(), 1u);
    // A hitbox is identified by the name of its set and its zero-based place in it, so the second
    // hitbox of the set is #1.
    EXPECT_EQ(hitbox_rows[0].identity, "default / #1");
    const auto pair = describe_record(hitbox_rows[0].raw_item);
    // The item pairs a set with a hitbox, and both are listed in one sequence. Entries 0 to 4
    // belong to the set and the hitbox starts at 5, so a field added to the set record shifts the
    // indices below.
    EXPECT_EQ(pair[0], std::make_pair(std::string("index"), std::string("0")));
    EXPECT_EQ(pair[1], std::make_pair(std::string("raw_name"), std::string("b'default'")));
    EXPECT_EQ(pair[3].first, "hitboxes");
    // Searching backwards from position 0 can match only at the start, so this checks a prefix.
    // The nested hitbox is written on one line with its field names, and the rest of it is left
    // unchecked.
    EXPECT_EQ(pair[3].second.rfind("(HitboxRecord(index_within_set=0, raw_name=b'', name='', bone_index=2, ", 0), 0u);
    EXPECT_EQ(pair[5], std::make_pair(std::string("index_within_set"), std::string("1")));
    EXPECT_EQ(pair[13], std::make_pair(std::string("bbmax"), std::string("(0.0, 0.0, 0.0)")));
}

}  // namespace
}  // namespace korvel::presentation
