// The three text exports compared as whole files, their field forms and the
// extension rules.

#include "presentation/scan_exports.h"
#include "scan/scan.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace korvel::presentation {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Read in binary mode, since the tests tell "\n" from "\r\n" and text mode could translate one
// into the other.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The group paths are held as a view, so the vector passed as exact must live as long as the row.
ControlRow row(std::string_view literal, std::string_view type, std::span<const scan::GroupPath> exact = {}) {
    ControlRow r;
    r.literal = literal;
    r.control_type = type;
    r.occurrences = 1;
    r.master_exact_group_paths = exact;
    return r;
}

// A name without an extension gives the text form. The platform is passed in, so the line ends do
// not depend on the machine that runs the test.
TEST(CurrentResultsTxt, ThreeBonesGiveOneSectionAndNoTrailingBlankLine) {
    testing::TempDir temp;
    const std::vector<ControlRow> rows = {row("root", "Bone"), row("jaw", "Bone"), row("Head Top", "Bone")};
    const fs::path path = temp.path() / "current";
    write_current_results(rows, path, common::Platform::linux);
    EXPECT_EQ(read_bytes(path),
              "SCAN RESULTS\n============\nBones: 3\nFlex Controls: 0\nTotal: 3\n\nBONES (3)\n=========\n"
              "BONE\troot\nBONE\tjaw\nBONE\tHead Top\n");
}

// Bones come first although the flex row leads the input. The row of type "Other" belongs to
// neither section and is left out of the total: three rows, "Total: 2".
TEST(CurrentResultsTxt, BothSectionsAndWindowsLineEnds) {
    const std::vector<ControlRow> rows = {row("jaw", "Flex"), row("jaw", "Bone"), row("odd", "Other")};
    EXPECT_EQ(current_results_file_text(rows, false, common::Platform::windows),
              "SCAN RESULTS\r\n============\r\nBones: 1\r\nFlex Controls: 1\r\nTotal: 2\r\n\r\nBONES (1)\r\n"
              "=========\r\nBONE\tjaw\r\n\r\nFLEX CONTROLS (1)\r\n=================\r\nFLEX\tjaw\r\n");
    // No rows give no lines at all, not even the title.
    EXPECT_THAT(control_rows_to_txt_lines({}), IsEmpty());
}

// With no bones their section is left out, so the flex heading follows the summary directly. Eight
// lines precede the rows: title, underline, three counts, a blank line, heading and underline. The
// heading "FLEX CONTROLS (1,234)" has 21 characters, separator included, and so does its
// underline.
TEST(CurrentResultsTxt, LargeCountsAreGroupedAndUnderlinedToTheHeadingsLength) {
    std::vector<ControlRow> rows(1234, row("blink", "Flex"));
    const auto lines = control_rows_to_txt_lines(rows);
    EXPECT_EQ(lines[3], "Flex Controls: 1,234");
    EXPECT_EQ(lines[4], "Total: 1,234");
    EXPECT_EQ(lines[6], "FLEX CONTROLS (1,234)");
    EXPECT_EQ(lines[7], std::string(21, '='));
    EXPECT_EQ(lines.size(), 8u + 1234u);
    EXPECT_EQ(lines.back(), "FLEX\tblink");
}

// A tab, a double quote or a line feed forces quotes, and a quote inside is doubled; blanks at the
// ends stay unquoted and are kept. An empty group path stands for the top level and is written as
// "(root)".
TEST(CurrentResultsTsv, QuotesOnlyWhatMustBeQuotedAndListsExactGroups) {
    const std::vector<scan::GroupPath> groups = {{"Face", "Mouth"}, {}};
    const std::vector<ControlRow> rows = {
        row("jaw", "Bone", groups), row("tab\there", "Flex"),  row("\"quoted", "Flex"),
        row("  blanks  ", "Bone"),  row("line\nfeed", "Bone"),
    };
    testing::TempDir temp;
    const fs::path path = temp.path() / "current.TSV";
    write_current_results(rows, path, common::Platform::linux);
    EXPECT_EQ(read_bytes(path),
              "Control Name\tType\tMaster Group\n"
              "jaw\tBONE\tFace / Mouth; (root)\n"
              "\"tab\there\"\tFLEX\t\n"
              "\"\"\"quoted\"\tFLEX\t\n"
              "  blanks  \tBONE\t\n"
              "\"line\nfeed\"\tBONE\t\n");
    // On Windows the line feed inside the quoted name becomes "\r\n" as well, not just the row
    // ends.
    EXPECT_EQ(current_results_file_text({rows[4]}, true, common::Platform::windows),
              "Control Name\tType\tMaster Group\r\n\"line\r\nfeed\"\tBONE\t\r\n");
}

