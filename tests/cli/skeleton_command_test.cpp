// korvel-cli skeleton: the SVG read back and checked against a composition
// done here, its failures, and the real character models.

#include "mdl/bone_context.h"
#include "support/cli_run.h"
#include "support/damaged_models.h"
#include "support/model_builder.h"
#include "support/svg_reading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace korvel {
namespace {

namespace fs = std::filesystem;
using testing::BoneSpec;
using testing::CliRun;
using ::testing::HasSubstr;
using testing::ModelSpec;
using testing::run_cli;
using testing::svg_elements;
using testing::svg_number;
using testing::SvgElement;

// Whether a bone's raw parent links reach a root (-1) without leaving the
// table or coming back to a bone already passed.
bool chain_reaches_root(const std::vector<mdl::BoneContextRecord>& bones, std::size_t bone) {
    // One flag per bone bounds the walk: each step either marks a bone not met before or returns,
    // so even a loop ends after at most bones.size() steps.
    std::vector<bool> passed(bones.size(), false);
    std::int64_t current = static_cast<std::int64_t>(bone);
    while (current != -1) {
        // The range test must come before the lookup in passed, since || stops at the first true
        // side. A parent of 77 in a table of 7 is refused here without being used as an index, and
        // so is a negative link other than -1.
        if (current < 0 || current >= static_cast<std::int64_t>(bones.size()) ||
            passed[static_cast<std::size_t>(current)]) {
            return false;
        }
        passed[static_cast<std::size_t>(current)] = true;
        current = bones[static_cast<std::size_t>(current)].parent_index;
    }
    return true;
}

// The longer of the y and z extents (z on a tie) of the bones whose chain
// reaches a root, as "y" or "z".
std::string longer_of_y_and_z(const std::vector<mdl::BoneContextRecord>& bones) {
    // Starting from infinities lets the first rooted bone set both ends. With no rooted bone the
    // two differences are both -infinity, the comparison at the end is false and the answer is
    // "z". Slot 0, the x axis, is not used.
    std::array<double, 3> low{INFINITY, INFINITY, INFINITY};
    std::array<double, 3> high{-INFINITY, -INFINITY, -INFINITY};
    for (std::size_t i = 0; i < bones.size(); ++i) {
        if (chain_reaches_root(bones, i)) {
            for (const std::size_t axis : {1U, 2U}) {
                low[axis] = std::min(low[axis], bones[i].model_position[axis]);
                high[axis] = std::max(high[axis], bones[i].model_position[axis]);
            }
        }
    }
    return high[1] - low[1] > high[2] - low[2] ? "y" : "z";
}

// Checks a front-view SVG of `model` against the bone context's composed
// positions: exactly the bones whose chain reaches a root, each joint and
// line at the composed places, x across and the longer of y and z up
// (negated in SVG).
void expect_front_view_matches(const fs::path& model, const std::string& svg) {
    // The expected places are composed from the model file itself, not taken from the command's
    // output. A failed ASSERT here returns from this helper only, so the calling test carries on.
    const mdl::BoneContextResult context = mdl::build_bone_context(model);
    ASSERT_TRUE(context.ok()) << context.message;
    std::map<std::int64_t, SvgElement> joints;
    std::map<std::int64_t, SvgElement> lines;
    const std::vector<SvgElement> elements = svg_elements(svg);
    ASSERT_FALSE(elements.empty());
    ASSERT_EQ(elements.front().name, "svg");
    // The axis is worked out from the rooted bones alone, because a bone with a broken chain has
    // no composed position that could count towards the extents.
    const std::string up_name = longer_of_y_and_z(context.bones);
    EXPECT_EQ(elements.front().attributes.at("data-up"), up_name);
    const std::size_t up = up_name == "y" ? 1 : 2;
    for (const SvgElement& element : elements) {
        if (element.name == "circle" || element.name == "line") {
            auto& kept = element.name == "circle" ? joints : lines;
            // emplace reports false when the index is already present, so a bone drawn twice fails
            // here instead of silently replacing the first drawing.
            EXPECT_TRUE(kept.emplace(std::stoll(element.attributes.at("data-index")), element).second);
        }
    }
    for (std::size_t i = 0; i < context.bones.size(); ++i) {
        const mdl::BoneContextRecord& bone = context.bones[i];
        const auto index = static_cast<std::int64_t>(i);
        SCOPED_TRACE(bone.name.value_or("#" + std::to_string(i)));
        // A bone whose chain is broken must have neither a joint nor a line. Its model_position is
        // not looked at.
        if (!chain_reaches_root(context.bones, i)) {
            EXPECT_FALSE(joints.contains(index));
            EXPECT_FALSE(lines.contains(index));
            continue;
        }
        // The presence check must come first: operator[] on the map would otherwise insert an
        // empty element for a missing joint, and the later checks would report on that.
        ASSERT_TRUE(joints.contains(index));
        EXPECT_EQ(joints[index].title, bone.name.value_or(""));
        // The comparison has no tolerance, so the number text in the SVG has to read back as
        // exactly the composed value.
        EXPECT_EQ(svg_number(joints[index], "cx"), bone.model_position[0]);
        // SVG's y grows downwards, so a bone at height 40 is expected at cy -40.
        EXPECT_EQ(svg_number(joints[index], "cy"), -bone.model_position[up]);
        // A root has a joint but no line, as there is no parent to draw one from.
        if (bone.parent_index == -1) {
            EXPECT_FALSE(lines.contains(index));
            continue;
        }
        ASSERT_TRUE(lines.contains(index));
        // The parent index is within the table here, because chain_reaches_root has already
        // followed this very link.
        const mdl::Vec3& parent = context.bones[static_cast<std::size_t>(bone.parent_index)].model_position;
        EXPECT_EQ(lines[index].attributes.at("data-bone"), bone.name.value_or(""));
        EXPECT_EQ(svg_number(lines[index], "x1"), parent[0]);
        EXPECT_EQ(svg_number(lines[index], "y1"), -parent[up]);
        EXPECT_EQ(svg_number(lines[index], "x2"), bone.model_position[0]);
        EXPECT_EQ(svg_number(lines[index], "y2"), -bone.model_position[up]);
    }
}

// The default quaternion is the identity, with w last, so a bone given none is moved from its
// parent but not turned.
BoneSpec bone(std::string name, std::int32_t parent, std::array<float, 3> pos,
              std::array<float, 4> quat = {0, 0, 0, 1}) {
    return BoneSpec{.name = std::move(name), .parent = parent, .pos = pos, .quat = quat};
}

TEST(SkeletonCommand, WritesEveryComposableBoneAtItsComposedPosition) {
    const testing::TempDir dir;
    ModelSpec blueprint;
    // Links are indexes into this list. Bones 0, 1, 2 and 6 reach the root: hand goes 2, 1, 0, -1.
    // Bone 3 points outside the table, and 4 and 5 point at each other, which gives the 4 drawn
    // and 3 left out below. The turned bones have unit quaternions, such as 0.6 and 0.8, whose
    // squares add up to 1.
    blueprint.bones = {bone("pelvis", -1, {0.5F, -2, 40}, {0, 0, 0.6F, 0.8F}),
                       bone("spine", 0, {0, 0.25F, 12}, {0.6F, 0, 0, 0.8F}),
                       bone("arm", 1, {7.125F, 1, -3}),
                       bone("lost", 77, {1, 1, 1}),
                       bone("loop_a", 5, {1, 2, 3}),
                       bone("loop_b", 4, {1, 2, 3}),
                       bone("hand", 2, {9, 0.1F, 0}, {0, 0.28F, 0, 0.96F})};
    const fs::path model = dir.file("character.mdl", testing::build_model(blueprint));
    const fs::path out = dir.path() / "character.svg";
    const CliRun run = run_cli({"skeleton", model.string(), "--svg", out.string(), "--highlight", "hand"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out,
              "4 of 7 bones drawn\n"
              "3 bones left out: their position cannot be composed (a broken or looping parent chain).\n");
    const std::string svg = testing::file_text(out);
    expect_front_view_matches(model, svg);
    EXPECT_THAT(svg, HasSubstr("class=\"joint lit\" data-bone=\"hand\""));

    // The turned pelvis stands this one along y; the top view looks down
    // y, with x across and z growing down the picture (SVG's own down).
    const CliRun top = run_cli({"skeleton", model.string(), "--svg", out.string(), "--view", "top"});
    ASSERT_EQ(top.exit_code, 0) << top.err;
    const mdl::BoneContextResult context = mdl::build_bone_context(model);
    const std::vector<SvgElement> elements = svg_elements(testing::file_text(out));
    // By the composition y runs from -2 to about 14.4 and z from 40 to about 52.2, so y is the
    // longer. data-up goes on naming it even though the top view does not draw it.
    EXPECT_EQ(elements.front().attributes.at("data-up"), "y");
    EXPECT_EQ(elements.front().attributes.at("data-view"), "top");
    int hands = 0;
    for (const SvgElement& element : elements) {
        if (element.name == "circle" && element.title == "hand") {
            // Index 6 is the hand's place in the blueprint's list.
            EXPECT_EQ(svg_number(element, "cx"), context.bones[6].model_position[0]);
            EXPECT_EQ(svg_number(element, "cy"), context.bones[6].model_position[2]);
            ++hands;
        }
    }
    // Without this count the loop would pass even if it met no joint titled hand.
    EXPECT_EQ(hands, 1);
}

TEST(SkeletonCommand, TheDrawingIsWrittenWithTheSvgExtension) {
    const testing::TempDir dir;
    const fs::path model = dir.file("m.mdl", testing::bone_chain_model(3));
    // An svg extension in either case is kept as given. Any other name gets .svg added after it,
    // not in place of its old extension: notes.txt becomes notes.txt.svg.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain.svg"}, {"shout.SVG", "shout.SVG"}, {"notes.txt", "notes.txt.svg"}, {"drawn.svg", "drawn.svg"}};
    for (const auto& [given, written] : cases) {
        SCOPED_TRACE(given);
        const CliRun run = run_cli({"skeleton", model.string(), "--svg", (dir.path() / given).string()});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_THAT(testing::file_text(dir.path() / written), HasSubstr("<svg "));
    }
    // Only the model and the four drawings: nothing written under the bare names.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 5);
}

TEST(SkeletonCommand, DeepAndCyclicChainsAreDrawnOrLeftOut) {
    const testing::TempDir dir;
    // 5,000 links in a row would strain a composition that recursed once per parent. The second
    // model closes the chain, so none of its bones reaches a root.
    const fs::path deep = dir.file("deep.mdl", testing::bone_chain_model(5000));
    const fs::path loop = dir.file("loop.mdl", testing::bone_chain_model(5000, true));
    const CliRun deep_run = run_cli({"skeleton", deep.string(), "--svg", (dir.path() / "deep.svg").string()});
    ASSERT_EQ(deep_run.exit_code, 0) << deep_run.err;
    // Equality, not a substring, also proves that no line about bones left out follows when every
    // bone is drawn.
    EXPECT_EQ(deep_run.out, "5,000 of 5,000 bones drawn\n");
    expect_front_view_matches(deep, testing::file_text(dir.path() / "deep.svg"));
    const CliRun loop_run = run_cli({"skeleton", loop.string(), "--svg", (dir.path() / "loop.svg").string()});
    // A model with nothing to draw is still a success: status 0 and an SVG without circles.
    ASSERT_EQ(loop_run.exit_code, 0) << loop_run.err;
    EXPECT_THAT(loop_run.out, HasSubstr("0 of 5,000 bones drawn\n5,000 bones left out"));
    EXPECT_THAT(testing::file_text(dir.path() / "loop.svg"), ::testing::Not(HasSubstr("<circle")));
}

TEST(SkeletonCommand, TroubleIsOneLineWithStatusTwoAndLeavesTheFileAlone) {
    const testing::TempDir dir;
    const fs::path good = dir.file("good.mdl", testing::bone_chain_model(3));
    const fs::path bad = dir.file("bad.mdl", "IDST and nothing more");
    // The output file exists beforehand, so a failing run that truncated, replaced or removed it
    // would show in the comparison at the end of the loop.
    const fs::path out = dir.file("earlier.svg", "earlier");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is only a part of the expected error line. The cases cover an unreadable model,
    // a missing one, an unknown bone, an unknown view, a missing output folder and a missing
    // option.
    const Case cases[] = {
        {{"skeleton", bad.string(), "--svg", out.string()}, bad.string() + ": "},
        {{"skeleton", (dir.path() / "none.mdl").string(), "--svg", out.string()}, "none.mdl"},
        {{"skeleton", good.string(), "--svg", out.string(), "--highlight", "nose"}, "has no bone 'nose'"},
        {{"skeleton", good.string(), "--svg", out.string(), "--view", "back"}, "--view"},
        {{"skeleton", good.string(), "--svg", (dir.path() / "no" / "x.svg").string()}, "no such folder"},
        {{"skeleton", good.string()}, "--svg is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun run = run_cli(c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // One newline in all means one line of error text, with nothing printed before or after
        // it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
        EXPECT_EQ(testing::file_text(out), "earlier");
    }
    // The three are good.mdl, bad.mdl and earlier.svg. A folder "no" created on the way to x.svg
    // would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(SkeletonCommand, RealCharacterModelsMatchTheirComposition) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "no corpus";
    }
    const testing::TempDir dir;
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus / "models")) {
        if (entry.path().extension() != ".mdl") {
            continue;
        }
        const mdl::BoneExtractionResult table = mdl::extract_bones(entry.path());
        if (!table.ok() || table.bones.size() < 20) {
            continue;  // props: a bone or two
        }
        SCOPED_TRACE(entry.path().string());
        // Every model is drawn to this same path, so each drawing must be read before the next run
        // replaces it.
        const fs::path out = dir.path() / "model.svg";
        const CliRun run = run_cli({"skeleton", entry.path().string(), "--svg", out.string()});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        expect_front_view_matches(entry.path(), testing::file_text(out));
        ++checked;
    }
    // At least six models must have been compared; otherwise a corpus in which every file was
    // passed over would count as a success.
    EXPECT_GT(checked, 5);
}

}  // namespace
}  // namespace korvel
