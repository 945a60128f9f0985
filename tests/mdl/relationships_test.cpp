/*
 * Checks how the attachment, hitbox set and IK chain tables of a model are read, and how damage in
 * them is reported. Fixture turns short descriptions into the bytes of a model and passes them to
 * extract_relationships; some tests patch those bytes first. Results are judged on three levels:
 * the whole file, each family with its table, and anomalies on single records. Damage found on a
 * lower level leaves the levels above it at STATUS_OK. The last tests read real models and skip
 * themselves when these are not present.
 */
#include "mdl/relationships.h"

#include "support/damaged_models.h"
#include "support/model_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvel::mdl {
namespace {

using testing::AttachmentSpec;
using testing::BoneSpec;
using testing::ByteImage;
using ::testing::ElementsAre;
using testing::HitboxSetSpec;
using testing::HitboxSpec;
using testing::IKChainSpec;
using ::testing::IsEmpty;
using testing::ModelSpec;

// Builds a single chain of bones: bone0 has parent -1 and is the root, and each later bone hangs
// from the one before it.
std::vector<BoneSpec> bones(int count) {
    std::vector<BoneSpec> list(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[static_cast<std::size_t>(i)].name = "bone" + std::to_string(i);
        list[static_cast<std::size_t>(i)].parent = i - 1;
    }
    return list;
}

// Bone 0 is valid in the default fixture of four bones, so records made without a bone number
// carry no anomaly unless a test adds one.
AttachmentSpec attachment(std::string name, std::int32_t bone = 0) {
    AttachmentSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.bone = bone;
    return blueprint;
}

HitboxSpec hitbox(std::string name, std::int32_t bone = 0) {
    HitboxSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.bone = bone;
    return blueprint;
}

HitboxSetSpec hitbox_set(std::string name, std::vector<HitboxSpec> hitboxes = {}) {
    HitboxSetSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.hitboxes = std::move(hitboxes);
    return blueprint;
}

IKChainSpec ik_chain(std::string name, std::vector<std::int32_t> link_bones = {}) {
    IKChainSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.link_bones = std::move(link_bones);
    return blueprint;
}

template <typename Described>
Described with_name_offset(Described blueprint, std::int32_t offset) {
    // Replaces the stored name offset while the name itself stays in the description, so a test
    // can point a record at nothing or at a chosen place. The description is taken by value, and
    // the caller's own copy is unchanged.
    blueprint.raw_name_offset = offset;
    return blueprint;
}

// A model of the given version with `bone_count` bones and the three tables.
struct Fixture {
    std::int32_t version = 49;
    int bone_count = 4;
    std::vector<AttachmentSpec> attachments{};
    std::vector<HitboxSetSpec> hitbox_sets{};
    std::vector<IKChainSpec> ik_chains{};

