/*
 * Checks how raw 32-bit bone flags and procedural type numbers are turned into names, leftover
 * bits, LOD lists and anomalies. Known bits go to decode_flags and the rest to unknown_flag_bits,
 * and both must agree with one mask. The procedural checks then compare a type with the flag bit
 * 0x4.
 */
#include "mdl/bone_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::mdl {
namespace {

using Strings = std::vector<std::string>;

TEST(BoneFlags, DecodesIndividualBitsInTableOrder) {
    EXPECT_EQ(decode_flags(0x400), Strings{"BONE_USED_BY_VERTEX_LOD0"});
    // 0x7FF00 sets bits 8 to 18, eleven in a row, and so pins the order across that whole range.
    EXPECT_EQ(decode_flags(0x7FF00),
              (Strings{"BONE_USED_BY_HITBOX", "BONE_USED_BY_ATTACHMENT", "BONE_USED_BY_VERTEX_LOD0",
                       "BONE_USED_BY_VERTEX_LOD1", "BONE_USED_BY_VERTEX_LOD2", "BONE_USED_BY_VERTEX_LOD3",
                       "BONE_USED_BY_VERTEX_LOD4", "BONE_USED_BY_VERTEX_LOD5", "BONE_USED_BY_VERTEX_LOD6",
                       "BONE_USED_BY_VERTEX_LOD7", "BONE_USED_BY_BONE_MERGE"}));
    EXPECT_TRUE(decode_flags(0x20).empty());
    EXPECT_TRUE(decode_flags(0).empty());
    // All 32 bits are set, but just the 20 named ones produce text.
    EXPECT_EQ(decode_flags(-1).size(), 20u);
    EXPECT_EQ(decode_flags(0xF00001),
              (Strings{"BONE_PHYSICALLY_SIMULATED", "BONE_FIXED_ALIGNMENT", "BONE_HAS_SAVEFRAME_POS",
                       "BONE_HAS_SAVEFRAME_ROT64", "BONE_HAS_SAVEFRAME_ROT32"}));
    std::int32_t all = 0;
    for (const auto& [name, bit] : FLAG_BITS) {
        all |= bit;
    }
    // The mask is kept apart from the table, so a bit added to one and not the other fails here.
    EXPECT_EQ(all, ALL_KNOWN_FLAG_BITS_MASK);
}

TEST(BoneFlags, UnknownBitsKeepTheirSign) {
    EXPECT_EQ(unknown_flag_bits(0x20), 32);
    // Bit 31 is the sign bit, so the result is negative; widening it as unsigned would report a
    // different number.
    EXPECT_EQ(unknown_flag_bits(INT32_MIN), INT32_MIN);
    EXPECT_EQ(unknown_flag_bits(0xF7FF1F), 0);
    EXPECT_EQ(unknown_flag_bits(0x80000 | 0x400), 0x80000);
    EXPECT_EQ(unknown_flag_bits(-1), static_cast<std::int32_t>(0xFF0800E0u));
}

TEST(BoneFlags, VertexLodsInAscendingOrder) {
    EXPECT_EQ(vertex_lods_used(0x3FC00), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(vertex_lods_used(0x800), std::vector<int>{1});
    // A LOD's number is its bit position less 10: 0x400 is bit 10, LOD 0, and 0x20000 is bit 17,
    // LOD 7. The hitbox bit 0x100 is ignored.
    EXPECT_EQ(vertex_lods_used(0x20400 | 0x100), (std::vector<int>{0, 7}));
    EXPECT_TRUE(vertex_lods_used(0x100).empty());
}

TEST(ProceduralTypes, NamesAndAnomalies) {
    const std::vector<std::pair<std::int32_t, std::string>> names = {
        {0, "NONE"},        {1, "AXISINTERP"}, {2, "QUATINTERP"},      {3, "AIMATBONE"},
        {4, "AIMATATTACH"}, {5, "JIGGLE"},     {6, "TWIST_MASTER"},    {7, "TWIST_SLAVE"},
        {8, "UNKNOWN"},     {-1, "UNKNOWN"},   {INT32_MIN, "UNKNOWN"},
    };
    for (const auto& [value, name] : names) {
        EXPECT_EQ(proctype_name(value), name) << value;
    }

    struct Case {
        std::int32_t flags;
        std::int32_t proctype;
        Strings anomalies;
    };
    // An unknown type still counts as non-zero, so without bit 0x4 it yields two anomalies. The
    // last row sets each bit except 0x4 with type 0 and must stay quiet, which shows that no other
    // bit is consulted.
    const std::vector<Case> cases = {
        {4, 5, {}},
        {0, 0, {}},
        {0, 5, {"proctype_without_always_procedural_flag"}},
        {4, 0, {"always_procedural_without_proctype"}},
        {0, 9, {"unknown_proctype", "proctype_without_always_procedural_flag"}},
        {4, 9, {"unknown_proctype"}},
        {0, -1, {"unknown_proctype", "proctype_without_always_procedural_flag"}},
        {~4, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anomaly_texts(procedural_anomalies(c.flags, c.proctype)), c.anomalies)
            << c.flags << "/" << c.proctype;
    }
}

}  // namespace
}  // namespace korvel::mdl
