/*
 * Builds small models in memory, runs them through build_bone_context and checks the per-bone
 * records that come back. A Model gathers bones, attachments, hitbox sets and IK chains, and its
 * context() serialises them to bytes before parsing, so the tests cover the whole path from raw
 * table to derived facts. Expectations run from hierarchy and composed positions through bad
 * links, flags and reverse references to the outcomes where no bones can be listed. The last tests
 * check scale with 100,000 bones and, where the corpus is present, a real model.
 */
#include "mdl/bone_context.h"

#include "mdl/bone_flags.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::mdl {
namespace {

using testing::AttachmentSpec;
using testing::BoneSpec;
using testing::ByteImage;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using testing::HitboxSetSpec;
using testing::HitboxSpec;
using testing::IKChainSpec;
using ::testing::IsEmpty;
using testing::ModelSpec;

// Single precision, as the quaternions in a bone spec are floats. Positions turned by it are
// therefore compared within 1e-6 instead of exactly.
constexpr float HALF_SQRT2 = 0.70710678f;

// The parent is stored as given, so a test can pass -1 for no parent, an index outside the table
// or the bone's own index. The defaults place the bone at its parent's origin with the identity
// rotation, scalar last.
BoneSpec bone(std::string name, std::int32_t parent, std::array<float, 3> pos = {0, 0, 0},
              std::array<float, 4> quat = {0, 0, 0, 1}) {
    BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    blueprint.pos = pos;
    blueprint.quat = quat;
    return blueprint;
}

// Bones are referred to by their position in the bones vector, so reordering that list changes
// what the parents, attachments, hitboxes and chain links point at. The default of 49 matters: at
// 44, 46 and 48 the context leaves out hitbox sets and IK chains, and tests that need them would
// find empty lists.
struct Model {
    std::int32_t version = 49;
    std::vector<BoneSpec> bones;
    std::vector<AttachmentSpec> attachments{};
    std::vector<HitboxSetSpec> hitbox_sets{};
    std::vector<IKChainSpec> ik_chains{};