    // The tables are added in a fixed order: bones, attachments, hitbox sets, IK chains. Tests
    // that compute positions by hand depend on it: the bones follow the 408-byte header, so with
    // four bones of 216 bytes the next table starts at 1272.
    [[nodiscard]] std::string bytes() const {
        ModelSpec blueprint;
        blueprint.version = version;
        ByteImage image = testing::start_model(blueprint);
        testing::add_bones(image, bones(bone_count));
        testing::add_attachments(image, attachments);
        testing::add_hitbox_sets(image, hitbox_sets);
        testing::add_ik_chains(image, ik_chains);
        return image.finish();
    }
    // The bytes are built anew on each call, and "m.mdl" is just a label, since the model comes
    // from memory.
    [[nodiscard]] RelationshipsResult read() const { return extract_relationships(model_from_bytes("m.mdl", bytes())); }
};

Fixture of_version(std::int32_t version) {
    Fixture fixture;
    fixture.version = version;
    return fixture;
}

TEST(Relationships, ReadsAllThreeFamiliesOfAVersion49Model) {
    Fixture fixture;
    AttachmentSpec eyes_spec = attachment("eyes", 2);
    eyes_spec.flags = 0x10000;
    // Three rows of four numbers, with the offsets 4.5, -2 and 0.25 in the last column. These
    // values are exact in a float, so the check below can compare without a tolerance.
    eyes_spec.local = {1, 0, 0, 4.5f, 0, 1, 0, -2, 0, 0, 1, 0.25f};
    // With four bones, 3 is the highest valid index.
    HitboxSpec head_spec = hitbox("head", 3);
    head_spec.group = 1;
    head_spec.bbmin = {-1, -2, -3};
    head_spec.bbmax = {1, 2, 3};
    HitboxSpec unnamed_spec = hitbox("", 1);
    // A negative group shows that the raw value is kept and signed, with no anomaly attached to
    // it.
    unnamed_spec.group = -7;
    fixture.attachments = {eyes_spec};
    fixture.hitbox_sets = {hitbox_set("default", {head_spec, unnamed_spec})};
    fixture.ik_chains = {ik_chain("lleg", {1, 2, 3})};
    const RelationshipsResult result = fixture.read();

    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.message, "Relationship tables processed");
    EXPECT_EQ(result.model_name, "synthetic.mdl");
    EXPECT_EQ(result.version, 49);
    EXPECT_EQ(result.attachments_status, STATUS_OK);
    EXPECT_EQ(result.hitbox_sets_status, STATUS_OK);
    EXPECT_EQ(result.ik_chains_status, STATUS_OK);
    // The declared count is that of the outer table: 1 for the hitbox sets, although the set holds
    // two hitboxes, and 1 for the chains, although the chain has three links.
    for (const auto* table : {&result.attachments_table, &result.hitbox_sets_table, &result.ik_chains_table}) {
        ASSERT_TRUE(table->has_value());
        EXPECT_EQ((*table)->status, TABLE_STATUS_OK);
        EXPECT_EQ((*table)->message, "table bounds valid");
        EXPECT_EQ((*table)->declared_count, 1);
    }

    ASSERT_EQ(result.attachments.size(), 1u);
    const AttachmentRecord& eyes = result.attachments[0];
    EXPECT_EQ(eyes.raw_name, "eyes");
    EXPECT_EQ(eyes.name, "eyes");
    EXPECT_EQ(eyes.flags_raw, 0x10000u);
    EXPECT_EQ(eyes.bone_index, 2);
    EXPECT_TRUE(eyes.bone_index_valid);
    // The bone exists and has a name in the file, but this reader gives just the index and leaves
    // the name empty.
    EXPECT_EQ(eyes.bone_name, std::nullopt);
    EXPECT_THAT(eyes.local_transform, ElementsAre(1, 0, 0, 4.5, 0, 1, 0, -2, 0, 0, 1, 0.25));
    EXPECT_THAT(eyes.anomalies, IsEmpty());

    ASSERT_EQ(result.hitbox_sets.size(), 1u);
    const HitboxSetRecord& set = result.hitbox_sets[0];
    EXPECT_EQ(set.name, "default");
    ASSERT_EQ(set.hitboxes.size(), 2u);
    const HitboxRecord& head = set.hitboxes[0];
    EXPECT_EQ(head.index_within_set, 0);
    EXPECT_EQ(head.name, "head");
    EXPECT_EQ(head.bone_index, 3);
    EXPECT_EQ(head.group_raw, 1);
    EXPECT_THAT(head.bbmin, ElementsAre(-1, -2, -3));
    EXPECT_THAT(head.bbmax, ElementsAre(1, 2, 3));
    EXPECT_EQ(set.hitboxes[1].index_within_set, 1);
    // A hitbox without a name gets an empty text, which is not the same as a name that is missing.
    EXPECT_EQ(set.hitboxes[1].name, "");
    EXPECT_EQ(set.hitboxes[1].group_raw, -7);

    ASSERT_EQ(result.ik_chains.size(), 1u);
    const IKChainRecord& chain = result.ik_chains[0];
    EXPECT_EQ(chain.name, "lleg");
    ASSERT_EQ(chain.links.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(chain.links[k].index_within_chain, static_cast<std::int64_t>(k));
        EXPECT_EQ(chain.links[k].bone_index, static_cast<std::int32_t>(k + 1));
        EXPECT_TRUE(chain.links[k].bone_index_valid);
    }
    EXPECT_THAT(chain.anomalies, IsEmpty());
}

