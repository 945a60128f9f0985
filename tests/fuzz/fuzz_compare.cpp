// Arbitrary bytes as two model files compared with each other: the first
// four bytes say where the old model ends and the new one begins.
#include "compare/diff_engine.h"
#include "compare/diff_output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t split = 0;
    if (size >= sizeof split) {
        std::memcpy(&split, data, sizeof split);
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string both = bytes.substr(std::min(size, sizeof split));
    const std::size_t cut = both.empty() ? 0 : split % (both.size() + 1);
    namespace compare = korvel::compare;
    const auto old_model = korvel::mdl::model_from_bytes("old.mdl", both.substr(0, cut));
    const auto new_model = korvel::mdl::model_from_bytes("new.mdl", both.substr(cut));
    try {
        const compare::DiffReport report = compare::build_diff_report(compare::build_structural_snapshot(old_model),
                                                                      compare::build_structural_snapshot(new_model));
        (void)compare::format_diff_report(report);
        (void)compare::diff_report_to_jsonable(report);
    } catch (const korvel::mdl::ModelReadError&) {
        __builtin_trap();  // the bytes never shrink under the readers
    }
    return 0;
}