    [[nodiscard]] BoneContextResult context() const {
        ModelSpec blueprint;
        blueprint.version = version;
        // The blueprint carries just the version here; the tables are appended to the image one
        // after another, and finish() is called once they are in place.
        ByteImage image = testing::start_model(blueprint);
        testing::add_bones(image, bones);
        testing::add_attachments(image, attachments);
        testing::add_hitbox_sets(image, hitbox_sets);
        testing::add_ik_chains(image, ik_chains);
        return build_bone_context(model_from_bytes("m.mdl", image.finish()));
    }
};

// The index is written unchecked, which lets a test attach to a bone that does not exist, such as
// -1.
AttachmentSpec attachment(std::string name, std::int32_t bone_index) {
    AttachmentSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.bone = bone_index;
    return blueprint;
}

HitboxSpec hitbox(std::string name, std::int32_t bone_index) {
    HitboxSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.bone = bone_index;
    return blueprint;
}

HitboxSetSpec hitbox_set(std::string name, std::vector<HitboxSpec> hitboxes) {
    HitboxSetSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.hitboxes = std::move(hitboxes);
    return blueprint;
}

IKChainSpec ik_chain(std::string name, std::vector<std::int32_t> links) {
    IKChainSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.link_bones = std::move(links);
    return blueprint;
}

TEST(BoneContext, HierarchyFactsFollowTheEffectiveForest) {
    // Two branches under one root: a and b hang from root, and c hangs from a. Root therefore has
    // two children but three descendants, which keeps the two counts apart.
    const BoneContextResult context =
        Model{.bones = {bone("root", -1), bone("a", 0), bone("b", 0), bone("c", 1)}}.context();
    ASSERT_EQ(context.status, STATUS_OK);
    EXPECT_EQ(context.message, "Bone context computed");
    EXPECT_EQ(context.bone_count, 4);
    ASSERT_EQ(context.bones.size(), 4u);

    const auto& root = context.bones[0];
    EXPECT_TRUE(root.is_root);
    EXPECT_FALSE(root.is_leaf);
    EXPECT_EQ(root.depth, 0);
    EXPECT_THAT(root.child_indices, ElementsAre(1, 2));
    EXPECT_THAT(root.child_names, ElementsAre("a", "b"));
    EXPECT_EQ(root.child_count, 2);
    // A root has no parent to measure from, so the distance is absent and not zero.
    EXPECT_EQ(root.distance_from_parent, std::nullopt);

    std::vector<std::int64_t> descendants;
    std::vector<std::int64_t> depths;
    for (const auto& record : context.bones) {
        descendants.push_back(record.descendant_count);
        depths.push_back(record.depth);
    }
    EXPECT_THAT(descendants, ElementsAre(3, 1, 0, 0));
    EXPECT_THAT(depths, ElementsAre(0, 1, 1, 2));
    EXPECT_TRUE(context.bones[3].is_leaf);
    // Ancestors run from the root down to the direct parent and leave out the bone itself: c gives
    // 0, 1. The root gets an empty list.
    EXPECT_THAT(ancestor_indices(context, 3), ElementsAre(0, 1));
    EXPECT_THAT(ancestor_names(context, 3), ElementsAre("root", "a"));
    EXPECT_THAT(ancestor_indices(context, 0), IsEmpty());
}

// Two unrelated trees share the table. The first has identity rotations, so its positions simply
// add: (1, 2, 3) + (0, 0, 10) = (1, 2, 13). The second stacks two different quarter turns, which
// do not commute, so a swapped multiplication order would show in the result.
TEST(BoneContext, ComposesModelPositionsWithTheParentOnTheLeft) {
    const std::array<float, 4> about_z{0, 0, HALF_SQRT2, HALF_SQRT2};
    const std::array<float, 4> about_x{HALF_SQRT2, 0, 0, HALF_SQRT2};
    const BoneContextResult context = Model{
        .bones = {
            bone("root", -1, {1, 2, 3}),
            bone("child", 0, {0, 0, 10}),
            bone("turned", -1, {0, 0, 0}, about_z),
            bone("tilted", 2, {1, 0, 0}, about_x),
            bone("tip", 3, {0, 1, 0}),
        }}.context();
    ASSERT_EQ(context.status, STATUS_OK);
    EXPECT_THAT(context.bones[0].model_position, ElementsAre(1, 2, 3));
    EXPECT_THAT(context.bones[1].model_position, ElementsAre(1, 2, 13));
    EXPECT_EQ(context.bones[1].depth, 1);
    EXPECT_EQ(context.bones[1].distance_from_parent, 10.0);
    // (1, 0, 0) turned a quarter about z.
    EXPECT_THAT(context.bones[3].model_position, ElementsAre(DoubleNear(0, 1e-6), DoubleNear(1, 1e-6), 0));
    // The tip's (0, 1, 0) is turned about x first, then about z: (0, 0, 1).
    EXPECT_THAT(context.bones[4].model_position,
                ElementsAre(DoubleNear(0, 1e-6), DoubleNear(1, 1e-6), DoubleNear(1, 1e-6)));
    EXPECT_THAT(*context.bones[4].distance_from_parent, DoubleNear(1, 1e-6));
}

TEST(BoneContext, BadLinksBecomeRootsWithTheirAnomalies) {
    // The table has five bones, so parent 7 is out of range, parent 0 on bone 0 is a self link,
    // and bones 2 and 3 name each other. The last bone has a valid link to a loop member and has
    // to survive as an ordinary child.
    const BoneContextResult context = Model{
        .bones = {
            bone("self", 0, {5, 0, 0}),
            bone("lost", 7, {0, 6, 0}),
            bone("loop_a", 3, {1, 0, 0}),
            bone("loop_b", 2, {2, 0, 0}),
            bone("hanger", 2, {0, 0, 1}),
        }}.context();
    ASSERT_EQ(context.status, STATUS_OK);
    const auto& self = context.bones[0];
    EXPECT_TRUE(self.is_root);
    EXPECT_EQ(self.depth, 0);
    // The raw link and its name are kept for reporting even though the hierarchy treats the bone
    // as a root. Code that walks the tree must use effective_parent_index; following parent_index
    // here would circle on bone 0.
    EXPECT_EQ(self.parent_index, 0);
    EXPECT_EQ(self.parent_name, "self");
    EXPECT_THAT(anomaly_texts(self.anomalies), ElementsAre("self_parent"));
    EXPECT_THAT(self.model_position, ElementsAre(5, 0, 0));

    const auto& lost = context.bones[1];
    EXPECT_TRUE(lost.is_root);
    EXPECT_FALSE(lost.parent_index_valid);
    EXPECT_THAT(anomaly_texts(lost.anomalies), ElementsAre("invalid_parent_index"));

    // Cycle members start afresh from their own local transform.
    EXPECT_TRUE(context.bones[2].is_root);
    EXPECT_TRUE(context.bones[3].is_root);
    EXPECT_THAT(anomaly_texts(context.bones[2].anomalies), ElementsAre("hierarchy_cycle"));
    EXPECT_THAT(anomaly_texts(context.bones[3].anomalies), ElementsAre("hierarchy_cycle"));
    // Were the loop link still followed, loop_a's (1, 0, 0) would be added and give x = 3.
    EXPECT_THAT(context.bones[3].model_position, ElementsAre(2, 0, 0));
    const auto& hanger = context.bones[4];
    EXPECT_EQ(hanger.effective_parent_index, 2);
    EXPECT_EQ(hanger.depth, 1);
    // Its parent loop_a is now a root at (1, 0, 0), and the local (0, 0, 1) is added to that.
    // Being attached to a cut loop is no anomaly in itself.
    EXPECT_THAT(hanger.model_position, ElementsAre(1, 0, 1));
    EXPECT_THAT(hanger.anomalies, IsEmpty());
    EXPECT_THAT(context.bones[2].child_indices, ElementsAre(4));
}

TEST(BoneContext, DecodesFlagsAndGathersAnomaliesInOrder) {
    // The flags mark vertex use at LOD 0 but leave out the always-procedural bit 0x4, while the
    // type is a known non-zero one. That mismatch should be the sole anomaly: procindex 4 is
    // non-zero and stays inside the file, so it passes.
    BoneSpec jiggle = bone("jiggle", -1);
    jiggle.flags = 0x400;
    jiggle.proctype = 5;
    jiggle.procindex = 4;
    // This bone sits at index 1, so a parent of 1 makes it its own parent. Its procindex stays at
    // the default 0, which is invalid once the type is non-zero.
    BoneSpec odd = bone("odd", 1);
    odd.flags =
        0x20 | BONE_USED_BY_HITBOX | BONE_USED_BY_ATTACHMENT | BONE_PHYSICALLY_SIMULATED | BONE_PHYSICS_PROCEDURAL;
    odd.proctype = 9;
    const BoneContextResult context = Model{.bones = {jiggle, odd}}.context();
    ASSERT_EQ(context.status, STATUS_OK);

    const auto& first = context.bones[0];
    EXPECT_TRUE(first.vertex_used_here_or_descendant);
    EXPECT_THAT(first.vertex_lods_used, ElementsAre(0));
    // Being procedural follows from the non-zero type, and being always procedural from the flag
    // bit, so the two answers can differ.
    EXPECT_TRUE(first.is_procedural);
    EXPECT_FALSE(first.is_always_procedural);
    EXPECT_EQ(first.proctype_name, "JIGGLE");
    EXPECT_THAT(first.decoded_flags, ElementsAre("BONE_USED_BY_VERTEX_LOD0"));
    EXPECT_THAT(anomaly_texts(first.anomalies), ElementsAre("proctype_without_always_procedural_flag"));

    const auto& second = context.bones[1];
    EXPECT_EQ(second.unknown_flag_bits, 0x20);
    EXPECT_TRUE(second.hitbox_used_here_or_descendant);
    EXPECT_TRUE(second.attachment_used_here_or_descendant);
    EXPECT_TRUE(second.is_physically_simulated);
    EXPECT_TRUE(second.is_physics_procedural);
    EXPECT_FALSE(second.vertex_used_here_or_descendant);
    EXPECT_EQ(second.proctype_name, "UNKNOWN");
    // The order shows how the list is gathered: what the bone table extraction found comes first,
    // then the parent resolution, then the procedural checks and last the leftover flag bits.
    // Texts are compared in sequence, so moving a stage changes this result.
    EXPECT_THAT(anomaly_texts(second.anomalies),
                ElementsAre("invalid_procindex", "self_parent", "unknown_proctype",
                            "proctype_without_always_procedural_flag", "unknown_flag_bits"));
}

TEST(BoneContext, ListsDirectReferencesUnderTheirBones) {
    Model model{.bones = {bone("root", -1), bone("hand", 0), bone("foot", 0)}};
    // The bad references sit between or after good ones on purpose. Attachment 1 points nowhere,
    // hitbox 2 of the first set names bone 5 of a three-bone table, and a link of the second chain
    // names bone 99.
    model.attachments = {attachment("grip", 1), attachment("nowhere", -1), attachment("palm", 1)};
    model.hitbox_sets = {hitbox_set("default", {hitbox("h0", 2), hitbox("h1", 1), hitbox("bad", 5)}),
                         hitbox_set("other", {hitbox("h2", 2)})};
    model.ik_chains = {ik_chain("leg", {0, 2}), ik_chain("arm", {1, 99, 2})};
    const BoneContextResult context = model.context();
    ASSERT_EQ(context.status, STATUS_OK);

    const auto& hand = context.bones[1];
    // The indices are positions in the full attachment table, so the skipped one at 1 leaves a gap
    // and palm stays 2.
    EXPECT_THAT(hand.direct_attachment_indices, ElementsAre(0, 2));
    EXPECT_THAT(hand.direct_attachment_names, ElementsAre("grip", "palm"));
    EXPECT_EQ(hand.direct_attachment_count, 2);
    ASSERT_EQ(hand.direct_hitbox_count, 1);
    EXPECT_EQ(hand.direct_hitbox_refs[0].hitbox_set_index, 0);
    EXPECT_EQ(hand.direct_hitbox_refs[0].hitbox_index, 1);
    EXPECT_EQ(hand.direct_hitbox_refs[0].hitbox_set_name, "default");
    EXPECT_EQ(hand.direct_hitbox_refs[0].hitbox_name, "h1");

    const auto& foot = context.bones[2];
    // References reduced to (set, hitbox) pairs. The hitbox index starts again in each set, so h2
    // is (1, 0), and it takes both numbers to identify a hitbox.
    std::vector<std::pair<std::int64_t, std::int64_t>> hitboxes;
    for (const auto& ref : foot.direct_hitbox_refs) {
        hitboxes.emplace_back(ref.hitbox_set_index, ref.hitbox_index);
    }
    EXPECT_THAT(hitboxes,
                ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 0}, std::pair<std::int64_t, std::int64_t>{1, 0}));
    ASSERT_EQ(foot.ik_chain_count, 2);
    EXPECT_EQ(foot.ik_chain_refs[0].chain_index, 0);
    EXPECT_EQ(foot.ik_chain_refs[0].link_index, 1);
    EXPECT_EQ(foot.ik_chain_refs[0].chain_name, "leg");
    // The link index counts the unresolvable link 99 as well: arm is {1, 99, 2}, so foot is link 2
    // and not link 1.
    EXPECT_EQ(foot.ik_chain_refs[1].chain_index, 1);
    EXPECT_EQ(foot.ik_chain_refs[1].link_index, 2);
    EXPECT_EQ(context.bones[0].direct_attachment_count, 0);
    EXPECT_EQ(context.bones[0].ik_chain_count, 1);

    // The relationship records come back with their bone names.
    EXPECT_EQ(context.attachments[0].bone_name, "hand");
    // An entry whose bone cannot be resolved stays in its table with no bone name; it is left out
    // of the per-bone lists alone.
    EXPECT_EQ(context.attachments[1].bone_name, std::nullopt);
    EXPECT_EQ(context.hitbox_sets[0].hitboxes[0].bone_name, "foot");
    EXPECT_EQ(context.hitbox_sets[0].hitboxes[2].bone_name, std::nullopt);
    EXPECT_EQ(context.ik_chains[1].links[0].bone_name, "hand");
    EXPECT_EQ(context.ik_chains[1].links[1].bone_name, std::nullopt);
}

