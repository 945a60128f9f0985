/*
 * Feeds built or deliberately damaged model bytes to extract_bones and checks the status, message
 * and bone records it returns. Refusals are tested from the signature through version, header
 * length and bone count to the bounds of the array, with the fields still filled in at each stage.
 * Per-bone faults do not fail the extraction; they become anomalies on the record. Parent links
 * are judged in two steps: extraction checks the range, and effective_parents then turns the links
 * into a forest by cutting self links and cycles.
 */
#include "mdl/bones.h"
#include "support/model_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::mdl {
namespace {

using testing::BoneSpec;
using testing::build_model;
using testing::ByteImage;
using testing::ModelSpec;
namespace hdr = testing::hdr;

using Strings = std::vector<std::string>;

// Keeps one inner list per bone, including empty ones, so a comparison also shows which bone an
// anomaly belongs to.
std::vector<Strings> texts_per_bone(const std::vector<std::vector<Anomaly>>& anomalies) {
    std::vector<Strings> texts;
    for (const auto& bone_anomalies : anomalies) {
        texts.push_back(anomaly_texts(bone_anomalies));
    }
    return texts;
}
// The UTF-8 form of U+FFFD, the replacement character that stands in for undecodable bytes in
// display names.
const std::string FFFD = "\xef\xbf\xbd";

// A bone with a pooled name and the given raw words.
BoneSpec bone(std::string name, std::int32_t parent = -1, std::int32_t proctype = 0, std::int32_t procindex = 0) {
    BoneSpec blueprint;
    blueprint.name = std::move(name);
    blueprint.parent = parent;
    blueprint.proctype = proctype;
    blueprint.procindex = procindex;
    return blueprint;
}

// A bone whose name offset is the raw value given.
BoneSpec bone_at(std::int32_t raw_name_offset, std::int32_t parent = -1) {
    BoneSpec blueprint = bone("", parent);
    // Name offsets count from the start of the bone's own record, so a negative value points
    // backwards and a large one can pass the end of the file.
    blueprint.raw_name_offset = raw_name_offset;
    return blueprint;
}

BoneExtractionResult bones_of(const std::string& bytes) { return extract_bones(model_from_bytes("model.mdl", bytes)); }

BoneExtractionResult bones_of(const std::vector<BoneSpec>& bones) {
    ModelSpec blueprint;
    blueprint.bones = bones;
    // Goes through serialised bytes like the overload above, so a spec is tested as the reader
    // would meet it in a file.
    return bones_of(build_model(blueprint));
}

// A header-only model with the bone fields set to raw values.
std::string raw_bone_header(std::int32_t numbones, std::int32_t boneindex, std::int64_t size = hdr::SIZE) {
    ByteImage image = testing::start_model(ModelSpec{});
    // Written over a header with no bones, so count and offset need not match any real table. That
    // makes impossible combinations easy to state.
    image.put_i32(hdr::NUMBONES, numbones);
    image.put_i32(hdr::BONEINDEX, boneindex);
    std::string bytes = image.finish();
    // The resize comes last and pads with zeros: a size of 408 + 216 leaves room for exactly one
    // all-zero bone record.
    bytes.resize(static_cast<std::size_t>(size), '\0');
    return bytes;
}

TEST(Bones, ReadsEveryFieldOfEveryBone) {
    // The values chosen are exact in binary, so the widened doubles can be compared with ==. The
    // procindex of 200 is non-zero and lands inside the file, so this procedural bone has no
    // anomaly.
    BoneSpec root = bone("root", -1, 5, 200);
    root.pos = {1.5f, -2.0f, 0.25f};
    root.quat = {0.0f, 0.0f, 0.5f, 0.75f};
    root.flags = 0x400 | 0x4;
    BoneSpec child = bone("child", 0);
    // Only the top bit is set, which has to come back as INT32_MIN with its sign kept.
    child.flags = static_cast<std::int32_t>(0x80000000u);
    ModelSpec blueprint;
    blueprint.name = "rig";
    blueprint.bones = {root, child};
    const BoneExtractionResult result = bones_of(build_model(blueprint));

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.message, "Bone table extracted");
    EXPECT_EQ(result.path, "model.mdl");
    EXPECT_EQ(result.model_name, "rig");
    EXPECT_EQ(result.version, 49);
    EXPECT_EQ(result.bone_count, 2);
    ASSERT_EQ(result.bones.size(), 2u);

