// korvel-cli inspect on a synthetic model with attachments, hitboxes and IK
// chains: the JSON keys come after the existing ones, the bone context's
// records carry their bone names, and the readable form shows the tree and
// the diagnostics.
#include "support/cli_run.h"
#include "support/damaged_models.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::cli {
namespace {

using ::testing::HasSubstr;

std::string model_bytes() {
    testing::ModelSpec blueprint;
    testing::ByteImage image = testing::start_model(blueprint);
    testing::BoneSpec root;
    root.name = "root";
    root.flags = 0x100;  // BONE_USED_BY_HITBOX
    testing::BoneSpec hand;
    hand.name = "hand";
    hand.parent = 0;
    hand.pos = {0, 0, 10};
    hand.proctype = 5;
    hand.procindex = 4;
    testing::add_bones(image, {root, hand});
    testing::AttachmentSpec grip;
    grip.name = "grip";
    grip.bone = 1;
    testing::add_attachments(image, {grip});
    testing::HitboxSpec box;
    box.name = "palm";
    box.bone = 1;
    testing::HitboxSetSpec set;
    set.name = "default";
    set.hitboxes = {box};
    testing::add_hitbox_sets(image, {set});
    testing::IKChainSpec chain;
    chain.name = "arm";
    chain.link_bones = {0, 1};
    testing::add_ik_chains(image, {chain});
    return image.finish();
}

// Standard output of korvel-cli, which must succeed.
std::string inspect_output(const std::vector<std::string>& arguments) {
    const testing::CliRun run = testing::run_cli(arguments);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return run.out;
}

TEST(InspectRelationships, JsonCarriesTheNewKeysInOrder) {
    const testing::TempDir dir;
    const auto model = dir.file("m.mdl", model_bytes());
    const std::string json = inspect_output({"inspect", "--json", model.string()});

    std::vector<std::size_t> positions;
    for (const char* key : {"\n  \"flexes\": ", "\n  \"relationships\": ", "\n  \"bone_context\": ",
                            "\n  \"pose_to_bone\": ", "\n  \"hitbox_closure\": ", "\n  \"attachment_closure\": "}) {
        positions.push_back(json.find(key));
        EXPECT_NE(positions.back(), std::string::npos) << key;
    }
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));

    const std::string relationships = json.substr(positions[1], positions[2] - positions[1]);
    const std::string context = json.substr(positions[2], positions[3] - positions[2]);
    // The reader leaves bone names absent; the bone context fills them in.
    EXPECT_THAT(relationships, HasSubstr("\"bone_name\": null"));
    EXPECT_THAT(relationships, ::testing::Not(HasSubstr("\"bone_name\": \"hand\"")));
    EXPECT_THAT(context, HasSubstr("\"bone_name\": \"hand\""));
    EXPECT_THAT(relationships, HasSubstr("\"raw_name\": \"67726970\""));  // "grip"
    EXPECT_THAT(context, HasSubstr("\"ancestor_indices\": [\n"));
    EXPECT_THAT(context, HasSubstr("\"distance_from_parent\": 10.0"));
    EXPECT_THAT(json, HasSubstr("\"message\": \"Compared 2 bones against inverted poseToBone\""));
    EXPECT_THAT(json, HasSubstr("\"kind\": \"attachment\""));
}

// Every bone lists its whole ancestor path, so a deep chain would write the
// square of its depth: the paths are listed while their total stays within
// 200,000 entries, and past that none is, so the document stays linear.
TEST(InspectRelationships, JsonAncestorPathsAreListedOnlyWithinTheirBudget) {
    const testing::TempDir dir;
    const auto listed = dir.file("listed.mdl", testing::bone_chain_model(600));  // 179,700 entries
    const std::string within = inspect_output({"inspect", "--json", listed.string()});
    EXPECT_THAT(within, ::testing::Not(HasSubstr("ancestors_omitted")));
    EXPECT_THAT(within, HasSubstr("\"ancestor_names\": ["));
    EXPECT_THAT(within, HasSubstr("\"depth\": 599,"));

    const auto deep = dir.file("deep.mdl", testing::bone_chain_model(2000));  // 1,999,000 entries
    const std::string beyond = inspect_output({"inspect", "--json", deep.string()});
    EXPECT_THAT(beyond, HasSubstr("\"ancestors_omitted\": \"the bones' ancestor paths hold more than 200000 "
                                  "entries in all; each bone's depth and child_indices give them\""));
    EXPECT_THAT(beyond, HasSubstr("\"ancestor_indices\": null,\n"));
    EXPECT_THAT(beyond, HasSubstr("\"depth\": 1999,"));
    EXPECT_THAT(beyond, ::testing::Not(HasSubstr("\"ancestor_names\": [")));
    EXPECT_LT(beyond.size(), 2000u * 4096u);  // a few KiB a bone, however deep
}

TEST(InspectRelationships, ReadableFormShowsTreeRelationshipsAndFindings) {
    const testing::TempDir dir;
    const auto model = dir.file("m.mdl", model_bytes());
    const std::string text = inspect_output({"inspect", model.string()});
    EXPECT_THAT(text, HasSubstr("\nBone tree: ok (Bone context computed)\n  0  root  BONE_USED_BY_HITBOX\n"
                                "    1  hand  JIGGLE  [proctype_without_always_procedural_flag]\n"));
    EXPECT_THAT(text, HasSubstr("    0  grip  on hand (#1)"));
    EXPECT_THAT(text, HasSubstr("    0  arm  links: root (#0), hand (#1)\n"));
    // The hitbox on "hand" expects the flag on hand and root; only root has it.
    EXPECT_THAT(text, HasSubstr("  Hitbox flag closure: differs (2 expected, 1 flagged)\n"
                                "    Flagged but not expected: none\n"
                                "    Expected but not flagged: hand (#1)\n"));
}

}  // namespace
}  // namespace korvel::cli