// Each of these versions yields bones, but the related tables have gates of their own. Attachments
// are read at 44 and 48 and skipped at 46; hitbox sets and IK chains are skipped at all three. A
// skipped table comes back empty and does not spoil the overall status.
TEST(BoneContext, VersionGatesDecideWhichReferencesTakePart) {
    for (const std::int32_t version : {44, 46, 48}) {
        SCOPED_TRACE(version);
        Model model{.version = version, .bones = {bone("root", -1)}};
        model.attachments = {attachment("a", 0)};
        model.hitbox_sets = {hitbox_set("s", {hitbox("h", 0)})};
        model.ik_chains = {ik_chain("c", {0})};
        const BoneContextResult context = model.context();
        ASSERT_EQ(context.status, STATUS_OK);
        ASSERT_EQ(context.bones.size(), 1u);
        const auto& root = context.bones[0];
        const bool attachments_read = version != 46;
        EXPECT_EQ(root.direct_attachment_count, attachments_read ? 1 : 0);
        EXPECT_EQ(context.attachments.size(), attachments_read ? 1u : 0u);
        EXPECT_EQ(root.direct_hitbox_count, 0);
        EXPECT_EQ(root.ik_chain_count, 0);
        EXPECT_THAT(context.hitbox_sets, IsEmpty());
        EXPECT_THAT(context.ik_chains, IsEmpty());
    }
}

