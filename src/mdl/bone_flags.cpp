/*
 * Translates raw flag words and procedural types through the tables in the header, and reports
 * where the two contradict each other. The functions keep no state and accept any 32-bit value.
 */
#include "mdl/bone_flags.h"

namespace korvel::mdl {

std::vector<std::string> decode_flags(std::int32_t flags_raw) {
    std::vector<std::string> names;
    for (const auto& [name, bit] : FLAG_BITS) {
        if ((flags_raw & bit) != 0) {
            names.emplace_back(name);
        }
    }
    return names;
}

// Keeps bits 5 to 7, 19 and 24 to 31: 0x80024 gives 0x80020, as bit 2 is known.
std::int32_t unknown_flag_bits(std::int32_t flags_raw) { return flags_raw & ~ALL_KNOWN_FLAG_BITS_MASK; }

std::vector<int> vertex_lods_used(std::int32_t flags_raw) {
    std::vector<int> lods;
    for (const auto& [lod, bit] : VERTEX_LOD_BITS) {
        if ((flags_raw & bit) != 0) {
            lods.push_back(lod);
        }
    }
    return lods;
}

std::string_view proctype_name(std::int32_t proctype_raw) {
    // Negative values are tested first, as the cast below would make them huge subscripts.
    if (proctype_raw < 0 || proctype_raw >= static_cast<std::int32_t>(PROCTYPE_NAMES.size())) {
        return "UNKNOWN";
    }
    return PROCTYPE_NAMES[static_cast<std::size_t>(proctype_raw)];
}

std::vector<Anomaly> procedural_anomalies(std::int32_t flags_raw, std::int32_t proctype_raw) {
    std::vector<Anomaly> anomalies;
    const bool always_procedural = (flags_raw & BONE_ALWAYS_PROCEDURAL) != 0;
    if (proctype_raw < PROCTYPE_NONE || proctype_raw > PROCTYPE_TWIST_SLAVE) {
        anomalies.push_back(make_anomaly(ANOMALY_UNKNOWN_PROCTYPE));
    }
    if (always_procedural && proctype_raw == PROCTYPE_NONE) {
        anomalies.push_back(make_anomaly(ANOMALY_ALWAYS_PROCEDURAL_WITHOUT_PROCTYPE));
    }
    // An unknown type counts as a type here, so 9 without the flag yields two anomalies.
    if (proctype_raw != PROCTYPE_NONE && !always_procedural) {
        anomalies.push_back(make_anomaly(ANOMALY_PROCTYPE_WITHOUT_ALWAYS_PROCEDURAL));
    }
    return anomalies;
}

}  // namespace korvel::mdl