    const BoneRecord& r = result.bones[0];
    EXPECT_EQ(r.index, 0);
    EXPECT_EQ(r.parent_index, -1);
    EXPECT_TRUE(r.parent_index_valid);
    EXPECT_TRUE(r.is_root());
    EXPECT_EQ(r.parent_name, std::nullopt);
    EXPECT_EQ(r.raw_name, "root");
    EXPECT_EQ(r.name, "root");
    EXPECT_EQ(r.local_position, (Vec3{1.5, -2.0, 0.25}));
    EXPECT_EQ(r.local_quaternion, (Quat{0.0, 0.0, 0.5, 0.75}));
    EXPECT_EQ(r.flags_raw, 0x404);
    EXPECT_EQ(r.proctype_raw, 5);
    EXPECT_EQ(r.procindex_raw, 200);
    EXPECT_TRUE(r.anomalies.empty());

    const BoneRecord& c = result.bones[1];
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.parent_index, 0);
    EXPECT_FALSE(c.is_root());
    EXPECT_EQ(c.parent_name, "root");
    EXPECT_EQ(c.flags_raw, INT32_MIN);
}

TEST(Bones, FloatsAreWidenedExactly) {
    BoneSpec b = bone("b");
    b.pos = {0.1f, 0.0f, 0.0f};
    const auto result = bones_of({b});
    // 0.1f widens to about 0.10000000149, not to the double 0.1, so comparing with the literal 0.1
    // would fail.
    EXPECT_EQ(result.bones.at(0).local_position[0], static_cast<double>(0.1f));
}

TEST(Bones, CountEdgeCases) {
    struct Case {
        std::int32_t numbones;
        std::int32_t boneindex;
        ReaderStatus status;
        std::string message;
    };
    // The checks run in order: a count of 0 succeeds before the offset is looked at, even at -5,
    // and a bad count is reported before a bad offset. A record takes 216 bytes, so 100,000 of
    // them from 408 end at 21,600,408. From the largest offset the end is 2,169,083,647, beyond 32
    // bits, so the sum must be made in 64. The offset -216 ends neatly at 0 but starts before the
    // file.
    const std::vector<Case> cases = {
        {0, -5, STATUS_OK, "No bones present (numbones == 0)"},
        {-1, 408, STATUS_INVALID_BONE_COUNT, "numbones=-1 is outside the sane range [0, 100000]"},
        {100001, 408, STATUS_INVALID_BONE_COUNT, "numbones=100001 is outside the sane range [0, 100000]"},
        {INT32_MIN, 408, STATUS_INVALID_BONE_COUNT, "numbones=-2147483648 is outside the sane range [0, 100000]"},
        // Exactly 100,000 passes the count test and fails on bounds.
        {100000, 408, STATUS_BONE_ARRAY_OUT_OF_BOUNDS,
         "bone array [408, 21600408) does not fit within file of size 408"},
        {1, -216, STATUS_BONE_ARRAY_OUT_OF_BOUNDS, "bone array [-216, 0) does not fit within file of size 408"},
        {2147483, 2147483647, STATUS_INVALID_BONE_COUNT, "numbones=2147483 is outside the sane range [0, 100000]"},
        {100000, 2147483647, STATUS_BONE_ARRAY_OUT_OF_BOUNDS,
         "bone array [2147483647, 2169083647) does not fit within file of size 408"},
    };
    for (const Case& c : cases) {
        const BoneExtractionResult result = bones_of(raw_bone_header(c.numbones, c.boneindex));
        EXPECT_EQ(result.status, c.status) << c.numbones;
        EXPECT_EQ(result.message, c.message) << c.numbones;
        // The raw count is reported even when it is refused, and name and version are already
        // known by then.
        EXPECT_EQ(result.bone_count, c.numbones);
        EXPECT_TRUE(result.bones.empty());
        EXPECT_EQ(result.model_name, "synthetic.mdl");
        EXPECT_EQ(result.version, 49);
    }
}

