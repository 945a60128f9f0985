/*
 * Pins the text report and the JSON document of a comparison character by character, since both
 * are output that others may read. SmallPair writes two slightly different models to disk;
 * diff_models reads them, and the report then goes to format_diff_report or to the JSON functions.
 * Small tests cover what the pair cannot show: an unreadable file, infinite ranges and a failed
 * write. Expected digests are worked out from the bytes in memory, and paths come from the pair,
 * because both vary from run to run or with the model builder.
 */
#include "compare/compare_fixtures.h"
#include "compare/diff_output.h"

#include "mdl/file_access.h"
#include "support/platform_facts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace korvel::compare {
namespace {

using testing::ComparedModel;

// Hashes the bytes before they reach the disk, so the expected digest does not rest on the report
// being tested.
std::string sha256_of(const std::string& bytes) {
    mdl::Sha256 sha;
    sha.update(bytes);
    return sha.hex_digest();
}

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string, which then fails the comparison.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Old: version 49, root and head, a mono blink control. New: version 48, head
// is a root now, jaw is new, blink is stereo.
struct SmallPair {
    // Both paths lie in this folder, which belongs to the pair. Each test keeps the pair as a
    // local for as long as it reads or writes there.
    testing::TempDir dir;
    std::filesystem::path old_path;
    std::filesystem::path new_path;
    std::string old_sha;
    std::string new_sha;

