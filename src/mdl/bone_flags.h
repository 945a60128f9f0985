/*
 * Holds the bit values, masks and name tables behind the decoding functions, which other code can
 * also test directly. The tables drive the decoding loops, while the masks decide which bits count
 * as known, so a new flag has to be entered in both.
 */
#pragma once
// Decoding of a bone's raw flag word and procedural type into named facts.

#include "mdl/anomaly.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::mdl {

// These single-bit constants repeat values from FLAG_BITS and must stay equal to them.
inline constexpr std::int32_t BONE_PHYSICALLY_SIMULATED = 0x1;
inline constexpr std::int32_t BONE_PHYSICS_PROCEDURAL = 0x2;
inline constexpr std::int32_t BONE_ALWAYS_PROCEDURAL = 0x4;
inline constexpr std::int32_t BONE_USED_BY_HITBOX = 0x100;
inline constexpr std::int32_t BONE_USED_BY_ATTACHMENT = 0x200;
inline constexpr std::int32_t BONE_USED_BY_VERTEX_LOD0 = 0x400;

inline constexpr std::int32_t BONE_CALCULATE_MASK = 0x1F;
// Bits 8 to 18: hitbox, attachment, the eight vertex LODs and bone merge.
inline constexpr std::int32_t BONE_USED_MASK = 0x7FF00;
inline constexpr std::int32_t BONE_USED_BY_ANYTHING = 0x7FF00;
// Bits 10 to 17, the same eight bits that VERTEX_LOD_BITS lists one by one.
inline constexpr std::int32_t BONE_USED_BY_VERTEX_MASK = 0x3FC00;
inline constexpr std::int32_t BONE_TYPE_MASK = 0xF00000;
// The union 0x1F | 0x7FF00 | 0xF00000. A bit missing here is reported as unknown even if FLAG_BITS
// names it.
inline constexpr std::int32_t ALL_KNOWN_FLAG_BITS_MASK = 0xF7FF1F;

// The 20 individual flag bits in declaration (ascending bit) order.
inline constexpr std::array<std::pair<std::string_view, std::int32_t>, 20> FLAG_BITS{{
    {"BONE_PHYSICALLY_SIMULATED", 0x00000001},
    {"BONE_PHYSICS_PROCEDURAL", 0x00000002},
    {"BONE_ALWAYS_PROCEDURAL", 0x00000004},
    {"BONE_SCREEN_ALIGN_SPHERE", 0x00000008},
    {"BONE_SCREEN_ALIGN_CYLINDER", 0x00000010},
    {"BONE_USED_BY_HITBOX", 0x00000100},
    {"BONE_USED_BY_ATTACHMENT", 0x00000200},
    {"BONE_USED_BY_VERTEX_LOD0", 0x00000400},
    {"BONE_USED_BY_VERTEX_LOD1", 0x00000800},
    {"BONE_USED_BY_VERTEX_LOD2", 0x00001000},
    {"BONE_USED_BY_VERTEX_LOD3", 0x00002000},
    {"BONE_USED_BY_VERTEX_LOD4", 0x00004000},
    {"BONE_USED_BY_VERTEX_LOD5", 0x00008000},
    {"BONE_USED_BY_VERTEX_LOD6", 0x00010000},
    {"BONE_USED_BY_VERTEX_LOD7", 0x00020000},
    {"BONE_USED_BY_BONE_MERGE", 0x00040000},
    {"BONE_FIXED_ALIGNMENT", 0x00100000},
    {"BONE_HAS_SAVEFRAME_POS", 0x00200000},
    {"BONE_HAS_SAVEFRAME_ROT64", 0x00400000},
    {"BONE_HAS_SAVEFRAME_ROT32", 0x00800000},
}};

// (lod, bit) for lod 0 to 7.
inline constexpr std::array<std::pair<int, std::int32_t>, 8> VERTEX_LOD_BITS{{
    {0, 0x400}, {1, 0x800}, {2, 0x1000}, {3, 0x2000}, {4, 0x4000}, {5, 0x8000}, {6, 0x10000}, {7, 0x20000},
}};

// The values double as positions in PROCTYPE_NAMES, and the first and last bound the known range
// in procedural_anomalies.
inline constexpr std::int32_t PROCTYPE_NONE = 0;
inline constexpr std::int32_t PROCTYPE_AXISINTERP = 1;
inline constexpr std::int32_t PROCTYPE_QUATINTERP = 2;
inline constexpr std::int32_t PROCTYPE_AIMATBONE = 3;
inline constexpr std::int32_t PROCTYPE_AIMATATTACH = 4;
inline constexpr std::int32_t PROCTYPE_JIGGLE = 5;
inline constexpr std::int32_t PROCTYPE_TWIST_MASTER = 6;
inline constexpr std::int32_t PROCTYPE_TWIST_SLAVE = 7;

// Order and length matter: proctype_name subscripts this array and treats its size as the upper
// limit.
inline constexpr std::array<std::string_view, 8> PROCTYPE_NAMES{
    "NONE", "AXISINTERP", "QUATINTERP", "AIMATBONE", "AIMATATTACH", "JIGGLE", "TWIST_MASTER", "TWIST_SLAVE",
};

// This kind is added by the bone context's make_record; procedural_anomalies yields the other
// three.
inline constexpr AnomalyKind ANOMALY_UNKNOWN_FLAG_BITS = AnomalyKind::unknown_flag_bits;
inline constexpr AnomalyKind ANOMALY_UNKNOWN_PROCTYPE = AnomalyKind::unknown_proctype;
inline constexpr AnomalyKind ANOMALY_ALWAYS_PROCEDURAL_WITHOUT_PROCTYPE =
    AnomalyKind::always_procedural_without_proctype;
inline constexpr AnomalyKind ANOMALY_PROCTYPE_WITHOUT_ALWAYS_PROCEDURAL =
    AnomalyKind::proctype_without_always_procedural_flag;

// Names follow the table's order, and unknown bits are dropped: 0x104 gives
// BONE_ALWAYS_PROCEDURAL, then BONE_USED_BY_HITBOX.
[[nodiscard]] std::vector<std::string> decode_flags(std::int32_t flags_raw);
// The result is negative when bit 31 is set, so compare it with != 0, not > 0.
[[nodiscard]] std::int32_t unknown_flag_bits(std::int32_t flags_raw);
// Ascending LOD numbers: 0x1400 gives 0 and 2.
[[nodiscard]] std::vector<int> vertex_lods_used(std::int32_t flags_raw);
// The view refers to a string literal, so it never dangles.
[[nodiscard]] std::string_view proctype_name(std::int32_t proctype_raw);
[[nodiscard]] std::vector<Anomaly> procedural_anomalies(std::int32_t flags_raw, std::int32_t proctype_raw);

}  // namespace korvel::mdl