// The last extension decides, in any capitalization; "out.tsv.bak" therefore gets the text form.
TEST(CurrentResultsFile, TheNameChoosesTheForm) {
    EXPECT_TRUE(current_results_uses_tsv("out.tsv"));
    EXPECT_TRUE(current_results_uses_tsv("OUT.TsV"));
    EXPECT_FALSE(current_results_uses_tsv("out.txt"));
    EXPECT_FALSE(current_results_uses_tsv("out"));
    EXPECT_FALSE(current_results_uses_tsv("out.tsv.bak"));
}

// The extension of another export format is replaced (scan.tsv becomes scan.sqlite), a foreign one
// is kept and added to (scan.csv becomes scan.csv.tsv), and the right one stays in its own
// capitalization. A dot in a folder's name does not count as an extension.
TEST(ExportPaths, ExtensionsAreEnforced) {
    const std::vector<std::tuple<std::string_view, std::string_view, std::string_view>> cases = {
        {"scan.tsv", "sqlite", "scan.sqlite"}, {"scan.SQLITE", "sqlite", "scan.SQLITE"},
        {"scan", "tsv", "scan.tsv"},           {"scan.csv", "tsv", "scan.csv.tsv"},
        {"scan.TXT", "tsv", "scan.tsv"},       {"dir.tsv/scan", "txt", "dir.tsv/scan.txt"},
        {"scan.sqlite", "txt", "scan.txt"},    {"scan.Tsv", "tsv", "scan.Tsv"},
    };
    for (const auto& [path, format, expected] : cases) {
        EXPECT_EQ(normalize_export_path_extension(path, format), expected) << path << " as " << format;
    }
    EXPECT_EQ(export_format_extension("sqlite"), ".sqlite");
    EXPECT_THROW((void)export_format_extension("csv"), std::invalid_argument);
    // The default has to be the first option of each list.
    EXPECT_EQ(EXPORT_CHOICE_OPTIONS[0].key, EXPORT_CHOICE_DEFAULT);
    EXPECT_EQ(FULL_SCAN_DATA_FORMAT_OPTIONS[0].key, FULL_SCAN_DATA_FORMAT_DEFAULT);
}

TEST(ExportFields, GroupsHierarchyRemapAndReferences) {
    const std::vector<scan::GroupPath> groups = {{"Face", "Mouth"}, {}};
    EXPECT_EQ(format_master_group_paths_field(groups), "Face / Mouth; (root)");
    EXPECT_EQ(format_master_group_paths_field({}), "");
    const std::vector<std::string_view> ancestors = {"root", "spine"};
    EXPECT_EQ(format_bone_hierarchy(ancestors, "neck"), "root > spine > neck");
    EXPECT_EQ(format_bone_hierarchy({}, "root"), "root");
    EXPECT_EQ(format_direct_children(ancestors), "root; spine");
    // A known name gets its display form, and an unknown one is passed through as it is. With no
    // name the number is shown, as in "Unknown (7)", and with neither the field is empty.
    EXPECT_EQ(format_flex_remap("2WAY", 1), "2-Way");
    EXPECT_EQ(format_flex_remap("NWAY", 2), "N-Way");
    EXPECT_EQ(format_flex_remap("NEWMODE", 9), "NEWMODE");
    EXPECT_EQ(format_flex_remap(std::nullopt, 7), "Unknown (7)");
    EXPECT_EQ(format_flex_remap(std::nullopt, std::nullopt), "");
    // Given with the N-way value first to show that the output has an order of its own: Left,
    // Right, N-Way Value.
    const std::vector<std::pair<std::string_view, std::string_view>> refs = {
        {"nway_value", "value"}, {"left", "l"}, {"right", "r"}};
    EXPECT_EQ(format_flex_controller_refs(refs), "Left: l; Right: r; N-Way Value: value");
    EXPECT_EQ(control_type_export_label("Bone"), "BONE");
    EXPECT_EQ(control_type_export_label("Helper"), "HELPER");
}

// The parent is an index into the model's bone list, with -1 for a bone that has none.
testing::BoneSpec bone(std::string name, std::int32_t parent) {
    testing::BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    return blueprint;
}