// With no bones, a refused version or an impossible count, the context takes over the extraction's
// status and message. The empty model is still a success, yet its attachment is not reported: the
// related tables come back empty too.
TEST(BoneContext, BoneTableOutcomesPassThrough) {
    Model no_bones{.bones = {}};
    no_bones.attachments = {attachment("a", 0)};
    const BoneContextResult empty = no_bones.context();
    EXPECT_EQ(empty.status, STATUS_OK);
    EXPECT_EQ(empty.message, "No bones present (numbones == 0)");
    EXPECT_EQ(empty.bone_count, 0);
    EXPECT_THAT(empty.bones, IsEmpty());
    EXPECT_THAT(empty.attachments, IsEmpty());

    const BoneContextResult refused = Model{.version = 47, .bones = {bone("root", -1)}}.context();
    EXPECT_EQ(refused.status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(
        refused.message,
        "Bone extraction is only supported for MDL versions {44, 46, 48, 49} in this milestone; this file is v47");
    EXPECT_EQ(refused.version, 47);
    EXPECT_THAT(refused.bones, IsEmpty());

    ModelSpec blueprint;
    ByteImage image = testing::start_model(blueprint);
    // Overwrites the count in the finished header layout, because a list of specs cannot express a
    // negative number of bones. The bad value is reported back in bone_count.
    image.put_i32(testing::hdr::NUMBONES, -1);
    const BoneContextResult bad_count = build_bone_context(model_from_bytes("m.mdl", image.finish()));
    EXPECT_EQ(bad_count.status, STATUS_INVALID_BONE_COUNT);
    EXPECT_EQ(bad_count.bone_count, -1);
}

// Deep and malformed hierarchies must be walked without recursion and
// without per-bone copies of long ancestor paths.
TEST(BoneContext, HundredThousandBoneChainAndCycle) {
    // Exactly the largest count the bone extraction accepts; one more would be refused as an
    // invalid count before any hierarchy was walked.
    constexpr int count = 100000;
    std::vector<BoneSpec> chain;
    std::vector<BoneSpec> cycle;
    chain.reserve(count);
    cycle.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Bone 0 gets parent -1 and starts the chain. In the other model the modulo sends bone
        // 99,999 back to 0, so each bone is on one single loop.
        chain.push_back(bone("b" + std::to_string(i), i - 1, {0, 0, 1}));
        cycle.push_back(bone("c" + std::to_string(i), (i + 1) % count));
    }
    const BoneContextResult deep = Model{.bones = chain}.context();
    ASSERT_EQ(deep.status, STATUS_OK);
    const auto& last = deep.bones.back();
    EXPECT_EQ(last.depth, count - 1);
    // Each bone adds 1 along z, so bone i sits at i + 1 and the last at 100,000. Whole numbers of
    // this size are exact in a double, which allows the plain equality.
    EXPECT_EQ(last.model_position[2], static_cast<double>(count));
    EXPECT_EQ(deep.bones.front().descendant_count, count - 1);
    const auto ancestors = ancestor_indices(deep, count - 1);
    ASSERT_EQ(ancestors.size(), static_cast<std::size_t>(count - 1));
    EXPECT_EQ(ancestors.front(), 0);
    EXPECT_EQ(ancestors.back(), count - 2);

    const BoneContextResult looped = Model{.bones = cycle}.context();
    ASSERT_EQ(looped.status, STATUS_OK);
    for (const auto& record : looped.bones) {
        // ASSERT ends the test at the first bad record, where EXPECT could print up to 100,000
        // failures.
        ASSERT_TRUE(record.is_root);
        ASSERT_THAT(anomaly_texts(record.anomalies), ElementsAre("hierarchy_cycle"));
    }
}