TEST(Relationships, Version48ReadsOnlyAttachments) {
    Fixture fixture = of_version(48);
    fixture.attachments = {attachment("muzzle")};
    fixture.hitbox_sets = {hitbox_set("default", {hitbox("x")})};
    fixture.ik_chains = {ik_chain("leg", {0})};
    const RelationshipsResult result = fixture.read();
    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.attachments_status, STATUS_OK);
    EXPECT_EQ(result.attachments.size(), 1u);
    EXPECT_TRUE(result.attachments_table.has_value());
    // The file does contain both families, yet they are not attempted in this version. That shows
    // as an unsupported status and a table without a value, whereas an empty table that was read
    // has a value. The status of the whole result stays OK because the attachments could be read.
    EXPECT_EQ(result.hitbox_sets_status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_EQ(result.ik_chains_status, STATUS_UNSUPPORTED_VERSION);
    EXPECT_THAT(result.hitbox_sets, IsEmpty());
    EXPECT_THAT(result.ik_chains, IsEmpty());
    EXPECT_FALSE(result.hitbox_sets_table.has_value());
    EXPECT_FALSE(result.ik_chains_table.has_value());
}

TEST(Relationships, RefusalsSetEveryFamilyStatus) {
    struct Case {
        std::string bytes;
        ReaderStatus status;
        std::string message;
        std::optional<std::int32_t> version;
    };
    // 200 bytes pass the 80-byte header check but fall short of the 292 needed here. So the
    // version and the model name are known although the file is refused as truncated.
    std::string short_v49 = Fixture{}.bytes().substr(0, 200);
    const std::vector<Case> cases = {
        {of_version(46).bytes(), STATUS_UNSUPPORTED_VERSION,
         "Attachment extraction is supported for MDL versions {44, 48, 49}; hitbox/IK-chain extraction is "
         "supported for MDL v49 only; this file is v46",
         46},
        {of_version(47).bytes(), STATUS_UNSUPPORTED_VERSION,
         "Attachment extraction is supported for MDL versions {44, 48, 49}; hitbox/IK-chain extraction is "
         "supported for MDL v49 only; this file is v47",
         47},
        {short_v49, STATUS_TRUNCATED,
         "File is only 200 bytes; need at least 292 to read the relationship header fields", 49},
        {std::string(100, 'x'), STATUS_NOT_MDL, "First 4 bytes are not a recognized Source MDL signature",
         std::nullopt},
        {"IDST", STATUS_TRUNCATED, "File is only 4 bytes; the verified header region needs 80", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(status_text(c.status)) + " " + c.message);
        const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", c.bytes));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(result.version, c.version);
        // The name and the version come from the same header, so they are either both known or
        // both absent: present for the first three cases, absent for the two whose header was
        // refused.
        EXPECT_EQ(result.model_name.has_value(), c.version.has_value());
        EXPECT_EQ(result.attachments_status, c.status);
        EXPECT_EQ(result.hitbox_sets_status, c.status);
        EXPECT_EQ(result.ik_chains_status, c.status);
        EXPECT_FALSE(result.attachments_table.has_value());
        EXPECT_THAT(result.attachments, IsEmpty());
    }
}

TEST(Relationships, ZeroNameOffsetIsInvalidExceptForHitboxes) {
    Fixture fixture;
    // The first offset is zero and the second, 1073741824, lies far beyond the file. Both give the
    // same anomaly and no name.
    fixture.attachments = {with_name_offset(attachment("a"), 0), with_name_offset(attachment("b"), 1 << 30)};
    fixture.hitbox_sets = {with_name_offset(hitbox_set("set", {with_name_offset(hitbox("h"), 0)}), 0)};
    fixture.ik_chains = {with_name_offset(ik_chain("c"), 0)};
    const RelationshipsResult result = fixture.read();

    const AttachmentRecord& zero = result.attachments[0];
    EXPECT_EQ(zero.raw_name, "");
    EXPECT_EQ(zero.name, std::nullopt);
    EXPECT_THAT(anomaly_texts(zero.anomalies), ElementsAre("invalid_name_offset"));
    EXPECT_EQ(result.attachments[1].name, std::nullopt);
    EXPECT_THAT(anomaly_texts(result.attachments[1].anomalies), ElementsAre("invalid_name_offset"));

    const HitboxSetRecord& set = result.hitbox_sets[0];
    EXPECT_EQ(set.name, std::nullopt);
    EXPECT_THAT(anomaly_texts(set.anomalies), ElementsAre("invalid_name_offset"));
    // For a hitbox, a zero offset is the normal way of having no name. It therefore yields an
    // empty name without an anomaly, while its set, with the same offset, is reported.
    EXPECT_EQ(set.hitboxes[0].raw_name, "");
    EXPECT_EQ(set.hitboxes[0].name, "");
    EXPECT_THAT(set.hitboxes[0].anomalies, IsEmpty());

    EXPECT_EQ(result.ik_chains[0].name, std::nullopt);
    EXPECT_THAT(anomaly_texts(result.ik_chains[0].anomalies), ElementsAre("invalid_name_offset"));
}