TEST(FullScanDataTsv, WritesEveryModelAndControlWithItsContext) {
    testing::TempDir temp;
    const fs::path models = temp.path() / "models";
    testing::ModelSpec hero;
    // "loop" has index 3 and names itself as its parent. Following parents without a stop would
    // not end there; the expected row gives "loop" as parent and as the whole hierarchy, with no
    // children.
    hero.bones = {bone("root", -1), bone("spine", 0), bone("jaw", 1), bone("loop", 3), bone("tail\tend", 0)};
    hero.flexcontrollers.resize(3);
    hero.flexcontrollers[0].name = "jaw_drop";
    hero.flexcontrollers[1].name = "smile_l";
    hero.flexcontrollers[2].name = "smile_r";
    hero.flexcontrollerui.resize(3);
    hero.flexcontrollerui[0].name = "jaw";
    // Each control covers a case of the flex columns: "jaw" has one controller, "smile" is stereo
    // with a left and a right one, and "odd" has a remap number without a name and no references.
    hero.flexcontrollerui[0].controller0 = 0;
    hero.flexcontrollerui[1].name = "smile";
    hero.flexcontrollerui[1].controller0 = 1;
    hero.flexcontrollerui[1].controller1 = 2;
    hero.flexcontrollerui[1].stereo = 1;
    hero.flexcontrollerui[1].remap = 1;
    hero.flexcontrollerui[2].name = "odd";
    hero.flexcontrollerui[2].remap = 7;
    testing::write_file(models / "hero.mdl", testing::build_model(hero));
    // Cannot be read as a model, so it adds no rows to the export.
    testing::write_file(models / "broken.mdl", "not a model");
    const fs::path master = temp.path() / "master.txt";
    // "jaw" is declared twice, at the top level and in Face / Mouth, and both places land in one
    // cell. "Smile" differs from the model's "smile" in case, so that row's Master Group stays
    // empty.
    testing::write_file(master,
                        "\"groupFile\"\n{\n  \"control\" \"jaw\"\n  \"Face\" { \"Mouth\" { \"control\" \"jaw\" "
                        "\"control\" \"Smile\" } }\n}\n");
    const scan::ScanReport report = scan::run_model_scan(models, master);

    const fs::path out = temp.path() / "full.tsv";
    write_full_scan_data_tsv(report, out);
    const std::string hero_path = (models / "hero.mdl").string();
    const std::string prefix = "hero.mdl\t" + hero_path + "\t49\t";
    // Rows run by control name, the bone before the flex control of the same name. A cell is
    // quoted as a whole when one of the names joined in it contains a tab, as in the children of
    // "root".
    EXPECT_EQ(read_bytes(out),
              "Model\tModel Path\tMDL Version\tControl Name\tType\tParent Bone\tBone Hierarchy\tDirect Children\t"
              "Flex Type\tFlex Remap\tFlex Controller References\tMaster Group\n" +
                  prefix + "jaw\tBONE\tspine\troot > spine > jaw\t\t\t\t\t(root); Face / Mouth\n" + prefix +
                  "jaw\tFLEX\t\t\t\tMono\tPassthru\tMono: jaw_drop\t(root); Face / Mouth\n" + prefix +
                  "loop\tBONE\tloop\tloop\t\t\t\t\t\n" + prefix + "odd\tFLEX\t\t\t\tMono\tUnknown (7)\t\t\n" + prefix +
                  "root\tBONE\t\troot\t\"spine; tail\tend\"\t\t\t\t\n" + prefix +
                  "smile\tFLEX\t\t\t\tStereo\t2-Way\tLeft: smile_l; Right: smile_r\t\n" + prefix +
                  "spine\tBONE\troot\troot > spine\tjaw\t\t\t\t\n" + prefix +
                  "\"tail\tend\"\tBONE\troot\t\"root > tail\tend\"\t\t\t\t\t\n");
}

// The one file in the folder is no model, so no rows are left to write, yet the export still
// succeeds with its column names.
TEST(FullScanDataTsv, AReportOfFailedModelsGivesTheHeaderAlone) {
    testing::TempDir temp;
    testing::write_file(temp.path() / "models" / "a.mdl", "junk");
    const scan::ScanReport report = scan::run_model_scan(temp.path() / "models");
    const fs::path out = temp.path() / "full.tsv";
    write_full_scan_data_tsv(report, out);
    EXPECT_EQ(read_bytes(out),
              "Model\tModel Path\tMDL Version\tControl Name\tType\tParent Bone\tBone Hierarchy\t"
              "Direct Children\tFlex Type\tFlex Remap\tFlex Controller References\tMaster Group\n");
    // A folder that does not exist is not created; the write fails with std::system_error.
    EXPECT_THROW(write_full_scan_data_tsv(report, temp.path() / "missing" / "full.tsv"), std::system_error);
}

}  // namespace
}  // namespace korvel::presentation
