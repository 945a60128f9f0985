/*
 * Compares the text report with expected output, in full for two pairs of sample models and in
 * part for two paths that cannot be read. The report runs from the header and totals through the
 * sections with changes to those that could not be compared. Spacing, underlines and section order
 * all count, so a change to the layout means changing these strings too.
 */
#include "presentation/comparison_txt_report.h"

#include "compare/compare_fixtures.h"

#include <gtest/gtest.h>

namespace korvel::presentation {
namespace {

using testing::ComparedModel;
using testing::small_character;

TEST(ComparisonTxtReport, AComparisonWithChangesIsWrittenExactly) {
    ComparedModel old_model = small_character();
    ComparedModel new_model = small_character();
    // Just the new model gets version 48, so the reasons below name the new model, and the other
    // sections are still compared.
    new_model.blueprint.version = 48;
    // The new bone is counted in two sections, bones and procedural.
    new_model.blueprint.bones.push_back(testing::bone("jaw", 2));
    // A parent of -1 means no parent, so the hierarchy change of head reads from spine to None.
    new_model.blueprint.bones[2].parent = -1;
    new_model.blueprint.flexcontrollerui[0].stereo = 1;
    new_model.blueprint.flexcontrollerui[0].controller1 = 2;
    new_model.blueprint.flexcontrollerui[1].name = "wink";
    new_model.attachments.clear();
    // The total is 1 + 1 + 1 + 3 + 1 = 7 changes in five sections. Five more are not comparable,
    // and the eleventh, the raw flex controllers, has no changes and is left out. Underlines
    // follow the number of characters and not of bytes: "BONES — 1 change" gets 16 signs, although
    // the dash takes three bytes in UTF-8.
    const std::string expected =
        "COMPARISON RESULTS\n"
        "==================\n"
        "\n"
        "Old Model: old.mdl\nOld Path: old.mdl\nOld MDL Version: 49\n\n"
        "New Model: new.mdl\nNew Path: new.mdl\nNew MDL Version: 48\n\n"
        "Structural Changes: 7\nSections Affected: 5\nNot Comparable: 5\n\n"
        "BONES \u2014 1 change\n"
        "================\n\n"
        "ADDED\n-----\njaw\n\n"
        "HIERARCHY \u2014 1 change\n"
        "====================\n\n"
        "CHANGED\n-------\nhead\n  Parent Bone\n    Old: spine\n    New: None\n\n"
        "PROCEDURAL \u2014 1 change\n"
        "=====================\n\n"
        "ADDED\n-----\njaw\n\n"
        "FLEX CONTROLS \u2014 3 changes\n"
        "=========================\n\n"
        "ADDED\n-----\nwink\n\n"
        "REMOVED\n-------\nsmile\n\n"
        "CHANGED\n-------\nblink\n  Type\n    Old: Mono\n    New: Stereo\n\n"
        "ATTACHMENTS \u2014 1 change\n"
        "======================\n\n"
        "REMOVED\n-------\neyes\n\n"
        "NOT COMPARABLE\n"
        "==============\n\n"
        "Hitboxes\n  Not comparable \u2014 new model: unsupported_version (v48)\n\n"
        "IK Chains\n  Not comparable \u2014 new model: unsupported_version (v48)\n\n"
        "Bodygroups\n  Not comparable \u2014 new model: unsupported_version (v48)\n\n"
        "Skins\n  Not comparable \u2014 new model: unsupported_version (v48)\n\n"
        "Materials\n  Not comparable \u2014 new model: unsupported_version (v48)\n";
    EXPECT_EQ(format_comparison_txt_report(testing::compare_models(old_model, new_model)), expected);
}

TEST(ComparisonTxtReport, AComparisonWithoutChangesKeepsTheBonesAndFlexBlocks) {
    // Bones and flex controls are written even with zero changes, while other sections without
    // changes are left out. The closing sentence takes the place of the change lists.
    const std::string expected =
        "COMPARISON RESULTS\n==================\n\n"
        "Old Model: old.mdl\nOld Path: old.mdl\nOld MDL Version: 49\n\n"
        "New Model: new.mdl\nNew Path: new.mdl\nNew MDL Version: 49\n\n"
        "Structural Changes: 0\nSections Affected: 0\nNot Comparable: 0\n\n"
        "BONES \u2014 0 changes\n=================\n\n"
        "FLEX CONTROLS \u2014 0 changes\n=========================\n\n"
        "No factual structural differences found in comparable sections.\n";
    EXPECT_EQ(format_comparison_txt_report(testing::compare_models(small_character(), small_character())), expected);
}

TEST(ComparisonTxtReport, UnreadableModelsShowNoneAndTheirReasons) {
    // Paths that do not exist still give a report, not an exception, so the reasons can be shown.
    // The model name is then the file name from the path.
    const compare::DiffReport report = compare::diff_models("/nonexistent/old.mdl", "/nonexistent/new.mdl");
    const std::string text = format_comparison_txt_report(report);
    EXPECT_NE(text.find("Old Model: old.mdl\nOld Path: /nonexistent/old.mdl\nOld MDL Version: None\n"), std::string::npos);
    // Bones have no block with zero changes here: a section that could not be compared is listed
    // with its reason only, directly after the totals.
    EXPECT_NE(text.find("Not Comparable: 11\n\nNOT COMPARABLE\n==============\n\nBones\n  Not comparable \u2014 old "
                        "model: extraction_failed (bones: Path does not exist or is not a regular file)\n"),
              std::string::npos);
    // The closing sentence also appears when none of the sections could be compared, since the
    // number of changes is still zero.
    const std::string ending = "\n\nNo factual structural differences found in comparable sections.\n";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

}  // namespace
}  // namespace korvel::presentation