TEST(Bones, ArrayMayEndExactlyAtTheEndOfTheFile) {
    // One bone whose array is the last 216 bytes of the file.
    const std::string exact = raw_bone_header(1, hdr::SIZE, hdr::SIZE + 216);
    const BoneExtractionResult fits = bones_of(exact);
    EXPECT_EQ(fits.status, STATUS_OK);
    ASSERT_EQ(fits.bones.size(), 1u);
    // Its name offset 0 points at its own first byte, a zero: an empty name.
    EXPECT_EQ(fits.bones[0].raw_name, "");
    EXPECT_EQ(fits.bones[0].name, std::nullopt);
    EXPECT_TRUE(fits.bones[0].anomalies.empty());

    // Moved one byte on, the array ends at 408 + 1 + 216 = 625 in a file of 624 bytes.
    const BoneExtractionResult over = bones_of(raw_bone_header(1, hdr::SIZE + 1, hdr::SIZE + 216));
    EXPECT_EQ(over.status, STATUS_BONE_ARRAY_OUT_OF_BOUNDS);
    EXPECT_EQ(over.message, "bone array [409, 625) does not fit within file of size 624");
}

TEST(Bones, ShortArrayReadIsAStatus) {
    // The header saw a larger file than the bytes now hold.
    ModelFile model = model_from_bytes("shrunk.mdl", raw_bone_header(1, hdr::SIZE, hdr::SIZE + 216));
    // The array needs bytes 408 to 624, and just 508 remain. The bounds check still passes on the
    // size noted at parsing, so the length of the read itself has to be checked before any record
    // is decoded.
    model.bytes.resize(hdr::SIZE + 100);
    const BoneExtractionResult result = extract_bones(model);
    EXPECT_EQ(result.status, STATUS_BONE_ARRAY_OUT_OF_BOUNDS);
    EXPECT_EQ(result.message, "bone array read returned fewer bytes than expected");
    EXPECT_EQ(result.bone_count, 1);
}

TEST(Bones, HeaderAndVersionRefusals) {
    // Without a signature nothing else in the header is believed, so name, version and count stay
    // absent.
    const BoneExtractionResult text = bones_of(std::string(100, 'x'));
    EXPECT_EQ(text.status, STATUS_NOT_MDL);
    EXPECT_EQ(text.message, "First 4 bytes are not a recognized Source MDL signature");
    EXPECT_EQ(text.model_name, std::nullopt);
    EXPECT_EQ(text.version, std::nullopt);
    EXPECT_EQ(text.bone_count, std::nullopt);

    // Refused versions lie between, above and below the accepted ones, so a simple range test
    // would not pass. Name and version are filled in for the caller, but the bone count is not,
    // since the table fields have not been interpreted.
    for (const std::int32_t version : {45, 47, 50, -1}) {
        ModelSpec blueprint;
        blueprint.version = version;
        blueprint.bones = {bone("b")};
        const BoneExtractionResult refused = bones_of(build_model(blueprint));
        EXPECT_EQ(refused.status, STATUS_UNSUPPORTED_VERSION);
        EXPECT_EQ(refused.message,
                  "Bone extraction is only supported for MDL versions {44, 46, 48, 49} in this "
                  "milestone; this file is v" +
                      std::to_string(version));
        EXPECT_EQ(refused.model_name, "synthetic.mdl");
        EXPECT_EQ(refused.version, version);
        EXPECT_EQ(refused.bone_count, std::nullopt);
        EXPECT_TRUE(refused.bones.empty());
    }
    for (const std::int32_t version : {44, 46, 48}) {
        ModelSpec blueprint;
        blueprint.version = version;
        blueprint.bones = {bone("b")};
        EXPECT_EQ(bones_of(build_model(blueprint)).status, STATUS_OK) << version;
    }

    // One byte short of the 164 needed for the bone fields, yet long enough for the name and
    // version to be reported with the refusal.
    const BoneExtractionResult short_file = bones_of(build_model(ModelSpec{}).substr(0, 163));
    EXPECT_EQ(short_file.status, STATUS_TRUNCATED);
    EXPECT_EQ(short_file.message, "File is only 163 bytes; need at least 164 to read the bone table header fields");
    EXPECT_EQ(short_file.model_name, "synthetic.mdl");
    EXPECT_EQ(short_file.version, 49);
}