TEST(Relationships, UnterminatedNameHasNoDisplayText) {
    Fixture fixture;
    fixture.attachments = {with_name_offset(attachment("placeholder"), 0)};
    std::string bytes = fixture.bytes();
    ByteImage image(0);
    // Appending to an empty image keeps the bytes at their old positions, so the offsets stored in
    // the model remain right and single fields can be patched.
    image.append(bytes);
    // From here on this local variable hides the helper of the same name. Its value is 408 + 864 =
    // 1272, the start of the first attachment.
    const std::int64_t attachment = 408 + 4 * 216;  // after the header and four bones
    // The record's start is given twice: the name offset is its first field, and the offset counts
    // from the record itself. The name runs to the end of the file without a terminator.
    image.name_ref_unterminated(attachment, attachment, "tail\xC3");
    const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", image.finish()));
    ASSERT_EQ(result.attachments.size(), 1u);
    // The raw bytes are kept as evidence, including the incomplete UTF-8 byte at the end, while
    // the name for display is left empty.
    EXPECT_EQ(result.attachments[0].raw_name, "tail\xC3");
    EXPECT_EQ(result.attachments[0].name, std::nullopt);
    EXPECT_THAT(anomaly_texts(result.attachments[0].anomalies), ElementsAre("unterminated_name"));
}

TEST(Relationships, DuplicateNamesCompareRawBytesAmongCleanRecords) {
    Fixture fixture;
    // The pairs differ in one respect each. "grip" sits on two bones and still counts as a
    // duplicate, and "Grip" differs by letter case. The second "sight" uses bone 9 of 4 and drops
    // out of the comparison, so the first one stays clean. The last pair is invalid UTF-8 but
    // equal byte for byte.
    fixture.attachments = {
        attachment("grip", 0),  attachment("grip", 1),     attachment("Grip", 1),     attachment("sight", 0),
        attachment("sight", 9), attachment("\xC3\x28", 2), attachment("\xC3\x28", 3),
    };
    const RelationshipsResult result = fixture.read();
    std::vector<std::vector<std::string>> anomalies;
    for (const auto& a : result.attachments) {
        anomalies.push_back(anomaly_texts(a.anomalies));
    }
    const std::vector<std::string> none;
    const std::vector<std::string> dup{"duplicate_name"};
    EXPECT_THAT(anomalies, ElementsAre(dup, dup, none, none, std::vector<std::string>{"invalid_bone_index"}, dup, dup));
}

TEST(Relationships, HitboxDuplicatesAreJudgedWithinTheirSet) {
    Fixture fixture;
    fixture.hitbox_sets = {
        hitbox_set("a", {hitbox("head"), hitbox("head"), hitbox(""), hitbox("")}),
        hitbox_set("a", {hitbox("head")}),
    };
    const RelationshipsResult result = fixture.read();
    const auto& first = result.hitbox_sets[0].hitboxes;
    EXPECT_THAT(anomaly_texts(first[0].anomalies), ElementsAre("duplicate_name"));
    EXPECT_THAT(anomaly_texts(first[1].anomalies), ElementsAre("duplicate_name"));
    EXPECT_THAT(first[2].anomalies, IsEmpty());
    EXPECT_THAT(first[3].anomalies, IsEmpty());
    EXPECT_THAT(result.hitbox_sets[1].hitboxes[0].anomalies, IsEmpty());
    // Sets themselves are never judged for duplicates.
    EXPECT_THAT(result.hitbox_sets[0].anomalies, IsEmpty());
    EXPECT_THAT(result.hitbox_sets[1].anomalies, IsEmpty());
}

