// Arbitrary bytes as a Master file: a document or a clear error, never a crash.
#include "scan/master.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto index = korvel::scan::build_master_index(korvel::scan::parse_master_text(text));
        for (const auto& [literal, entries] : index.exact) {
            (void)index.case_variants(literal);
        }
    } catch (const korvel::scan::MasterParseError&) {
    }
    return 0;
}
