/*
 * Maps each reader status to its fixed output text.
 */
#include "mdl/reader_status.h"

namespace korvel::mdl {

std::string_view status_text(ReaderStatus status) {
    // There is no default label, so compilers that check enum switches can warn when a new status
    // lacks a case. Until it has one, it would fall through to "ok" at the end, so add both
    // together.
    switch (status) {
        case ReaderStatus::truncated:
            return "truncated";
        case ReaderStatus::not_mdl:
            return "not_mdl";
        case ReaderStatus::unsupported_signature:
            return "unsupported_signature";
        case ReaderStatus::unreadable:
            return "unreadable";
        case ReaderStatus::unsupported_version:
            return "unsupported_version";
        case ReaderStatus::invalid_bone_count:
            return "invalid_bone_count";
        case ReaderStatus::bone_array_out_of_bounds:
            return "bone_array_out_of_bounds";
        case ReaderStatus::surface_table_out_of_bounds:
            return "surface_table_out_of_bounds";
        case ReaderStatus::ok:
            break;
    }
    return "ok";
}

}  // namespace korvel::mdl