TEST(Relationships, NestedTableFailuresBecomeAnomaliesOnTheirOwner) {
    Fixture fixture;
    HitboxSetSpec huge = hitbox_set("huge");
    // The count is twice the limit of 100000 and is refused before the position of the table
    // matters.
    huge.raw_count = 200000;
    HitboxSetSpec far = hitbox_set("far", {hitbox("x")});
    // This overrides the offset to the hitboxes, counted from the start of the set, while the
    // count stays at one.
    far.raw_index = 9000;
    IKChainSpec negative = ik_chain("neg");
    negative.raw_count = -1;
    // The intact third set shows that a damaged set spoils just its own hitboxes and not those of
    // its neighbours.
    fixture.hitbox_sets = {huge, far, hitbox_set("fine", {hitbox("y", 1)})};
    // Both pairs have equal names. The negative count is an anomaly, which takes the first pair
    // out of the duplicate check and leaves the second pair to be reported.
    fixture.ik_chains = {negative, negative, ik_chain("empty"), ik_chain("empty")};
    const std::string bytes = fixture.bytes();
    const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", bytes));

    ASSERT_EQ(result.hitbox_sets.size(), 3u);
    EXPECT_THAT(anomaly_texts(result.hitbox_sets[0].anomalies),
                ElementsAre("hitboxes_invalid_count: count=200000 outside sane range [0, 100000]"));
    // There are no attachments, so the sets start at 1272. One set record takes 12 bytes, which
    // puts the second at 1284 and its table at 10284. One hitbox is 68 bytes long, so the reported
    // range ends at 10352.
    const std::int64_t far_start = 408 + 4 * 216 + 12 + 9000;  // the second set's start plus its hitboxindex
    EXPECT_THAT(anomaly_texts(result.hitbox_sets[1].anomalies),
                ElementsAre("hitboxes_out_of_bounds: table [" + std::to_string(far_start) + ", " +
                            std::to_string(far_start + 68) + ") does not fit within file of size " +
                            std::to_string(bytes.size())));
    EXPECT_THAT(result.hitbox_sets[1].hitboxes, IsEmpty());
    EXPECT_EQ(result.hitbox_sets[2].hitboxes.size(), 1u);

    ASSERT_EQ(result.ik_chains.size(), 4u);
    EXPECT_THAT(anomaly_texts(result.ik_chains[0].anomalies),
                ElementsAre("links_invalid_count: count=-1 outside sane range [0, 100000]"));
    EXPECT_THAT(anomaly_texts(result.ik_chains[1].anomalies),
                ElementsAre("links_invalid_count: count=-1 outside sane range [0, 100000]"));
    // An empty link table is no failure, so the clean pair is a duplicate.
    EXPECT_THAT(anomaly_texts(result.ik_chains[2].anomalies), ElementsAre("duplicate_name"));
    EXPECT_THAT(anomaly_texts(result.ik_chains[3].anomalies), ElementsAre("duplicate_name"));
}

TEST(Relationships, InvalidLinksAreNamedByPosition) {
    Fixture fixture;
    fixture.bone_count = 50;
    // Of 50 bones, index 3 is valid, -1 lies below the range and 999 above it. The anomalies count
    // links from zero, so they name link1 and link2.
    fixture.ik_chains = {ik_chain("arm", {3, -1, 999}), ik_chain("arm", {3})};
    const RelationshipsResult result = fixture.read();
    const IKChainRecord& arm = result.ik_chains[0];
    ASSERT_EQ(arm.links.size(), 3u);
    EXPECT_TRUE(arm.links[0].bone_index_valid);
    EXPECT_FALSE(arm.links[1].bone_index_valid);
    EXPECT_FALSE(arm.links[2].bone_index_valid);
    // The index is kept as it stands in the file even when it is invalid, so a report can show it.
    EXPECT_EQ(arm.links[2].bone_index, 999);
    EXPECT_THAT(anomaly_texts(arm.anomalies), ElementsAre("invalid_bone_index:link1", "invalid_bone_index:link2"));
    // A chain with an anomaly takes no part in duplicate detection.
    EXPECT_THAT(result.ik_chains[1].anomalies, IsEmpty());
}

