// korvel-cli run as a process, as a user or a CI job runs it.
#include "common/path_text.h"
#include "support/cli_run.h"
#include "support/model_builder.h"
#include "support/platform_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;
using testing::build_model;
using testing::CliRun;
using testing::file_text;
using testing::ModelSpec;
using testing::run_cli;
using testing::TempDir;

// Exactly one line of text on standard error, ending in a line feed.
void expect_one_error_line(const CliRun& run, const std::string& context) {
    // Status 2 stands for trouble in these tests; compare uses 1 for differences found, so the two
    // must not be mixed up.
    EXPECT_EQ(run.exit_code, 2) << context;
    EXPECT_TRUE(run.out.empty()) << context << ": " << run.out;
    // Has to stop the helper here. On empty text the next check would pass by accident: find gives
    // npos, and size() - 1 wraps round to the same value.
    ASSERT_FALSE(run.err.empty()) << context;
    // The first line feed must also be the last character, which proves there is exactly one line.
    // For "ab\n" both sides are 2; a second line would make the left side smaller.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << context << ": " << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a
    // starts-with test.
    EXPECT_EQ(run.err.rfind("korvel-cli: ", 0), 0u) << context << ": " << run.err;
}

TEST(Cli, MissingPathsAreOneErrorLine) {
    const TempDir dir;
    const std::string missing = (dir.path() / "missing.mdl").string();
    // A file that does exist, so that survey is refused because it needs a folder and not because
    // the path is absent.
    const std::string file = dir.file("model.mdl", build_model(ModelSpec{})).string();
    // The last case has a line feed inside the file name. Printed as it is, it would split the
    // message in two, so the program has to write it some other way.
    const std::vector<std::vector<std::string>> cases = {
        {"inspect", missing},
        {"inspect", "--json", missing},
        {"survey", missing},
        {"survey", file},
        {"inspect", (dir.path() / "two\nlines.mdl").string()},
    };
    for (const auto& args : cases) {
        const CliRun run = run_cli(args);
        expect_one_error_line(run, args.back());
    }
    EXPECT_EQ(run_cli({"inspect", missing}).err, "korvel-cli: no such file: " + missing + "\n");
    EXPECT_EQ(run_cli({"survey", missing}).err, "korvel-cli: not a folder: " + missing + "\n");
}

// Folders and files named in other scripts than Latin are found, opened and
// named in what the program prints and writes (on Windows through the wide
// API, whatever the system's code page).
TEST(Cli, NamesInAnyScriptAreReadAndWritten) {
    const TempDir dir;
    ModelSpec blueprint;
    blueprint.bones.resize(1);
    blueprint.bones[0].name = "root";
    blueprint.bones[0].parent = -1;
    const fs::path model = dir.file("Модели/日本/плита.mdl", build_model(blueprint));
    // Goes through path_text and path_from_text, not path::string(), since on Windows the latter
    // converts to the system's code page and can fail on or spoil these names.
    const std::string folder = common::path_text(dir.path() / common::path_from_text("Модели"));
    const fs::path tsv = dir.path() / common::path_from_text("一覧.tsv");

    const CliRun scan = run_cli({"scan", folder, "--full-tsv", common::path_text(tsv)});
    EXPECT_EQ(scan.exit_code, 0) << scan.err;
    // The leading line feed ties the match to the start of a row after the header: file name
    // first, then the full path.
    EXPECT_NE(file_text(tsv).find("\nплита.mdl\t" + common::path_text(model) + "\t"), std::string::npos);

    const CliRun inspect = run_cli({"inspect", common::path_text(model)});
    EXPECT_EQ(inspect.exit_code, 0) << inspect.err;
    EXPECT_NE(inspect.out.find("Model  " + common::path_text(model) + "\n"), std::string::npos) << inspect.out;

    // The folder and a plain slash are joined as text, and the error must repeat the argument just
    // as it was typed, whatever separator the system prefers.
    const CliRun missing = run_cli({"inspect", folder + "/ничего.mdl"});
    EXPECT_EQ(missing.err, "korvel-cli: no such file: " + folder + "/ничего.mdl\n");
}

TEST(Cli, ArgumentErrorsAreOneErrorLine) {
    // The empty list runs the program with no command at all. The others are an unknown command,
    // commands without their path, an unknown option, one path too many and an option with no
    // command.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"inspect"},
        {"survey"},
        {"inspect", "--bogus", "x.mdl"},
        {"inspect", "a.mdl", "b.mdl"},
        {"--nope"},
    };
    for (const auto& args : cases) {
        // Joins all the arguments, because the first case has none and args.back() would be
        // undefined there.
        std::string context;
        for (const auto& arg : args) {
            context += arg + " ";
        }
        expect_one_error_line(run_cli(args), context);
    }
}

