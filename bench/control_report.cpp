#include "control_report.h"

#include "common/text_pool.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::bench {

scan::ScanReport synthetic_control_report(std::int64_t count) {
    auto pool = std::make_shared<common::TextPool>();
    scan::ScanReport report;
    report.models_found = 5000;
    std::vector<std::string_view> paths;
    for (int m = 0; m < 5000; ++m) {
        paths.push_back(pool->intern("/library/models/character_" + std::to_string(m) + ".mdl"));
    }
    for (std::int64_t i = 0; i < count; ++i) {
        scan::ControlEntry entry;
        entry.literal = pool->intern((i % 7 == 0 ? "Jaw_" : "control_") + std::to_string(i * 7919 % count));
        entry.control_type = i % 2 == 0 ? scan::BONE_TYPE : scan::FLEX_TYPE;
        entry.occurrences = 1 + i % 40;
        for (std::int64_t k = 0; k < entry.occurrences; ++k) {
            entry.model_paths.push_back(paths[static_cast<std::size_t>((i + k * 97) % 5000)]);
        }
        std::sort(entry.model_paths.begin(), entry.model_paths.end());
        entry.master_match = i % 3 == 0 ? scan::MASTER_MATCH_EXACT : scan::MASTER_MATCH_MISSING;
        if (i % 3 == 0) {
            entry.master_group_paths = {{"Face", "Mouth"}};
        }
        report.controls.push_back(std::move(entry));
    }
    std::stable_sort(report.controls.begin(), report.controls.end(), [](const auto& a, const auto& b) {
        return std::pair(a.literal, a.control_type) < std::pair(b.literal, b.control_type);
    });
    report.master_summary = scan::MasterSummary{count, 0, 0, 0};
    report.texts = pool;
    return report;
}

}  // namespace korvel::bench