TEST(Relationships, NegativeBoneCountMakesEveryIndexInvalid) {
    Fixture fixture;
    fixture.attachments = {attachment("a")};
    fixture.hitbox_sets = {hitbox_set("s", {hitbox("h")})};
    fixture.ik_chains = {ik_chain("c", {0})};
    std::string bytes = fixture.bytes();
    ByteImage image;
    image.append(bytes);
    // The count is changed after the tables were built, so the records are still intact and are
    // read. No index can be below -3 and not negative, so even bone 0 becomes invalid, in all
    // three families.
    image.put_i32(testing::hdr::NUMBONES, -3);
    const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", image.finish()));
    EXPECT_FALSE(result.attachments[0].bone_index_valid);
    EXPECT_THAT(anomaly_texts(result.attachments[0].anomalies), ElementsAre("invalid_bone_index"));
    EXPECT_THAT(anomaly_texts(result.hitbox_sets[0].hitboxes[0].anomalies), ElementsAre("invalid_bone_index"));
    EXPECT_THAT(anomaly_texts(result.ik_chains[0].anomalies), ElementsAre("invalid_bone_index:link0"));
}

TEST(Relationships, TopLevelTableOutcomes) {
    // Empty tables.
    const RelationshipsResult empty = Fixture{}.read();
    EXPECT_EQ(empty.attachments_table->status, TABLE_STATUS_OK);
    EXPECT_EQ(empty.attachments_table->message, "table is empty (count == 0)");
    EXPECT_EQ(empty.attachments_table->declared_count, 0);

    // Tables that do not fit, or whose count is refused, leave their family
    // attempted but without records.
    Fixture fixture;
    fixture.attachments = {attachment("a")};
    fixture.hitbox_sets = {hitbox_set("s")};
    fixture.ik_chains = {ik_chain("c")};
    ByteImage image;
    image.append(fixture.bytes());
    // One attachment takes 92 bytes, so the range in the message runs from 1073741824 to
    // 1073741916.
    image.put_i32(testing::hdr::LOCALATTACHMENTINDEX, 1 << 30);
    // One more than the highest count allowed. The refused number is still given as the declared
    // count below.
    image.put_i32(testing::hdr::NUMHITBOXSETS, 100001);
    // One chain record of 16 bytes would end exactly at 0, so its end lies within the file and the
    // negative start alone must cause the refusal.
    image.put_i32(testing::hdr::IKCHAININDEX, -16);
    const std::string bytes = image.finish();
    const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", bytes));
    // Three unusable tables still leave the whole result and the family at OK: the status says
    // that reading was attempted, and the table's own status tells how it went. A caller has to
    // look at both.
    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.attachments_status, STATUS_OK);
    EXPECT_EQ(result.attachments_table->status, TABLE_STATUS_OUT_OF_BOUNDS);
    EXPECT_EQ(result.attachments_table->message,
              "table [1073741824, 1073741916) does not fit within file of size " + std::to_string(bytes.size()));
    EXPECT_THAT(result.attachments, IsEmpty());
    EXPECT_EQ(result.hitbox_sets_table->status, TABLE_STATUS_INVALID_COUNT);
    EXPECT_EQ(result.hitbox_sets_table->message, "count=100001 outside sane range [0, 100000]");
    EXPECT_EQ(result.hitbox_sets_table->declared_count, 100001);
    EXPECT_THAT(result.hitbox_sets, IsEmpty());
    EXPECT_EQ(result.ik_chains_table->status, TABLE_STATUS_OUT_OF_BOUNDS);
    EXPECT_EQ(result.ik_chains_table->message,
              "table [-16, 0) does not fit within file of size " + std::to_string(bytes.size()));
}