TEST(Bones, InvalidParentsAndSelfParent) {
    // With three bones, 5 is past the end and -2 is negative without being the -1 that means no
    // parent. The third bone names itself, which is in range.
    const auto result = bones_of({bone("a", 5), bone("b", -2), bone("c", 2)});
    ASSERT_EQ(result.bones.size(), 3u);
    for (const std::size_t i : {0u, 1u}) {
        EXPECT_FALSE(result.bones[i].parent_index_valid);
        // An invalid link is not a root at this level: is_root() reflects the stored link, and it
        // is effective_parents that later makes these bones roots.
        EXPECT_FALSE(result.bones[i].is_root());
        EXPECT_EQ(result.bones[i].parent_name, std::nullopt);
        EXPECT_EQ(anomaly_texts(result.bones[i].anomalies), Strings{"invalid_parent_index"});
    }
    const BoneRecord& self = result.bones[2];
    EXPECT_TRUE(self.parent_index_valid);
    EXPECT_FALSE(self.is_root());
    EXPECT_EQ(self.parent_name, "c");
    // Extraction checks the range alone, so a self link passes here and is flagged in the next
    // step. Callers that need both kinds of anomaly have to combine the two lists.
    EXPECT_TRUE(self.anomalies.empty());

    const EffectiveParents effective = effective_parents(parent_links(result.bones));
    EXPECT_EQ(effective.parents, (std::vector<std::int64_t>{-1, -1, -1}));
    // The invalid links become roots without a second anomaly, as extraction has already recorded
    // one for them.
    EXPECT_EQ(texts_per_bone(effective.anomalies), (std::vector<Strings>{{}, {}, {"self_parent"}}));
}

// The link itself is valid; the name is missing because an empty name has no display form to copy.
TEST(Bones, ParentWithoutDisplayNameLeavesParentNameAbsent) {
    const auto result = bones_of({bone(""), bone("child", 0)});
    EXPECT_EQ(result.bones.at(1).parent_name, std::nullopt);
}

TEST(Bones, NameAnomalies) {
    ModelSpec blueprint;
    blueprint.bones = {
        bone_at(1000000),  // past the end
        bone_at(-100000),  // before the start
        bone("\xc3\x28"), bone(""), bone("bad_parent", 9, 5, 0),
        bone_at(0),  // its name runs to the end of the file (set below)
    };
    // Assembled by hand instead of with build_model because the last bone's name needs patching
    // once the table's position is known.
    ByteImage image = testing::start_model(blueprint);
    const std::int64_t table = testing::add_bones(image, blueprint.bones);
    // The sixth bone starts 5 * 216 = 1080 bytes into the table. Its text goes in last: anything
    // appended after it would become part of the unterminated name.
    const std::int64_t last = table + 5 * 216;
    image.name_ref_unterminated(last, last, "tail_name");
    const auto result = bones_of(image.finish());
    ASSERT_EQ(result.bones.size(), 6u);

    for (const std::size_t i : {0u, 1u}) {
        EXPECT_EQ(result.bones[i].raw_name, "");
        EXPECT_EQ(result.bones[i].name, std::nullopt);
        EXPECT_EQ(anomaly_texts(result.bones[i].anomalies), Strings{"invalid_name_offset"});
    }
    EXPECT_EQ(result.bones[2].raw_name, "\xc3\x28");
    // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it. The display name replaces the
    // first byte and keeps the "(", while raw_name holds the bytes unchanged. Bad encoding is not
    // treated as an anomaly.
    EXPECT_EQ(result.bones[2].name, FFFD + "(");
    EXPECT_TRUE(result.bones[2].anomalies.empty());
    EXPECT_EQ(result.bones[3].name, std::nullopt);
    EXPECT_TRUE(result.bones[3].anomalies.empty());
    // Parent 9 is outside the six bones, and type 5 with a procindex of 0 is invalid, so one
    // record carries both.
    EXPECT_EQ(anomaly_texts(result.bones[4].anomalies), (Strings{"invalid_parent_index", "invalid_procindex"}));
    // The name is still usable: reading stops at the end of the file and the missing terminator is
    // merely noted.
    EXPECT_EQ(result.bones[5].raw_name, "tail_name");
    EXPECT_EQ(result.bones[5].name, "tail_name");
    EXPECT_EQ(anomaly_texts(result.bones[5].anomalies), Strings{"unterminated_name"});
}