    SmallPair() {
        ComparedModel old_model;
        old_model.blueprint.name = "hero.mdl";
        old_model.blueprint.bones = {testing::bone("root"), testing::bone("head", 0)};
        old_model.blueprint.flexcontrollers = {testing::controller("blink")};
        old_model.blueprint.flexcontrollerui = {testing::flex_control("blink", 0)};
        // Copied before any change, so the lines below are the complete list of differences.
        ComparedModel new_model = old_model;
        // Version 48 is what turns five sections, from hitboxes to materials, into not comparable
        // ones.
        new_model.blueprint.version = 48;
        new_model.blueprint.name = "h\xc3\xa9ros.mdl";  // read as ASCII: one U+FFFD per byte
        // Changes the hierarchy only: head keeps its name and index, so the bones section must not
        // report it.
        new_model.blueprint.bones[1].parent = -1;
        new_model.blueprint.bones.push_back(testing::bone("jaw", 0));
        // Only the flag changes and no second controller is given, so stereo is the single changed
        // field.
        new_model.blueprint.flexcontrollerui[0].stereo = 1;
        const std::string old_bytes = testing::compared_model_bytes(old_model);
        const std::string new_bytes = testing::compared_model_bytes(new_model);
        old_path = dir.file("old.mdl", old_bytes);
        new_path = dir.file("new.mdl", new_bytes);
        old_sha = sha256_of(old_bytes);
        new_sha = sha256_of(new_bytes);
    }
};

// Each difference must appear in its own section. head changes parent and shows up under HIERARCHY
// alone, while jaw counts as added under both BONES and PROCEDURAL but not under HIERARCHY. A
// comparable section without entries still keeps both blank lines, hence the three line feeds
// after its counts.
TEST(DiffOutput, TextReportOfASmallPairIsExact) {
    const SmallPair pair;
    const DiffReport report = diff_models(pair.old_path, pair.new_path);
    // Carries the blank line that separates sections. MATERIALS comes last and ends with a single
    // line feed, so its sentence is spelled out below instead.
    const std::string v48 = "Not comparable -- new model: unsupported_version (v48)\n\n";
    const std::string expected =
        "OLD: " + pair.old_path.string() + "\nNEW: " + pair.new_path.string() +
        "\n\n"
        "OLD version: v49    NEW version: v48\n"
        "OLD model name: hero.mdl    NEW model name: h\xef\xbf\xbd\xef\xbf\xbdros.mdl\n"
        "OLD SHA-256: " + pair.old_sha + "\nNEW SHA-256: " + pair.new_sha +
        "\n"
        "(SHA-256 changed -- metadata only, not itself a structural claim)\n"
        "\n"
        "BONES\nAdded: 1\nRemoved: 0\nChanged: 0\n\n+ jaw\n\n"
        "HIERARCHY\nAdded: 0\nRemoved: 0\nChanged: 1\n\n~ head\n    parent: root -> None\n\n"
        "PROCEDURAL\nAdded: 1\nRemoved: 0\nChanged: 0\n\n+ jaw\n\n"
        "FLEX UI\nAdded: 0\nRemoved: 0\nChanged: 1\n\n~ blink\n    stereo: False -> True\n\n"
        "RAW FLEX CONTROLLERS (informational -- not an animator-facing identity)\n"
        "Added: 0\nRemoved: 0\nChanged: 0\n\n\n"
        "ATTACHMENTS\nAdded: 0\nRemoved: 0\nChanged: 0\n\n\n"
        "HITBOXES\n" + v48 + "IK CHAINS\n" + v48 + "BODYGROUPS\n" + v48 + "SKINS\n" + v48 + "MATERIALS\n" +
        "Not comparable -- new model: unsupported_version (v48)\n";
    EXPECT_EQ(format_diff_report(report), expected);
}

// The old model is version 49, so even MATERIALS is comparable here and shows zero counts, not a
// reason.
TEST(DiffOutput, TextReportOfAModelWithItselfEndsWithTheNoDifferencesSentence) {
    const SmallPair pair;
    const std::string text = format_diff_report(diff_models(pair.old_path, pair.old_path));
    EXPECT_NE(text.find("\n(SHA-256 unchanged)\n"), std::string::npos);
    const std::string ending = "MATERIALS\nAdded: 0\nRemoved: 0\nChanged: 0\n\n\n"
                               "No factual structural differences found in comparable sections.\n";
    // Stops the test if the text is too short: the unsigned subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

// One unreadable side does not stop the report. Its version, name and digest read None, while the
// new model's are still filled in.
TEST(DiffOutput, TextReportOfAnUnreadableFileShowsNoneAndNoDigestLine) {
    const SmallPair pair;
    const std::string text = format_diff_report(diff_models(pair.dir.path() / "missing.mdl", pair.new_path));
    EXPECT_NE(text.find("OLD version: vNone    NEW version: v48\n"), std::string::npos);
    EXPECT_NE(text.find("OLD model name: None    NEW model name: "), std::string::npos);
    // The match runs from the digests straight to BONES, so it also proves that neither the
    // changed nor the unchanged sentence is written when one digest is missing.
    EXPECT_NE(text.find("OLD SHA-256: None\nNEW SHA-256: " + pair.new_sha + "\n\nBONES\n"), std::string::npos);
    EXPECT_NE(text.find("BONES\nNot comparable -- old model: extraction_failed (bones: Path does not exist or is "
                        "not a regular file)\n"),
              std::string::npos);
}

// The same pair as in the exact text test, now with typed values: a missing parent is null, not
// None, stereo goes from false to true, and versions are bare numbers without the v.
TEST(DiffOutput, JsonDocumentOfASmallPairIsExact) {
    const SmallPair pair;
    const DiffReport report = diff_models(pair.old_path, pair.new_path);
    // Builds a section with no entries, indented for its place inside sections. It ends without a
    // comma, so the caller adds one after every section but the last.
    const auto empty_section = [](const std::string& status, const std::string& reason) {
        return "{\n      \"status\": \"" + status + "\",\n      \"reason\": \"" + reason +
               "\",\n      \"added\": [],\n      \"removed\": [],\n      \"changed\": [],\n"
               "      \"ambiguous_identity_count\": 0,\n      \"note\": \"\"\n    }";
    };
    const std::string v48 = empty_section("not_comparable", "new model: unsupported_version (v48)");
    // The overlap at the end goes by name: head is shared although its parent changed, and the
    // shared list is sorted, with head before root although root comes first in the model. The
    // document ends at the closing brace, without a line feed.
    const std::string expected =
        "{\n"
        "  \"old_path\": \"" + korvel::testing::json_path_text(pair.old_path) + "\",\n"
        "  \"new_path\": \"" + korvel::testing::json_path_text(pair.new_path) + "\",\n"
        "  \"old_version\": 49,\n"
        "  \"new_version\": 48,\n"
        "  \"old_model_name\": \"hero.mdl\",\n"
        "  \"new_model_name\": \"h\xef\xbf\xbd\xef\xbf\xbdros.mdl\",\n"
        "  \"old_sha256\": \"" + pair.old_sha + "\",\n"
        "  \"new_sha256\": \"" + pair.new_sha + "\",\n"
        "  \"old_extraction_status\": \"ok\",\n"
        "  \"new_extraction_status\": \"ok\",\n"
        "  \"sections\": {\n"
        "    \"bones\": {\n"
        "      \"status\": \"comparable\",\n"
        "      \"reason\": \"\",\n"
        "      \"added\": [\n        \"jaw\"\n      ],\n"
        "      \"removed\": [],\n"
        "      \"changed\": [],\n"
        "      \"ambiguous_identity_count\": 0,\n"
        "      \"note\": \"\"\n"
        "    },\n"
        "    \"hierarchy\": {\n"
        "      \"status\": \"comparable\",\n"
        "      \"reason\": \"\",\n"
        "      \"added\": [],\n"
        "      \"removed\": [],\n"
        "      \"changed\": [\n"
        "        {\n"
        "          \"identity\": \"head\",\n"
        "          \"changed_fields\": {\n"
        "            \"parent\": [\n              \"root\",\n              null\n            ]\n"
        "          }\n"
        "        }\n"
        "      ],\n"
        "      \"ambiguous_identity_count\": 0,\n"
        "      \"note\": \"\"\n"
        "    },\n"
        "    \"procedural\": {\n"
        "      \"status\": \"comparable\",\n"
        "      \"reason\": \"\",\n"
        "      \"added\": [\n        \"jaw\"\n      ],\n"
        "      \"removed\": [],\n"
        "      \"changed\": [],\n"
        "      \"ambiguous_identity_count\": 0,\n"
        "      \"note\": \"\"\n"
        "    },\n"
        "    \"flex_ui\": {\n"
        "      \"status\": \"comparable\",\n"
        "      \"reason\": \"\",\n"
        "      \"added\": [],\n"
        "      \"removed\": [],\n"
        "      \"changed\": [\n"
        "        {\n"
        "          \"identity\": \"blink\",\n"
        "          \"changed_fields\": {\n"
        "            \"stereo\": [\n              false,\n              true\n            ]\n"
        "          }\n"
        "        }\n"
        "      ],\n"
        "      \"ambiguous_identity_count\": 0,\n"
        "      \"note\": \"\"\n"
        "    },\n"
        "    \"raw_flex\": " + empty_section("comparable", "") + ",\n"
        "    \"attachments\": " + empty_section("comparable", "") + ",\n"
        "    \"hitboxes\": " + v48 + ",\n"
        "    \"ik_chains\": " + v48 + ",\n"
        "    \"bodygroups\": " + v48 + ",\n"
        "    \"skins\": " + v48 + ",\n"
        "    \"materials\": " + v48 + "\n"
        "  },\n"
        "  \"control_overlap\": {\n"
        "    \"bones\": {\n"
        "      \"status\": \"comparable\",\n"
        "      \"shared\": [\n        \"head\",\n        \"root\"\n      ],\n"
        "      \"old_only\": [],\n"
        "      \"new_only\": [\n        \"jaw\"\n      ]\n"
        "    },\n"
        "    \"flex_ui\": {\n"
        "      \"status\": \"comparable\",\n"
        "      \"shared\": [\n        \"blink\"\n      ],\n"
        "      \"old_only\": [],\n"
        "      \"new_only\": []\n"
        "    }\n"
        "  }\n"
        "}";
    const std::filesystem::path out = pair.dir.path() / "comparison.json";
    write_diff_report_json(report, out);
    // The expected text is built with plain line feeds and then converted, because read_file does
    // not translate what the platform wrote.
    EXPECT_EQ(read_file(out), korvel::testing::native_line_ends(expected));
}

// The searched fragments include their indentation, so they also fix how deep the ranges are
// nested.
TEST(DiffOutput, JsonWritesRangesAsNestedNumbersAndANotComparableOverlapWithItsReason) {
    ComparedModel old_model = testing::small_character();
    ComparedModel new_model = old_model;
    // The float 0.1 is widened to a double before it is written, which gives 0.10000000149011612
    // in the JSON.
    new_model.blueprint.flexcontrollers[0].max = 0.1f;
    new_model.blueprint.flexcontrollers[1].min = std::numeric_limits<float>::infinity();
    const std::string json = common::to_json_text(diff_report_to_jsonable(testing::compare_models(old_model, new_model)));
    // A changed range is a pair of pairs, the old one first: 0.0 to 1.0 becomes 0.0 to
    // 0.10000000149011612.
    EXPECT_NE(json.find("\"range\": [\n              [\n                0.0,\n                1.0\n              ],\n"
                        "              [\n                0.0,\n                0.10000000149011612\n"),
              std::string::npos);
    // An infinite bound is expected as the bare word Infinity, not as a quoted string.
    EXPECT_NE(json.find("[\n                Infinity,\n                1.0\n              ]"), std::string::npos);

    const DiffReport unreadable = diff_models("/nonexistent/old.mdl", "/nonexistent/new.mdl");
    // Both files are missing, yet the expected reason names the old model alone.
    const std::string reason = "old model: extraction_failed (bones: Path does not exist or is not a regular file)";
    // The object must close right after the reason. A section would go on with its added list, so
    // this can match only the overlap entry, which drops its three lists when it is not
    // comparable.
    EXPECT_NE(common::to_json_text(diff_report_to_jsonable(unreadable))
                  .find("\"bones\": {\n      \"status\": \"not_comparable\",\n      \"reason\": \"" + reason +
                        "\"\n    },"),
              std::string::npos);
}

TEST(DiffOutput, WritingJsonToAFolderThatDoesNotExistThrowsTheSystemError) {
    const SmallPair pair;
    // Made outside EXPECT_THROW, so an exception from reading the models cannot pass for the write
    // error.
    const DiffReport report = diff_models(pair.old_path, pair.new_path);
    // The folders no and such are never created, so the file cannot be opened there. A
    // std::filesystem::filesystem_error would also satisfy this check, as it derives from
    // std::system_error.
    EXPECT_THROW(write_diff_report_json(report, pair.dir.path() / "no" / "such" / "out.json"), std::system_error);
}

}  // namespace
}  // namespace korvel::compare