TEST(Relationships, AttachmentTableEndingAtTheFileEndFits) {
    ByteImage image = testing::start_model(ModelSpec());
    // No pooled names, so the attachment table is the last thing in the file.
    BoneSpec bone;
    bone.raw_name_offset = 0;
    testing::add_bones(image, {bone});
    // Offset 8 points back into the record itself, so no name is stored behind the table and the
    // file ends with the record's last byte.
    testing::add_attachments(image, {with_name_offset(attachment("a"), 8)});
    const std::string bytes = image.finish();
    const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", bytes));
    ASSERT_EQ(result.attachments_table->status, TABLE_STATUS_OK);
    EXPECT_EQ(result.attachments.size(), 1u);

    // Together the two reads fix the limit: a table whose end equals the file size fits, and with
    // one byte less it does not.
    const RelationshipsResult short_by_one =
        extract_relationships(model_from_bytes("m.mdl", bytes.substr(0, bytes.size() - 1)));
    EXPECT_EQ(short_by_one.attachments_table->status, TABLE_STATUS_OUT_OF_BOUNDS);
}

TEST(Relationships, FileThatShrankAfterItsHeaderIsAReadError) {
    Fixture fixture;
    fixture.attachments = {attachment("a")};
    ModelFile model = model_from_bytes("m.mdl", fixture.bytes());
    // This leaves 10 of the 92 bytes of the attachment, while the header still holds the size
    // taken before. The table looks as if it fits, and the missing bytes come to light only while
    // reading. That is reported by an exception, unlike damage within the file itself.
    model.bytes.resize(408 + 4 * 216 + 10);
    EXPECT_THROW(static_cast<void>(extract_relationships(model)), ModelReadError);
}