TEST(Bones, AnomaliesComeInTheirFixedOrder) {
    const auto result = bones_of({[] {
        // One bone that breaks three rules: its name would start at 408 - 1000 = -592, parent 7
        // does not exist, and type 1 is left with a procindex of 0.
        BoneSpec blueprint = bone_at(-1000, 7);
        blueprint.proctype = 1;
        return blueprint;
    }()});
    EXPECT_EQ(anomaly_texts(result.bones.at(0).anomalies),
              (Strings{"invalid_name_offset", "invalid_parent_index", "invalid_procindex"}));
}

TEST(Bones, ProcindexIsJudgedOnlyForProceduralBones) {
    // Bone start is 408 in these single-bone models; the file is larger than 624.
    struct Case {
        std::int32_t proctype;
        std::int32_t procindex;
        bool anomaly;
    };
    // The offset is relative to the bone, so the target is 408 + procindex: -408 gives byte 0 and
    // -409 gives -1. Zero is a special case, refused although it would point at the bone itself.
    // With type 0 the field is ignored, whatever it holds.
    const std::vector<Case> cases = {
        {5, 0, true},       {0, 0, false}, {0, -99999, false}, {5, 216, false},  // inside the file
        {5, -408, false},                                                        // exactly the file start
        {5, -409, true},                                                         // before the file start
        {5, 1000000, true},                                                      // past the end
        {-3, 0, true},                                                           // any non-zero type is judged
    };
    for (const Case& c : cases) {
        const auto result = bones_of({bone("b", -1, c.proctype, c.procindex)});
        const bool has = !result.bones.at(0).anomalies.empty();
        EXPECT_EQ(has, c.anomaly) << c.proctype << "/" << c.procindex;
        if (has) {
            EXPECT_EQ(anomaly_texts(result.bones[0].anomalies), Strings{"invalid_procindex"});
        }
    }
    // The byte just past the end is outside; the last byte is inside.
    ModelSpec blueprint;
    blueprint.bones = {bone("b", -1, 2)};
    // Built once just to learn the file size. Changing procindex afterwards rewrites a fixed field
    // and leaves the size alone, so the limits computed from it still hold.
    const std::string bytes = build_model(blueprint);
    const auto size = static_cast<std::int32_t>(bytes.size());
    // The target is 408 + (size - 408) = size, the first byte past the end. With size - 409 it is
    // size - 1, the last byte.
    blueprint.bones[0].procindex = size - 408;
    EXPECT_EQ(anomaly_texts(bones_of(build_model(blueprint)).bones[0].anomalies), Strings{"invalid_procindex"});
    blueprint.bones[0].procindex = size - 409;
    EXPECT_TRUE(bones_of(build_model(blueprint)).bones[0].anomalies.empty());
}