TEST(BoneContext, ScoutModel) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        // Skipping keeps the test usable on machines without the game files, and the run reports
        // it as skipped instead of passed.
        GTEST_SKIP() << "corpus not present";
    }
    const BoneContextResult context = build_bone_context(*corpus / "models" / "tf" / "models" / "player" / "scout.mdl");
    ASSERT_EQ(context.status, STATUS_OK);
    EXPECT_EQ(context.bone_count, 78);
    EXPECT_FALSE(context.hitbox_sets.empty());
    std::int64_t hitbox_refs = 0;
    std::int64_t roots = 0;
    for (const auto& record : context.bones) {
        hitbox_refs += record.direct_hitbox_count;
        roots += record.is_root ? 1 : 0;
    }
    std::int64_t hitboxes = 0;
    for (const auto& set : context.hitbox_sets) {
        hitboxes += static_cast<std::int64_t>(set.hitboxes.size());
        for (const auto& hitbox_record : set.hitboxes) {
            EXPECT_TRUE(hitbox_record.bone_name.has_value());
        }
    }
    // The totals can agree because each hitbox was just checked to have a bone name: each one
    // should then be listed under exactly one bone. A hitbox with a bad bone index would count on
    // the right side but not on the left.
    EXPECT_EQ(hitbox_refs, hitboxes);
    EXPECT_GE(roots, 1);
}

}  // namespace
}  // namespace korvel::mdl