// Many owners over one shared nested table: the total of nested records is
// bounded per family, whatever each table's own count allows.
TEST(Relationships, NestedRecordsAreBoundedPerFamily) {
    struct Case {
        std::string name;
        std::string bytes;
        std::size_t hitbox_sets;
        std::optional<TableStatus> hitbox_table_status;
        std::size_t ik_chains;
        std::optional<TableStatus> ik_table_status;
    };
    // The budget is 20000 nested records. Two chains of 10000 links use it up exactly and are
    // kept; three of 6667 need 20001 and are refused. The first two cases would unfold to
    // 1,000,000,000 records from a small file, although 50000 is within the limit for a single
    // table.
    const std::vector<Case> cases = {
        {"20,000 sets over one table of 50,000 hitboxes", testing::shared_hitbox_table_model(20000, 50000), 0,
         TABLE_STATUS_TOO_MANY_NESTED_RECORDS, 0, TABLE_STATUS_OK},
        {"20,000 chains over one table of 50,000 links", testing::shared_ik_link_table_model(20000, 50000), 0,
         TABLE_STATUS_OK, 0, TABLE_STATUS_TOO_MANY_NESTED_RECORDS},
        {"exactly the budget of links", testing::shared_ik_link_table_model(2, 10000), 0, TABLE_STATUS_OK, 2,
         TABLE_STATUS_OK},
        {"one link over the budget", testing::shared_ik_link_table_model(3, 6667), 0, TABLE_STATUS_OK, 0,
         TABLE_STATUS_TOO_MANY_NESTED_RECORDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RelationshipsResult result = extract_relationships(model_from_bytes("m.mdl", c.bytes));
        EXPECT_EQ(result.status, STATUS_OK);
        EXPECT_EQ(result.hitbox_sets_status, STATUS_OK);
        EXPECT_EQ(result.ik_chains_status, STATUS_OK);
        // A family over the budget is dropped as a whole and not cut off at the limit, so callers
        // do not get a partial list. The other family keeps its own result.
        EXPECT_EQ(result.hitbox_sets.size(), c.hitbox_sets);
        EXPECT_EQ(result.hitbox_sets_table->status, c.hitbox_table_status);
        EXPECT_EQ(result.ik_chains.size(), c.ik_chains);
        EXPECT_EQ(result.ik_chains_table->status, c.ik_table_status);
    }
    const RelationshipsResult hitboxes =
        extract_relationships(model_from_bytes("m.mdl", testing::shared_hitbox_table_model(20000, 50000)));
    EXPECT_EQ(hitboxes.hitbox_sets_table->message, "the hitbox sets declare more than 20000 hitboxes in total");
    // This is the number of sets, not of hitboxes; it merely equals the budget in this case.
    EXPECT_EQ(hitboxes.hitbox_sets_table->declared_count, 20000);
    const RelationshipsResult links =
        extract_relationships(model_from_bytes("m.mdl", testing::shared_ik_link_table_model(3, 6667)));
    EXPECT_EQ(links.ik_chains_table->message, "the IK chains declare more than 20000 links in total");
}

// The capture keeps only attachments: the nested families are not read at
// all, and what is read matches the full reader.
TEST(Relationships, AttachmentsAloneLeaveTheNestedFamiliesUnread) {
    Fixture fixture;
    // The second attachment uses bone 9 of 4, so there is an anomaly to compare between the two
    // readers.
    fixture.attachments = {attachment("eyes", 1), attachment("eyes", 9)};
    fixture.hitbox_sets = {hitbox_set("default", {hitbox("head")})};
    fixture.ik_chains = {ik_chain("leg", {1, 2})};
    const ModelFile model = model_from_bytes("m.mdl", fixture.bytes());
    const RelationshipsResult full = extract_relationships(model);
    const RelationshipsResult alone = extract_attachments(model);
    EXPECT_EQ(alone.status, full.status);
    EXPECT_EQ(alone.message, full.message);
    EXPECT_EQ(alone.attachments_status, full.attachments_status);
    EXPECT_EQ(alone.attachments_table->status, full.attachments_table->status);
    ASSERT_EQ(alone.attachments.size(), 2u);
    EXPECT_EQ(alone.attachments[1].anomalies, full.attachments[1].anomalies);
    EXPECT_THAT(alone.hitbox_sets, IsEmpty());
    // The table has no value, which shows that the family was not attempted; a table that was read
    // and found empty would have one.
    EXPECT_FALSE(alone.hitbox_sets_table.has_value());
    EXPECT_THAT(alone.ik_chains, IsEmpty());
    EXPECT_FALSE(alone.ik_chains_table.has_value());
}

TEST(Relationships, MissingFileIsUnreadable) {
    // The overload that takes a path loads the file itself. A failed load is passed on to the
    // families as their status, without an exception.
    const RelationshipsResult result = extract_relationships(std::filesystem::path("/nonexistent/x.mdl"));
    EXPECT_EQ(result.status, STATUS_UNREADABLE);
    EXPECT_EQ(result.attachments_status, STATUS_UNREADABLE);
}

TEST(Relationships, EveryCorpusModelReadsOk) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    int models = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*corpus / "models")) {
        if (entry.path().extension() != ".mdl") {
            continue;
        }
        ++models;
        const RelationshipsResult result = extract_relationships(entry.path());
        // The path is printed with a failure because the loop goes on to the next model, so one
        // run lists all the models that fail.
        EXPECT_EQ(result.status, STATUS_OK) << entry.path();
    }
    // Without this check, a corpus folder that holds no models would let the test pass without
    // having read anything.
    EXPECT_GT(models, 0);
}

TEST(Relationships, ScoutModelHasHitboxesAndChains) {
    const auto corpus = testing::corpus_dir();
    if (!corpus) {
        GTEST_SKIP() << "corpus not present";
    }
    const RelationshipsResult result =
        extract_relationships(*corpus / "models" / "tf" / "models" / "player" / "scout.mdl");
    // The rest is pointless without a readable model, so this check ends the test when it fails.
    ASSERT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.version, 49);
    EXPECT_FALSE(result.hitbox_sets.empty());
    EXPECT_FALSE(result.hitbox_sets[0].hitboxes.empty());
    EXPECT_FALSE(result.ik_chains.empty());
    // A real model serves as a check against false alarms: its sets and chains should show no
    // anomalies, and its hitboxes should refer to bones that exist.
    for (const auto& set : result.hitbox_sets) {
        EXPECT_THAT(set.anomalies, IsEmpty());
        for (const auto& hitbox : set.hitboxes) {
            EXPECT_TRUE(hitbox.bone_index_valid);
        }
    }
    for (const auto& chain : result.ik_chains) {
        EXPECT_THAT(chain.anomalies, IsEmpty());
        EXPECT_FALSE(chain.links.empty());
    }
}

}  // namespace
}  // namespace korvel::mdl