TEST(Bones, PathFormReadsTheFile) {
    testing::TempDir dir;
    ModelSpec blueprint;
    blueprint.bones = {bone("only")};
    const auto path = dir.file("m.mdl", build_model(blueprint));
    const BoneExtractionResult result = extract_bones(path);
    EXPECT_EQ(result.status, STATUS_OK);
    EXPECT_EQ(result.path, path);
    ASSERT_EQ(result.bones.size(), 1u);
    EXPECT_EQ(result.bones[0].name, "only");

    // A missing file is reported through the status, so callers need no exception handling for it.
    const BoneExtractionResult missing = extract_bones(dir.path() / "none.mdl");
    EXPECT_EQ(missing.status, STATUS_UNREADABLE);
    EXPECT_EQ(missing.message, "Path does not exist or is not a regular file");
}

// Both result lists hold one entry per link, in the same order, so position i describes bone i
// throughout.
struct EffectiveCase {
    std::string label;
    std::vector<ParentLink> links;
    std::vector<std::int64_t> parents;
    std::vector<Strings> anomalies;
};

TEST(EffectiveParents, ResolvesLinksIntoAForest) {
    // An index of -1 counts as valid: it states that there is no parent, unlike -2, which is a
    // broken link.
    const ParentLink root{-1, true};
    // Cutting a loop makes each of its members a root, but a bone that enters or hangs from the
    // loop keeps its parent and gets no anomaly. Parents may come after their children in the
    // table. The last case claims that link 7 is valid in a table of two; it must become a root,
    // so the flag alone is not enough to index with.
    const std::vector<EffectiveCase> cases = {
        {"empty", {}, {}, {}},
        {"chain", {root, {0, true}, {1, true}}, {-1, 0, 1}, {{}, {}, {}}},
        {"invalid links are roots without a new anomaly",
         {{5, false}, {-2, false}, {0, true}},
         {-1, -1, 0},
         {{}, {}, {}}},
        {"self parent", {root, {1, true}, {1, true}}, {-1, -1, 1}, {{}, {"self_parent"}, {}}},
        {"two-bone cycle with a child",
         {root, {2, true}, {1, true}, {1, true}},
         {-1, -1, -1, 1},
         {{}, {"hierarchy_cycle"}, {"hierarchy_cycle"}, {}}},
        {"entering a cycle from outside",
         {{1, true}, {2, true}, {1, true}},
         {1, -1, -1},
         {{}, {"hierarchy_cycle"}, {"hierarchy_cycle"}}},
        {"three-cycle",
         {{1, true}, {2, true}, {0, true}},
         {-1, -1, -1},
         {{"hierarchy_cycle"}, {"hierarchy_cycle"}, {"hierarchy_cycle"}}},
        {"child before parent", {{2, true}, {-1, true}, {1, true}}, {2, -1, 1}, {{}, {}, {}}},
        {"claimed valid but outside the table", {{7, true}, {0, true}}, {-1, 0}, {{}, {}}},
    };
    for (const auto& c : cases) {
        const EffectiveParents result = effective_parents(c.links);
        EXPECT_EQ(result.parents, c.parents) << c.label;
        EXPECT_EQ(texts_per_bone(result.anomalies), c.anomalies) << c.label;
    }
}

TEST(EffectiveParents, LongChainsNeedNoRecursion) {
    std::vector<ParentLink> links;
    // Bone 0 points at 99,999 and each later bone at the one before it, so a walk from any bone
    // passes all 100,000 before it repeats. Recursion to that depth could exhaust the stack.
    links.push_back({100000 - 1, true});  // closes one long cycle
    for (std::int32_t i = 1; i < 100000; ++i) {
        links.push_back({i - 1, true});
    }
    const EffectiveParents result = effective_parents(links);
    for (std::size_t i = 0; i < links.size(); ++i) {
        ASSERT_EQ(result.parents[i], -1);
        ASSERT_EQ(anomaly_texts(result.anomalies[i]), Strings{"hierarchy_cycle"});
    }
}

}  // namespace
}  // namespace korvel::mdl