TEST(Cli, InspectJsonGivesOneObjectWithTheRecordFields) {
    const TempDir dir;
    ModelSpec blueprint;
    blueprint.name = "json_model";
    testing::BoneSpec root;
    root.name = "root";
    blueprint.bones = {root};
    testing::FlexControllerSpec controller;
    controller.name = "blink";
    blueprint.flexcontrollers = {controller};
    testing::FlexUISpec control;
    control.name = "blink";
    // Refers to the only flex controller, index 0. The fragments below expect it as
    // mono_controller_index 0, with the nway index null.
    control.controller0 = 0;
    blueprint.flexcontrollerui = {control};
    // The space in the name checks that the path reaches the program as one argument.
    const fs::path model = dir.file("json model.mdl", build_model(blueprint));

    const CliRun run = run_cli({"inspect", "--json", model.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    // Guards the next two checks: front() on an empty string is undefined, and substr() would
    // throw when size() - 2 wraps round.
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");

    // The top-level members, in order.
    std::vector<std::string> keys;
    // Exactly two spaces before the quote pick out the top level. A nested key is indented
    // further, so its third character is a space and the pattern fails.
    const std::regex top_key("^  \"([a-z_]+)\":");
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, top_key)) {
            keys.push_back(match[1]);
        }
    }
    // Compares the whole list, so a key that is added, dropped or moved fails here, not only one
    // that is misspelt.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "header", "bones", "flexes", "relationships", "surface_metadata",
                                              "bone_context", "pose_to_bone", "hitbox_closure", "attachment_closure"}));

    // Raw names are expected as the hex of their bytes beside the readable text: "root" is 72 6f
    // 6f 74.
    const std::vector<std::string> expected_fragments = {
        "\"path\": \"" + korvel::testing::json_path_text(model) + "\"",
        "\"signature_tag\": \"49445354\"",  // IDST as hex
        "\"raw_name\": \"726f6f74\"",       // root as hex
        "\"name\": \"root\"",
        "\"parent_name\": null",
        "\"mono_controller_index\": 0",
        "\"nway_value_controller_index\": null",
        "\"internal_name\": \"json_model\"",
        "        \"local_quaternion\": [\n          0.0,\n          0.0,\n          0.0,\n          1.0\n        ],\n",
    };
    for (const auto& fragment : expected_fragments) {
        EXPECT_NE(run.out.find(fragment), std::string::npos) << fragment;
    }
    // Checks only the form, 64 lowercase hex digits, so a change in the model builder's bytes does
    // not break the test.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\"sha256\": \"[0-9a-f]{64}\"")));
}

TEST(Cli, SurveyPrintsTheTally) {
    const TempDir dir;
    ModelSpec v48;
    v48.version = 48;
    // A default ModelSpec supplies the single v49 entry. With the two v48 models and the bad file
    // that makes 2 + 1 + 1 = 4 model files; the one in sub is counted, so subfolders are walked.
    dir.file("a.mdl", build_model(ModelSpec{}));
    dir.file("sub/b.mdl", build_model(v48));
    dir.file("c.mdl", build_model(v48));
    dir.file("bad.mdl", "not a model");
    const CliRun run = run_cli({"survey", dir.path().string()});
    // A file that is not a model is a result to be tallied, not a failure, so the status stays 0
    // and standard error stays empty.
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    EXPECT_EQ(run.out, "Folder: " + dir.path().string() +
                           "\n"
                           "Model files: 4\n"
                           "  v48: 2\n"
                           "  v49: 1\n"
                           "Invalid: 1\n"
                           "Unreadable: 0\n");
}

TEST(Cli, CompareExitsByWhetherAComparableSectionChanged) {
    const TempDir dir;
    ModelSpec blueprint;
    blueprint.bones.resize(2);
    blueprint.bones[0].name = "root";
    blueprint.bones[1].name = "head";
    blueprint.bones[1].parent = 0;
    const fs::path old_model = dir.file("old.mdl", build_model(blueprint));
    // Changed only after old.mdl has been written, so the two models differ in one thing: the
    // parent of head goes from 0 to -1, reported as "root -> None".
    blueprint.bones[1].parent = -1;
    const fs::path new_model = dir.file("new.mdl", build_model(blueprint));

    const CliRun same = run_cli({"compare", old_model.string(), old_model.string()});
    EXPECT_EQ(same.exit_code, 0) << same.err;
    EXPECT_NE(same.out.find("\n(SHA-256 unchanged)\n"), std::string::npos);

    const fs::path json = dir.path() / "diff.json";
    const fs::path txt = dir.path() / "diff.txt";
    const CliRun changed =
        run_cli({"compare", old_model.string(), new_model.string(), "--json", json.string(), "--txt", txt.string()});
    EXPECT_EQ(changed.exit_code, 1) << changed.err;
    EXPECT_NE(changed.out.find("HIERARCHY\nAdded: 0\nRemoved: 0\nChanged: 1\n\n~ head\n    parent: root -> None\n"),
              std::string::npos);
    // rfind from 0 pins the start of the file alone. The expected text passes through
    // native_line_ends because it is compared with a file's own bytes.
    EXPECT_EQ(file_text(json).rfind(korvel::testing::native_line_ends("{\n  \"old_path\": "), 0), 0u);
    EXPECT_EQ(file_text(txt).rfind(
                  korvel::testing::native_line_ends("COMPARISON RESULTS\n==================\n\nOld Model: old.mdl\n"), 0),
              0u);

    // A missing model: the report says what could not be compared, and the
    // exit status says that nothing was.
    const CliRun missing = run_cli({"compare", (dir.path() / "gone.mdl").string(), new_model.string()});
    EXPECT_EQ(missing.exit_code, 2) << missing.err;
    EXPECT_NE(missing.out.find("BONES\nNot comparable -- old model: extraction_failed"), std::string::npos);

    const CliRun unwritable = run_cli(
        {"compare", old_model.string(), new_model.string(), "--json", (dir.path() / "no/such/x.json").string()});
    // The models do differ, which alone would give 1; the JSON file in a folder that does not
    // exist turns the status into 2.
    EXPECT_EQ(unwritable.exit_code, 2);
    EXPECT_EQ(std::count(unwritable.err.begin(), unwritable.err.end(), '\n'), 1);
}

}  // namespace
}  // namespace korvel::cli
