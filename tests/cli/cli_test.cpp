// korvel-cli run as a process, as a user or a CI job runs it.
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::cli {
namespace {

namespace fs = std::filesystem;
using testing::build_model;
using testing::ModelSpec;
using testing::TempDir;

struct CliRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

CliRun run_cli(const std::vector<std::string>& args) {
    const TempDir scratch;
    std::string command = shell_quote(KORVEL_CLI_PATH);
    for (const auto& arg : args) {
        command += " " + shell_quote(arg);
    }
    command +=
        " >" + shell_quote((scratch.path() / "out").string()) + " 2>" + shell_quote((scratch.path() / "err").string());
    const int status = std::system(command.c_str());
    CliRun run;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = slurp(scratch.path() / "out");
    run.err = slurp(scratch.path() / "err");
    return run;
}

// Exactly one line of text on standard error, ending in a line feed.
void expect_one_error_line(const CliRun& run, const std::string& context) {
    EXPECT_EQ(run.exit_code, 2) << context;
    EXPECT_TRUE(run.out.empty()) << context << ": " << run.out;
    ASSERT_FALSE(run.err.empty()) << context;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << context << ": " << run.err;
    EXPECT_EQ(run.err.rfind("korvel-cli: ", 0), 0u) << context << ": " << run.err;
}

TEST(Cli, MissingPathsAreOneErrorLine) {
    const TempDir dir;
    const std::string missing = (dir.path() / "missing.mdl").string();
    const std::string file = dir.file("model.mdl", build_model(ModelSpec{})).string();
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

TEST(Cli, ArgumentErrorsAreOneErrorLine) {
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
        std::string context;
        for (const auto& arg : args) {
            context += arg + " ";
        }
        expect_one_error_line(run_cli(args), context);
    }
}

TEST(Cli, InspectJsonGivesOneObjectWithTheRecordFields) {
    const TempDir dir;
    ModelSpec spec;
    spec.name = "json_model";
    testing::BoneSpec root;
    root.name = "root";
    spec.bones = {root};
    testing::FlexControllerSpec controller;
    controller.name = "blink";
    spec.flexcontrollers = {controller};
    testing::FlexUISpec control;
    control.name = "blink";
    control.controller0 = 0;
    spec.flexcontrollerui = {control};
    const fs::path model = dir.file("json model.mdl", build_model(spec));

    const CliRun run = run_cli({"inspect", "--json", model.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.err.empty());
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_EQ(run.out.substr(run.out.size() - 2), "}\n");

    // The top-level members, in order.
    std::vector<std::string> keys;
    const std::regex top_key("^  \"([a-z_]+)\":");
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, top_key)) {
            keys.push_back(match[1]);
        }
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "header", "bones", "flexes", "relationships", "surface_metadata", "bone_context",
                                              "pose_to_bone", "hitbox_closure", "attachment_closure"}));

    const std::vector<std::string> expected_fragments = {
        "\"path\": \"" + model.string() + "\"",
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
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\"sha256\": \"[0-9a-f]{64}\"")));
}

TEST(Cli, SurveyPrintsTheTally) {
    const TempDir dir;
    ModelSpec v48;
    v48.version = 48;
    dir.file("a.mdl", build_model(ModelSpec{}));
    dir.file("sub/b.mdl", build_model(v48));
    dir.file("c.mdl", build_model(v48));
    dir.file("bad.mdl", "not a model");
    const CliRun run = run_cli({"survey", dir.path().string()});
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

// A small model with something in every column of the readable text.
std::string readable_model() {
    ModelSpec spec;
    spec.name = "readable";
    spec.length = 4096;
    testing::BoneSpec root;
    root.name = "root";
    root.flags = 0x7FF00 | 0x20;
    testing::BoneSpec jiggle;
    jiggle.name = "jiggle";
    jiggle.parent = 0;
    jiggle.flags = 0x4 | 0x400 | 0x1000;
    jiggle.proctype = 5;
    jiggle.procindex = 216;
    testing::BoneSpec lost;
    lost.name = "lost";
    lost.parent = 9;
    spec.bones = {root, jiggle, lost};
    spec.flexdesc = {"AU1", "AU2"};
    testing::FlexControllerSpec left;
    left.name = "left_smile";
    testing::FlexControllerSpec right;
    right.name = "right_smile";
    right.type = "smile";
    right.min = -1.0f;
    right.max = 0.5f;
    spec.flexcontrollers = {left, right};
    testing::FlexUISpec smile;
    smile.name = "smile";
    smile.stereo = 1;
    smile.remap = 2;
    smile.controller0 = 0;
    smile.controller1 = 1;
    testing::FlexUISpec odd;
    odd.name = "odd";
    odd.remap = 9;
    odd.controller0 = 1;
    spec.flexcontrollerui = {smile, odd};
    return build_model(spec);
}

TEST(Cli, InspectTextReadsAsOneModel) {
    const TempDir dir;
    const fs::path model = dir.file("readable.mdl", readable_model());
    const CliRun run = run_cli({"inspect", model.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "Model  " + model.string() + "\n" +
                           R"(Header  ok (Recognized Source MDL header)
  file size        1,216 bytes
  SHA-256          254bd8534f096a34d9a30897ef3c428d2a9deb00132a5fed5101d309c07d34c1
  version          49
  checksum         1234
  internal name    readable
  reported length  4,096 bytes

Bones  ok (Bone table extracted), 3 declared
  #  name    parent     flags                                                              procedural   anomalies
  0  root    —          0x0007ff20 hitbox attachment lod0-7 bone_merge unknown 0x00000020
  1  jiggle  root       0x00001404 always_procedural lod0,2                                JIGGLE @216
  2  lost    invalid 9  0x00000000                                                                      invalid_parent_index

Flexes  ok (Flex tables processed)
  Descriptions  ok (table bounds valid), 2 declared
    AU1, AU2
  Raw controllers  ok (table bounds valid), 2 declared
    #  name         type     range
    0  left_smile   default  [0.0, 1.0]
    1  right_smile  smile    [-1.0, 0.5]
  Controls  ok (table bounds valid), 2 declared
    #  name   mode    remap    controllers                                           anomalies
    0  smile  stereo  NWAY     left: left_smile #0, right: right_smile #1, value: —  unresolved_controller_reference:nway_value
    1  odd    mono    remap 9  right_smile #1                                        unknown_remap_type
)");
}

TEST(Cli, InspectTextOfAFileThatIsNoModel) {
    const TempDir dir;
    const fs::path text = dir.file("notes.mdl", "just some notes, not a model at all");
    const CliRun run = run_cli({"inspect", text.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "Model  " + text.string() + "\n" +
                           R"(Header  truncated (File is only 35 bytes; the verified header region needs 80)
  file size  35 bytes
  SHA-256    07c9c367ea33b68b1a75497dba312764990963d7db78d32cd4ba8bb47beec25b

Bones  truncated (File is only 35 bytes; the verified header region needs 80)

Flexes  truncated (File is only 35 bytes; the verified header region needs 80)
)");
}

}  // namespace
}  // namespace korvel::cli
